#!/usr/bin/env python3
"""Refuses class temporaries that g++ 12 mishandles inside a co_await statement.

g++ 12 destroys some temporaries of a full-expression that holds a co_await twice, and frees others early:
a conditional expression anywhere in the statement, and a class temporary built in the awaited operand (a
QString or QStringLiteral argument, an .arg() or .mid() result, a + concatenation, a braced temporary, an
object constructed in place). Such values go into named variables before the co_await.

Usage: check-coawait.py [paths...]   (default: src service tests fuzz bench under the repository)
       check-coawait.py --self-test
Exit status 1 when a statement is refused; each is printed as file:line: reason.
"""

import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("src", "service", "tests", "fuzz", "bench")
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")


def blank(text):
    """Comments and string or character literals become spaces; line breaks stay, so offsets keep their lines."""
    out = []
    i, n = 0, len(text)

    def keep_lines(chunk):
        return "".join("\n" if c == "\n" else " " for c in chunk)

    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(keep_lines(text[i:j]))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(keep_lines(text[i:j]))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i + m.end())
            end = n if end < 0 else end + len(m.group(1)) + 2
            out.append('"' + keep_lines(text[i + 1:end - 1]) + '"')
            i = end
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum())):
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + keep_lines(text[i + 1:j - 1]) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


OPEN, CLOSE = "([{", ")]}"


def statement_bounds(code, at):
    """The statement around offset `at`: from the last ; { } at its own nesting to the ; that ends it."""
    depth = 0
    start = at
    while start > 0:
        c = code[start - 1]
        if c == "}" and depth == 0:
            break
        if c in CLOSE:
            depth += 1
        elif c in OPEN:
            if depth == 0:
                if c == "{":
                    break
                # An enclosing ( or [, as in `if (co_await ...)`: the statement goes on outward.
            else:
                depth -= 1
        elif c in ";}" and depth == 0:
            break
        start -= 1
    depth = 0
    end = at
    while end < len(code):
        c = code[end]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
            if depth < 0:
                break
        elif c == ";" and depth == 0:
            break
        end += 1
    return start, end


def skip_lambda(code, i):
    """If a lambda starts at code[i] == '[', the offset after its body; otherwise None."""
    before = code[:i].rstrip()
    if before and before[-1] not in "(,={":
        return None
    depth, j = 0, i
    while j < len(code):
        if code[j] == "[":
            depth += 1
        elif code[j] == "]":
            depth -= 1
            if depth == 0:
                break
        j += 1
    m = re.compile(r"\s*(\([^{};]*?\))?\s*(mutable\s*)?(->\s*[^{;]*?)?\s*\{").match(code, j + 1)
    if not m:
        return None
    depth, k = 0, m.end() - 1
    while k < len(code):
        if code[k] == "{":
            depth += 1
        elif code[k] == "}":
            depth -= 1
            if depth == 0:
                return k + 1
        k += 1
    return None


def operand(code, at, end):
    """The expression awaited by the co_await at `at`, with lambda bodies left out."""
    i = at + len("co_await")
    depth = 0
    parts = []
    while i < end:
        c = code[i]
        if c == "[":
            after = skip_lambda(code, i)
            if after is not None:
                parts.append(" LAMBDA ")
                i = after
                continue
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
            if depth < 0:
                break
        elif depth == 0 and (c in ",;" or code.startswith("co_await", i)):
            break
        elif depth == 0 and c == "?":
            break
        parts.append(c)
        i += 1
    return "".join(parts)


# A call that builds a string or another class temporary in the awaited operand.
TEMPORARY_CALLS = re.compile(
    r"(?<![\w:])(?:QString|QStringLiteral|QLatin1String|QByteArray|QByteArrayLiteral|QStringList|QUrl|QVariant"
    r"|QJsonObject|QJsonArray|QJsonValue|QList|QMap|QHash|std::string|std::vector|std::optional)\s*[({]"
)
STRING_RESULTS = re.compile(r"\.\s*(?:arg|mid|left|right|trimmed|simplified|toLower|toUpper|replace|chopped)\s*\(")
# A + between two non-numbers; `depth + 1` is arithmetic.
PLUS = re.compile(r"(?<![+=\-*/<>!&|^%])(?<![\d.]\s)(?<![\d.])\+(?![+=])(?!\s*\d)")
# An object made in place: a capitalised type name followed by ( or {, as in API(this) or JSON{...}.
CONSTRUCTED = re.compile(r"(?<![\w.>])((?:[A-Za-z_]\w*::)*[A-Z]\w*)\s*(?:<[^<>()]*>)?\s*[({]")
BRACED = re.compile(r"[\w>)\]]?\s*\{")
# Macros, and types that own nothing: building one twice or destroying it twice frees nothing.
UNOWNED = {"Q_ARG", "Q_RETURN_ARG", "LAMBDA", "QLatin1Char", "QChar", "QPoint", "QPointF", "QSize", "QSizeF",
           "QRect", "QRectF", "QLatin1StringView", "QStringView", "QColor"}


