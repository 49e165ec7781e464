#!/usr/bin/env python3
"""Refuses a number written as a layout margin, a spacing or a corner radius outside src/design/, and a
negative layout margin or spacing.

Margins and spacings are steps of Spacing:: and corner radii are Radius:: (src/design/Metrics.h), so that a step
changes in one place. Checked are the margin and spacing arguments of setContentsMargins, setSpacing,
setHorizontalSpacing, setVerticalSpacing, addSpacing, insertSpacing, setTextMargins, setViewportMargins,
setDocumentMargin, the set...Margin of text frames, QMargins, QMarginsF and QSpacerItem; the radius arguments of
addRoundedRect, drawRoundedRect and the design helpers roundedPath, innerBorderPath, paintShadow,
setCornerRadius, Outline, RoundedFill and FieldBox; and the arguments of any helper declared in the file, the
file beside it or a header it includes, whose parameter is named for a radius, margin, spacing, padding or gap
(FlowLayout, MCard, a file's own row(items, spacing)). A name passed there (a constant, a variable, a member)
is followed to its declarations and assignments (in the file, the file beside it, or Class.h for Class::name),
and a number in its value is refused where it is written.

A number is refused where it stands for a length: the whole argument, a branch of a conditional, or a term
added or subtracted. The one rule for what is allowed: 0 (no margin reads better as 0 than as Spacing::none);
products, worked out from other sizes (height() / 2 makes a capsule); numbers in a condition (size < 40 ? ...);
the arguments of calls other than min, max and clamp (a margin rounded from a font's baseline is worked out);
and a fraction of a point added or subtracted (Radius::card - 0.5 follows a line drawn half a point inside).

A layout reads a negative margin or spacing as the style's own, so a term taken negative (-Spacing::md,
-overhang, a name whose value is one) is refused in the margins and spacings of a layout (setContentsMargins,
setSpacing, set...Spacing, addSpacing, insertSpacing); content that should reach beyond its place stands in
an Outset (src/design/Outset.h). A difference (top - Spacing::md) is not followed: its sign is not written.

Usage: check-metrics.py [paths...]   (default: src under the repository; src/design/ is left out)
       check-metrics.py --self-test
Exit status 1 when a number is refused; each is printed as file:line: reason.
"""

import functools
import importlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUFFIXES = (".cpp", ".h", ".hpp", ".cc")
DESIGN = os.path.join("src", "design") + os.sep

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
coawait = importlib.import_module("check-coawait")
blank, walk = coawait.blank, coawait.walk

SPACING, RADIUS, LAYOUT = "spacing", "radius", "layout spacing"

# name -> (kind, which arguments by the number of arguments; None: all of them).
CALLS = {
    "setContentsMargins": (LAYOUT, None),
    "setSpacing": (LAYOUT, None),
    "setHorizontalSpacing": (LAYOUT, None),
    "setVerticalSpacing": (LAYOUT, None),
    "addSpacing": (LAYOUT, None),
    "insertSpacing": (LAYOUT, {2: (1,)}),
    "setTextMargins": (SPACING, None),
    "setViewportMargins": (SPACING, None),
    "setDocumentMargin": (SPACING, None),
    "setLeftMargin": (SPACING, None),
    "setRightMargin": (SPACING, None),
    "setTopMargin": (SPACING, None),
    "setBottomMargin": (SPACING, None),
    "QMargins": (SPACING, None),
    "QMarginsF": (SPACING, None),
    "QSpacerItem": (SPACING, {2: (0, 1), 3: (0, 1), 4: (0, 1)}),
    # A rectangle, or its x, y, width and height, then the two radii and perhaps a size mode.
    "addRoundedRect": (RADIUS, {3: (1, 2), 4: (1, 2), 6: (4, 5), 7: (4, 5)}),
    "drawRoundedRect": (RADIUS, {3: (1, 2), 4: (1, 2), 6: (4, 5), 7: (4, 5)}),
    "roundedPath": (RADIUS, {2: (1,)}),
    "innerBorderPath": (RADIUS, {2: (1,), 3: (1,)}),
    "paintShadow": (RADIUS, {5: (2,), 6: (2,)}),
    "setCornerRadius": (RADIUS, None),
    "Outline::attach": (RADIUS, {3: (2,)}),
    "Outline::paint": (RADIUS, {4: (3,)}),
    "RoundedFill": (RADIUS, {2: (0,), 3: (0,)}),
    "FieldBox": (RADIUS, {2: (1,), 3: (1,)}),
}
# A call, a construction or a declared variable: QMarginsF pad(16, 10, 16, 10), QMargins{...}.
CALL = re.compile(r"(?<!\w)(%s)\b(?:\s+[A-Za-z_]\w*)?\s*([({])"
                  % "|".join(re.escape(n) for n in sorted(CALLS, key=len, reverse=True)))
