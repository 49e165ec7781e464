#!/usr/bin/env python3
"""Refuses class temporaries that g++ 12 mishandles inside a co_await statement.

g++ 12 destroys some temporaries of a full-expression that holds a co_await twice, and frees others early:
a conditional expression anywhere in the statement, and a class temporary built in the awaited operand (a
QString or QStringLiteral argument, an .arg() or .mid() result, a + concatenation, a braced temporary, an
object constructed in place, a class value returned by a call such as QString::number() or one of the
repository's own functions that returns a class by value). Such values go into named variables before the
co_await.

Usage: check-coawait.py [paths...]   (default: src service tests fuzz bench under the repository)
       check-coawait.py --self-test
Exit status 1 when a statement is refused; each is printed as file:line: reason.
"""

import functools
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDERS = ("src", "service", "tests", "fuzz", "bench")
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")


PLAIN = re.compile(r"[^/R\"']+")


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
            # Plain code runs up to the next character that may open a comment or a literal.
            plain = PLAIN.match(text, i)
            j = plain.end() if plain else i + 1
            out.append(text[i:j])
            i = j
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
OWNING_TYPES = (r"(?:QString|QStringLiteral|QLatin1String|QByteArray|QByteArrayLiteral|QStringList|QUrl|QVariant"
                r"|QJsonObject|QJsonArray|QJsonValue|QList|QMap|QHash|std::string|std::vector|std::optional)")
TEMPORARY_CALLS = re.compile(r"(?<![\w:])" + OWNING_TYPES + r"\s*[({]")
# A static function of one of those types that makes one: QString::fromUtf8(), QByteArray::number().
FACTORY_CALLS = re.compile(r"(?<![\w:])" + OWNING_TYPES + r"::(?:from\w*|number|asprintf)\s*\(")
STRING_RESULTS = re.compile(r"\.\s*(?:arg|mid|left|right|trimmed|simplified|toLower|toUpper|replace|chopped)\s*\(")
# A + between two non-numbers; `depth + 1` is arithmetic.
PLUS = re.compile(r"(?<![+=\-*/<>!&|^%])(?<![\d.]\s)(?<![\d.])\+(?![+=])(?!\s*\d)")
# An object made in place: a capitalised type name followed by ( or {, as in API(this) or JSON{...}.
CONSTRUCTED = re.compile(r"(?<![\w.>])((?:[A-Za-z_]\w*::)*[A-Z]\w*)\s*(?:<[^<>()]*>)?\s*[({]")
BRACED = re.compile(r"[\w>)\]]?\s*\{")
# Macros, and types that own nothing: building one twice or destroying it twice frees nothing.
UNOWNED = {"Q_ARG", "Q_RETURN_ARG", "LAMBDA", "QLatin1Char", "QChar", "QPoint", "QPointF", "QSize", "QSizeF",
           "QRect", "QRectF", "QLatin1StringView", "QStringView", "QColor"}


# A function's declaration or definition: its return type and its (possibly qualified) name before "(".
DECLARATION = re.compile(
    r"(?:^|(?<=[;{}:]))[ \t]*(?:(?:static|inline|virtual|constexpr|explicit|friend|extern|\[\[nodiscard\]\])\s+)*"
    r"((?:const\s+)?(?:[A-Za-z_]\w*::)*[A-Za-z_]\w*(?:\s*<[^;{}()]*?>)?(?:\s*[&*]+)?)\s+"
    r"(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\(",
    re.M,
)
ENUM = re.compile(r"\benum\s+(?:class\s+|struct\s+)?([A-Za-z_]\w*)")
NOT_TYPES = {"return", "else", "new", "delete", "co_return", "co_await", "co_yield", "case", "goto", "throw",
             "using", "typedef", "typename", "template", "public", "private", "protected", "do", "not", "and",
             "or", "emit", "operator", "const"}
NOT_NAMES = {"if", "while", "for", "switch", "return", "sizeof", "catch", "decltype", "static_assert", "alignof",
             "noexcept", "requires", "operator", "co_await", "co_return", "co_yield", "defined", "Q_UNUSED"}
# Values that own nothing: destroying one twice frees nothing.
SCALARS = {"bool", "char", "int", "long", "short", "unsigned", "signed", "float", "double", "size_t", "uint",
           "ulong", "ushort", "uchar", "qreal", "qsizetype", "qintptr", "quintptr", "ptrdiff_t", "nullptr_t",
           "auto", "void", "WId"}


def owns(type_text, enums):
    """Whether a declared return type is a class value (not a reference, pointer, scalar or enumeration)."""
    t = type_text.strip()
    if t.endswith("&") or t.endswith("*"):
        return False
    t = re.sub(r"^const\s+", "", t)
    last = re.sub(r"\s*<.*$", "", t, flags=re.S).split("::")[-1]
    if last in SCALARS or last in UNOWNED or last in enums:
        return False
    # qint64, quint32, int8_t, xcb_window_t: integers under other names.
    if re.fullmatch(r"q(?:u)?int\d+|u?int\d+_t|[a-z]\w*_t", last):
        return False
    return True