def findings(code):
    """(offset, reason) for each refused co_await statement in blanked code."""
    out = []
    for m in re.finditer(r"\bco_await\b", code):
        at = m.start()
        start, end = statement_bounds(code, at)
        statement = code[start:end]
        if "?" in statement:
            out.append((at, "conditional expression in a co_await statement"))
            continue
        expr = operand(code, at, end)
        reason = None
        t = TEMPORARY_CALLS.search(expr)
        if t:
            reason = "temporary %s in the awaited expression" % t.group(0).rstrip("({ ").strip()
        elif STRING_RESULTS.search(expr):
            reason = "string temporary (%s) in the awaited expression" % STRING_RESULTS.search(expr).group(0).strip()
        elif PLUS.search(expr):
            reason = "concatenation (+) in the awaited expression"
        else:
            for c in CONSTRUCTED.finditer(expr):
                name = c.group(1)
                if name.split("::")[-1] in UNOWNED or name.split("::")[-1].isupper() and "_" in name:
                    continue
                reason = "temporary %s in the awaited expression" % name
                break
            if reason is None and "{" in expr:
                reason = "braced temporary in the awaited expression"
        if reason:
            out.append((at, reason))
    return out


def check_file(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    if "co_await" not in text:
        return []
    code = blank(text)
    return [(path, code.count("\n", 0, at) + 1, reason) for at, reason in findings(code)]


def walk(paths):
    for path in paths:
        if os.path.isfile(path):
            yield path
            continue
        for folder, dirs, files in os.walk(path):
            dirs[:] = [d for d in dirs if not d.startswith(".") and d not in ("build", "third_party")]
            for name in sorted(files):
                if name.endswith(SUFFIXES):
                    yield os.path.join(folder, name)


CASES = [
    # (snippet, refused)
    ("auto call = api.get(path); const Result<JSON> r = co_await std::move(call);", False),
    ("const bool ok = co_await done->wait();", False),
    ("co_await QCoro::sleepFor(std::chrono::milliseconds(ms));", False),
    ("const QString s = stringOf(co_await call.wait()).left(n);", False),
    ("if (uintOf(co_await roles[size_t(i)].wait()) != 1) {}", False),
    ("co_return co_await run(*helper, [this] { return QString(\"a\") + x; });", False),
    ("const auto f = co_await model->set(on ? a : b);", True),
    ("const QString id = team ? team->id : QString(); auto p = create(id); co_await std::move(p);", False),
    ("auto x = co_await create(body, team ? team->id : QString());", True),
    ("if (co_await check(ready ? 1 : 2)) { go(); }", True),
    ("if (co_await check()) { x = a ? b : c; }", False),
    ("if (x) { y = a ? b : c; } co_await run();", False),
    ("call(co_await f(), a ? b : c);", True),
    ("co_await g(texts.join(QLatin1Char('\\n')));", False),
    ("const auto f = co_await app->setAnalytics(value, QStringLiteral(\"composer\"));", True),
    ("auto r = co_await api.get(QString(\"/api/x\"));", True),
    ("auto r = co_await api.get(path.arg(id));", True),
    ("auto r = co_await api.get(path.mid(1));", True),
    ("auto r = co_await api.get(base + API::segment(id));", True),
    ("auto r = co_await api.post(path, JSON::object({{\"a\", 1}}));", True),
    ("auto r = co_await api.post(path, {});", True),
    ("auto r = co_await API(this).get(path);", True),
    ("co_await something(i++);", False),
    ("co_await walk(child, depth + 1);", False),
    ("co_await walk(child, 2 + depth);", False),
    ("x += co_await count();", False),
    ("// co_await f(a ? b : c);\nco_await g();", False),
    ("const char* s = \"co_await f(a ? b : c)\"; co_await g();", False),
    ("co_await g(Q_ARG(int, 1));", False),
]


def self_test():
    failed = 0
    for snippet, refused in CASES:
        got = bool(findings(blank(snippet)))
        if got != refused:
            failed += 1
            print("wrong: %s -> %s" % (snippet, "refused" if got else "passed"))
    print("%d of %d cases right" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    paths = argv[1:] or [os.path.join(ROOT, d) for d in FOLDERS if os.path.isdir(os.path.join(ROOT, d))]
    found = []
    for path in walk(paths):
        found.extend(check_file(path))
    for path, line, reason in found:
        print("%s:%d: %s; put it in a named variable first" % (os.path.relpath(path, ROOT), line, reason))
    if found:
        print("%d co_await statement(s) refused" % len(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