NUMBER = re.compile(r"(?<![\w.])(?:\d+\.?\d*(?:[eE][+-]?\d+)?|\.\d+)[fFuUlL]*(?![\w.])")
NAME = re.compile(r"(?<![\w.>])(?:this\s*->\s*)?((?:[A-Za-z_]\w*::)?[A-Za-z_]\w*)\b(?!\s*[(<])")
# Calls whose arguments are lengths in their own right.
# Calls that choose among lengths.
PASS_THROUGH = re.compile(r"(?:std::)?(?:min|max|clamp)|q(?:Min|Max|Bound)")
KNOWN = ("Spacing::", "Radius::", "std::", "Qt::")
OPEN, CLOSE = "([{", ")]}"


def closing(code, i):
    """The offset of the bracket that closes the one at code[i]."""
    depth = 0
    for k in range(i, len(code)):
        if code[k] in OPEN:
            depth += 1
        elif code[k] in CLOSE:
            depth -= 1
            if depth == 0:
                return k
    return len(code)


def top_level(code, i, j):
    """Offsets in [i, j) outside any bracket."""
    depth = 0
    for k in range(i, j):
        c = code[k]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            depth -= 1
        elif depth == 0:
            yield k


def split_args(code, i, j):
    """The spans of the comma-separated arguments in code[i:j]."""
    spans, start = [], i
    for k in top_level(code, i, j):
        if code[k] == ",":
            spans.append((start, k))
            start = k + 1
    spans.append((start, j))
    return [(a, b) for a, b in spans if code[a:b].strip()] if code[i:j].strip() else []


def trim(code, i, j):
    while i < j and code[i].isspace():
        i += 1
    while j > i and code[j - 1].isspace():
        j -= 1
    return i, j


def conditional(code, i, j):
    """(question, colon) of a top-level conditional in code[i:j], else None."""
    question, depth = None, 0
    for k in top_level(code, i, j):
        c = code[k]
        if c == "?":
            if question is None:
                question = k
            else:
                depth += 1
        elif c == ":" and question is not None and code[k - 1] != ":" and code[k + 1:k + 2] != ":":
            if depth == 0:
                return question, k
            depth -= 1
    return None


def operators(code, i, j, signs):
    """Top-level binary operators among `signs` in code[i:j] (not unary, ++, --, -> or an exponent)."""
    out = []
    for k in top_level(code, i, j):
        c = code[k]
        if c not in signs:
            continue
        if c in "+-" and (code[k + 1:k + 2] in ("+", "-", ">") or code[k - 1:k] in ("+", "-")):
            continue
        if c in "+-" and re.search(r"\d[eE]$", code[i:k]):
            continue
        before = code[i:k].rstrip()
        if before and (before[-1].isalnum() or before[-1] in "_)]."):
            out.append(k)
    return out


def lengths(code, i, j, added=False):
    """(refused numbers as (offset, text), names as (offset, text)) of the expression code[i:j] read as a length."""
    i, j = trim(code, i, j)
    refused, names = [], []
    if i >= j:
        return refused, names
    cond = conditional(code, i, j)
    if cond:
        for a, b in ((cond[0] + 1, cond[1]), (cond[1] + 1, j)):
            r, n = lengths(code, a, b)
            refused += r
            names += n
        return refused, names
    cuts = operators(code, i, j, "+-")
    if cuts:
        bounds = [i] + [k + 1 for k in cuts]
        ends = cuts + [j]
        for a, b in zip(bounds, ends):
            r, n = lengths(code, a, b, added=True)
            refused += r
            names += n
        return refused, names
    if operators(code, i, j, "*/%"):
        # A product is worked out from other sizes (height() / 2 makes a capsule), not a step of its own.
        return refused, names
    text = code[i:j]
    if text[0] in "-+" and not text.startswith(("++", "--")):
        r, n = lengths(code, i + 1, j, added)
        # A term taken negative, kept whole: findings() keeps it for a layout's margins and spacings only.
        return ([(i, text)] if text[0] == "-" else []) + r, n
    if text[0] == "(" and closing(code, i) == j - 1:
        return lengths(code, i + 1, j - 1, added)
    if NUMBER.fullmatch(text):
        value = float(re.sub(r"[fFuUlL]+$", "", text))
        if value != 0 and not (added and value < 1):
            refused.append((i, text))
        return refused, names
    call = re.match(r"(%s)\s*\(" % PASS_THROUGH.pattern, text)
    if call and closing(code, i + call.end() - 1) == j - 1:
        for a, b in split_args(code, i + call.end(), j - 1):
            r, n = lengths(code, a, b)
            refused += r
            names += n
        return refused, names
    name = NAME.fullmatch(text)
    if name:
        names.append((i + name.start(1), name.group(1)))
    return refused, names