def declarations(code):
    """{function name: set of whether each declaration returns a class value} for blanked code."""
    enums = set(ENUM.findall(code))
    found = {}
    for m in DECLARATION.finditer(code):
        type_text, name = m.group(1), m.group(2)
        first = type_text.split()[0] if type_text.split() else ""
        if first in NOT_TYPES or name in NOT_NAMES or type_text.strip() in NOT_TYPES:
            continue
        found.setdefault(name, set()).add(owns(type_text, enums))
    return found


# A call of a function by name (not of a member through . or ->), possibly qualified: path(, Door::url(.
NAMED_CALL = re.compile(r"(?<![\w.>:])((?:[A-Za-z_]\w*::)*)([a-z_]\w*)\s*\(")


def returned_temporary(expr, index):
    """The first call in the awaited operand, other than the awaited call itself, whose value is a class
    temporary by the declarations in `index`; None when there is none."""
    for m in NAMED_CALL.finditer(expr):
        name = m.group(2)
        kinds = index.get(name)
        if not kinds or kinds != {True}:
            continue
        # The awaited call itself: at the top level, and not the object of a further call.
        depth = 0
        for c in expr[: m.start()]:
            depth += 1 if c in OPEN else -1 if c in CLOSE else 0
        if depth == 0:
            close, level = m.end() - 1, 0
            for k in range(m.end() - 1, len(expr)):
                level += 1 if expr[k] in OPEN else -1 if expr[k] in CLOSE else 0
                if level == 0:
                    close = k
                    break
            if not re.match(r"\s*(?:\.|->|\(|\[)", expr[close + 1:]):
                continue
        return m.group(1) + name
    return None


def findings(code, index=None):
    """(offset, reason) for each refused co_await statement in blanked code. `index` gives the return types
    of the functions the code may call (see declarations); by default the code's own."""
    if index is None:
        index = declarations(code)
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
        t = TEMPORARY_CALLS.search(expr) or FACTORY_CALLS.search(expr)
        returned = returned_temporary(expr, index)
        if t:
            reason = "temporary %s in the awaited expression" % t.group(0).rstrip("({ ").strip()
        elif returned:
            reason = "class value returned by %s() in the awaited expression" % returned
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


@functools.lru_cache(maxsize=None)
def read_blank(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return blank(f.read())


def check_file(path, everywhere=None):
    """Refused statements of one file. A called function's return type is read from the file itself and the
    header or source beside it, else from `everywhere` (the declarations of every file checked)."""
    code = read_blank(path)
    if "co_await" not in code:
        return []
    local = declarations(code)
    stem = os.path.splitext(path)[0]
    for suffix in SUFFIXES:
        pair = stem + suffix
        if pair != path and os.path.isfile(pair):
            for name, kinds in declarations(read_blank(pair)).items():
                local.setdefault(name, set()).update(kinds)
    index = dict(everywhere or {})
    index.update(local)
    return [(path, code.count("\n", 0, at) + 1, reason) for at, reason in findings(code, index)]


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
    # Class values returned by calls: a Qt factory, or a function of our own declared to return one.
    ("auto r = co_await api.get(path(QString::fromUtf8(\"/cards\")));", True),
    ("QUrl address(const QString& code); auto e = co_await sheet->open(address(code));", True),
    ("QVector<float> seconds(double s); auto p = co_await voices.print(seconds(2));", True),
    ("static Error failed(); co_await stop(Error::failed(), generation);", True),
    ("QUrl address(const QString& code); const QUrl url = address(code); co_await sheet->open(url);", False),
    ("int count(const QString& c); co_await g(count(code));", False),
    ("const QString& name(); co_await g(name());", False),
    ("QRectF frame(); co_await g(frame());", False),
    ("qint64 left(); std::uint32_t id(); co_await g(left(), id());", False),
    ("enum class Kind { a }; Kind kind(); co_await g(kind());", False),
    ("TokenStore& store(); co_await store().save(key);", False),
    ("QCoro::Task<QString> fetch(int n); auto s = co_await fetch(n);", False),
    ("QCoro::Task<bool> visit(Ref r); stop = co_await visit(children.at(next++), depth);", False),
    ("QCoro::Task<int> handOff(QString p); return co_await handOff(std::move(p)) == 1;", False),
    ("Maker make(); co_await make().run();", True),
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
    files = list(walk(paths))
    everywhere = {}
    for path in files:
        for name, kinds in declarations(read_blank(path)).items():
            everywhere.setdefault(name, set()).update(kinds)
    found = []
    for path in files:
        found.extend(check_file(path, everywhere))
    for path, line, reason in found:
        print("%s:%d: %s; put it in a named variable first" % (os.path.relpath(path, ROOT), line, reason))
    if found:
        print("%d co_await statement(s) refused" % len(found))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