# A parameter that takes a radius or a margin or spacing, in a helper of the project's own.
PARAMETERS = ((RADIUS, re.compile(r"(?i)^\w*radius$")),
              (SPACING, re.compile(r"(?i)^(?:\w*margin|\w*spacing|\w*padding|\w*gap|gap\w*|inset)$")))
# A function, constructor or named lambda with its parameters: void f(int gap) {, auto add = [&](int gap) {.
SIGNATURE = re.compile(r"(?:\bauto\s+([A-Za-z_]\w*)\s*=\s*\[[^\]]*\]|(?<![\w.>])(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*))"
                       r"\s*\(([^()]*)\)\s*(?:const\s*)?(?:override\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>*& ]+?)?\s*[:{;]")
PARAMETER = re.compile(r"^(?:const\s+)?[A-Za-z_][\w:<>,*& ]*?[\s*&]+([A-Za-z_]\w*)\s*(=.*)?$", re.S)
INCLUDE = re.compile(r'^#include "([^"]+)"', re.M)


def signatures(code):
    """{name: {number of arguments: [(index, kind)]}} of the helpers declared in blanked code whose parameters
    take a radius or a spacing."""
    found = {}
    for m in SIGNATURE.finditer(code):
        name = m.group(1) or m.group(2)
        if name in CALLS or not m.group(3).strip():
            continue
        params = [code[a:b].strip() for a, b in split_args(code, m.start(3), m.end(3))]
        parsed = [PARAMETER.match(p) for p in params]
        if not all(parsed):
            continue
        takes = [(i, kind) for i, p in enumerate(parsed) for kind, rule in PARAMETERS if rule.match(p.group(1))]
        if not takes:
            continue
        required = sum(1 for p in parsed if not p.group(2))
        for count in range(required, len(parsed) + 1):
            found.setdefault(name, {}).setdefault(count, []).extend(t for t in takes if t[0] < count)
    return found


@functools.lru_cache(maxsize=None)
def signatures_of(path):
    return signatures(read_blank(path))


def helpers(path, code, root):
    """The helpers that `path` may call: declared in it, in the file beside it or in the headers it includes."""
    stem = os.path.splitext(path)[0]
    files = [stem + s for s in SUFFIXES if stem + s != path and os.path.isfile(stem + s)]
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
    except OSError:
        raw = ""
    files += [os.path.join(root, h) for h in INCLUDE.findall(raw) if os.path.isfile(os.path.join(root, h))]
    found = signatures(code)
    for other in files:
        for name, counts in signatures_of(other).items():
            for count, takes in counts.items():
                found.setdefault(name, {}).setdefault(count, []).extend(takes)
    return found


def uses(code, own=None):
    """(kind, argument span) of every margin, spacing or radius argument in blanked code; `own` adds the
    helpers of signatures()."""
    for m in CALL.finditer(code):
        kind, which = CALLS[m.group(1)]
        start = m.end() - 1
        end = closing(code, start)
        args = split_args(code, start + 1, end)
        if which is None:
            picked = range(len(args))
        else:
            picked = which.get(len(args), ())
        for index in picked:
            yield kind, args[index]
    if not own:
        return
    call = re.compile(r"(?<![\w])(%s)\s*\(" % "|".join(re.escape(n) for n in own))
    for m in call.finditer(code):
        start = m.end() - 1
        end = closing(code, start)
        args = split_args(code, start + 1, end)
        for index, kind in own[m.group(1)].get(len(args), ()):
            yield kind, args[index]


def declarations(code, name):
    """Value spans of the declarations of `name` with an initialiser, and of assignments to it: int gap = 12;
    constexpr double r{14}; radius = 10;"""
    pattern = re.compile(
        r"(?:^|(?<=[;{}(,:)]))\s*(?:(?:(?:static|inline|constexpr|const|constinit)\s+)*"
        r"(?:int|double|qreal|float|auto|long|short|unsigned|qsizetype)\s+)?"
        r"%s\s*(?:=(?!=)\s*([^;{}]+?)|\{([^{};]*)\})\s*;" % re.escape(name), re.M)
    for m in pattern.finditer(code):
        group = 1 if m.group(1) is not None else 2
        yield m.start(group), m.end(group)


@functools.lru_cache(maxsize=None)
def read_blank(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return blank(f.read())


@functools.lru_cache(maxsize=None)
def headers(root):
    """Header paths under `root` by file name, for Class::name."""
    found = {}
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(".") and d not in ("build", "third_party")]
        for name in files:
            if name.endswith(".h"):
                found.setdefault(name, []).append(os.path.join(folder, name))
    return found


def places(path, name, root):
    """The files where `name`, used in `path`, may be declared, and the unqualified name."""
    if "::" in name:
        owner, member = name.split("::", 1)
        return headers(root).get(owner + ".h", []), member
    stem = os.path.splitext(path)[0]
    return [path] + [stem + s for s in SUFFIXES if stem + s != path and os.path.isfile(stem + s)], name


def findings(path, root=None, code=None):
    """(path, offset, number, kind) for each refused number reached from the uses in `path`: in the arguments
    themselves, or in the values of the names they pass (followed through names in turn)."""
    root = root or os.path.join(ROOT, "src")
    code = read_blank(path) if code is None else code
    out, seen = [], set()
    own = helpers(path, code, root)
    work = [(path, code, span, kind) for kind, span in uses(code, own)]
    while work:
        where, text, (a, b), kind = work.pop(0)
        refused, names = lengths(text, a, b)
        out.extend((where, at, number, kind) for at, number in refused)
        for _, name in names:
            if name.startswith(KNOWN):
                continue
            files, member = places(where, name, root)
            for other in files:
                if (other, member) in seen:
                    continue
                seen.add((other, member))
                other_code = text if other == where else read_blank(other)
                for span in declarations(other_code, member):
                    work.append((other, other_code, span, kind))
    unique = {}
    for item in out:
        if item[2].startswith("-") and item[3] != LAYOUT:
            continue
        unique.setdefault(item[:2], item)
    return sorted(unique.values())


def in_design(path):
    return (os.path.relpath(os.path.abspath(path), ROOT) + os.sep).startswith(DESIGN)


CASES = [
    # (snippet, numbers refused)
    ("layout->setContentsMargins(0, 0, 0, 0);", []),
    ("layout->setContentsMargins(12, 0, Spacing::md, 4);", ["12", "4"]),
    ("layout->setSpacing(Spacing::sm);", []),
    ("row->setSpacing(compact ? 8 : Spacing::xs);", ["8"]),
    ("row->setSpacing(size < 40 ? Spacing::xs : Spacing::sm);", []),
    ("column->addSpacing(Spacing::md + 2);", ["2"]),
    ("column->addSpacing(-4);", ["-4", "4"]),
    # A negative layout margin or spacing, written or reached through a name.
    ("column->setContentsMargins(0, -Spacing::md, 0, -Spacing::md);", ["-Spacing::md", "-Spacing::md"]),
    ("row->addSpacing(-Spacing::xsPlus);", ["-Spacing::xsPlus"]),
    ("wider->setContentsMargins(-overhang, 0, -overhang, 0);", ["-overhang", "-overhang"]),
    ("constexpr int pull = -Spacing::md; grid->setVerticalSpacing(pull);", ["-Spacing::md"]),
    ("row->setSpacing(tight ? -Spacing::xs : Spacing::sm);", ["-Spacing::xs"]),
    ("rows->insertSpacing(2, -(Spacing::md));", ["-(Spacing::md)"]),
    ("layout->setContentsMargins(0, top - Spacing::md, 0, 0);", []),
    ("const QRect wide = rect().marginsAdded(QMargins(-Spacing::md, 0, -Spacing::md, 0));", []),
    ("path.addRoundedRect(r, -radius, -radius);", []),
    ("grid->setHorizontalSpacing(12); grid->setVerticalSpacing(8);", ["12", "8"]),
    ("box->setContent(row, QMargins(12, 0, 8, 0));", ["12", "8"]),
    ("const QMarginsF pad(16, 10, 16, 10);", ["16", "10", "16", "10"]),
    ("const QMargins m = layout()->contentsMargins();", []),
    ("path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);", ["10", "10"]),
    ("path.addRoundedRect(QRectF(0, 0, 40, 24), 12, 12);", ["12", "12"]),
    ("path.addRoundedRect(r, r.height() / 2, r.height() / 2);", []),
    ("path.addRoundedRect(r, (height() - 10) / 2.0, 3, Qt::AbsoluteSize);", ["3"]),
    ("constexpr double track = 6; capsule.addRoundedRect(r, track / 2, track / 2);", []),
    ("p.drawRoundedRect(x, y, 10, 10, 2.5, 2.5);", ["2.5", "2.5"]),
    ("p.fillPath(roundedPath(r, 14 - 0.75), fill);", ["14"]),
    ("p.fillPath(roundedPath(r, Radius::card - 0.75), fill);", []),
    ("p.drawPath(innerBorderPath(r, 10, 1.5));", ["10"]),
    ("p.fillPath(roundedPath(r), fill);", []),
    ("paintShadow(p, card, 14, ShadowToken::md, dark);", ["14"]),
    ("picture->setCornerRadius(size < 40 ? 6 : 10);", ["6", "10"]),
    ("picture->setCornerRadius(size / 2.0);", []),
    ("auto* box = new FieldBox(nullptr, 10, 38);", ["10"]),
    ("Choices::Choices(QWidget* parent) : RoundedFill(20, Palette::fill, parent) {}", ["20"]),
    ("row->setSpacing(std::max(4, gap));", ["4"]),
    ("row->setSpacing(qRound(width * 0.5));", []),
    ("box->setContentsMargins(0, int(std::max(0.0, std::round(baseline + 3 - 16))), 0, 0);", []),
    ("// layout->setSpacing(12);\nconst char* s = \"setSpacing(12)\";", []),
    ("item->setSpacing(m_spacing);", []),
    # Names are followed to their values.
    ("constexpr int side = 14; inner->setContentsMargins(side, 10, side, 10);", ["14", "10", "10"]),
    ("constexpr double cardRadius = 20; p.fillPath(roundedPath(card, cardRadius), f);", ["20"]),
    ("const int top = compact ? 8 : 20; area->setContentsMargins(0, top, 0, 0);", ["8", "20"]),
    ("static constexpr double radius{14}; void f() { shape.addRoundedRect(r, radius, radius); }", ["14"]),
    ("constexpr double radius = Radius::card; shape.addRoundedRect(r, radius, radius);", []),
    ("constexpr int inner = 6; constexpr int side = inner + 8; row->setSpacing(side);", ["6", "8"]),
    ("constexpr int width = 38; row->setSpacing(Spacing::sm); resize(width, width);", []),
    ("double radius = 0; if (hovered) radius = 10; p.drawRoundedRect(r, radius, radius);", ["10"]),
    # Helpers of the file's own whose parameters take a radius or a spacing.
    ("struct Surface { Surface(double radius, bool raised); }; auto* pane = new Surface(20, true);", ["20"]),
    ("QWidget* row(const QList<QWidget*>& items, int spacing, bool after = false) { return nullptr; }"
     " void f() { row({a, b}, 8); row({a}, 4, true); }", ["8", "4"]),
    ("auto add = [&](QWidget* w, int gapBefore) { column->addSpacing(gapBefore); }; add(title, 12);", ["12"]),
    ("int count(int size); void f() { count(12); }", []),
]


def self_test():
    failed = 0
    for snippet, expected in CASES:
        got = [number for _, _, number, _ in findings("snippet.cpp", root=os.devnull, code=blank(snippet))]
        if got != expected:
            failed += 1
            print("wrong: %s -> %s, not %s" % (snippet, got, expected))
    print("%d of %d cases right" % (len(CASES) - failed, len(CASES)))
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    paths = argv[1:] or [os.path.join(ROOT, "src")]
    found = []
    for path in walk(paths):
        if in_design(path):
            continue
        for where, at, number, kind in findings(path):
            if in_design(where):
                continue
            line = read_blank(where).count("\n", 0, at) + 1
            found.append((os.path.relpath(where, ROOT), line, number, kind))
    for where, line, number, kind in sorted(set(found)):
        if number.startswith("-"):
            print("%s:%d: %s is a negative layout margin or spacing, which Qt reads as the style's own; stand the"
                  " content in an Outset (src/design/Outset.h)" % (where, line, number))
            continue
        names = "Radius:: in src/design/Metrics.h" if kind == RADIUS else "Spacing:: in src/design/Metrics.h"
        print("%s:%d: %s written as a %s; name it with %s" % (where, line, number, kind, names))
    if found:
        print("%d number(s) refused" % len(set(found)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
