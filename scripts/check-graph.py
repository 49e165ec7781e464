#!/usr/bin/env python3
"""Compares the links among the project's own targets, as CMake builds them, with the graph that
docs/ARCHITECTURE.md states.

The document states the graph in a block fenced as ```graph: one line per target, `target -> a, b, c`, naming
every target of the project that it links directly (none after the arrow when it links none), and after the
list an optional note in parentheses:
  (widgets)     nothing is checked beyond the links;
  (no widgets)  nothing the target reaches, through any number of links, is Qt Widgets;
  (model)       as (no widgets), and nothing it reaches is a sound, speech, reading or X library either.
The project's own targets are those named nolvar* (the test support library aside). CMake's graph is read
from the dot file `cmake --graphviz` writes, or made by running that on a configured build folder.

It also refuses a service client (`API`) made, or a network request named, in a file of a library that
reaches Qt Widgets: views call their model's verbs, and the model, in a library without widgets, owns the
requests. A library's files are those of the folder whose CMakeLists.txt declares it with nolvar_add_library.

Usage: check-graph.py BUILD_DIR            (runs cmake --graphviz there)
       check-graph.py --dot FILE
       check-graph.py --print BUILD_DIR    (prints CMake's graph in the document's form)
       check-graph.py --self-test
Exit status 1 when the two differ; each missing or extra link is printed.
"""

import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCUMENT = os.path.join(ROOT, "docs", "ARCHITECTURE.md")
NOT_OURS = {"nolvar_test_support"}
# The shared precompiled headers' targets: a build's speed-up, not part of the design, and absent when they are off.
PRECOMPILED = re.compile(r"^nolvar_precompiled_\d+$")
WIDGETS = re.compile(r"^Qt[56]?::Widgets$")
# Sound (PulseAudio, soxr), speech (PocketSphinx), reading (Tesseract) and X (xcb).
NATIVE = re.compile(r"pulse|soxr|sphinx|tesseract|xcb", re.IGNORECASE)

# An `API` made: API(...), API name(...), API name{...}, API name;, new API, make_unique/make_shared<API>.
# A request of its own: QNetworkRequest or QNetworkAccessManager named at all.
MAKES_API = re.compile(r"(?<![\w:])API\s*(\(|\{|\w+\s*[({;=])|\bnew\s+API\b|make_(unique|shared)<\s*API\s*>"
                       r"|\bQNetwork(Request|AccessManager)\b")
DECLARES = re.compile(r"nolvar_add_library\(\s*([A-Za-z0-9_]+)")

NODE = re.compile(r'^\s*"(node\d+)"\s*\[\s*label\s*=\s*"([^"]*)"')
EDGE = re.compile(r'^\s*"(node\d+)"\s*->\s*"(node\d+)"')
LINE = re.compile(r"^\s*([A-Za-z0-9_.+-]+)\s*->\s*(.*?)\s*(?:\((widgets|no widgets|model)\))?\s*$")


def ours(name):
    return name.startswith("nolvar") and name not in NOT_OURS


def read_dot(text):
    """Every target's direct links, by name, from a dot file of `cmake --graphviz`."""
    names, links = {}, {}
    for line in text.splitlines():
        node = NODE.match(line)
        if node and PRECOMPILED.match(node.group(2)):
            continue
        if node:
            names[node.group(1)] = node.group(2)
            links.setdefault(node.group(2), set())
            continue
        edge = EDGE.match(line)
        if edge and edge.group(1) in names and edge.group(2) in names:
            links[names[edge.group(1)]].add(names[edge.group(2)])
    return links


def read_document(text):
    """The stated links and notes of each target, from the ```graph block; an error for a line it cannot read."""
    stated, notes, errors = {}, {}, []
    block = re.search(r"^```graph[ \t]*\n(.*?)^```", text, re.MULTILINE | re.DOTALL)
    if not block:
        return None, None, ["the document has no ```graph block"]
    for number, line in enumerate(block.group(1).splitlines(), 1):
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        m = LINE.match(line)
        if not m:
            errors.append("graph line %d cannot be read: %s" % (number, line.strip()))
            continue
        name = m.group(1)
        if name in stated:
            errors.append("graph line %d states %s a second time" % (number, name))
        stated[name] = {part.strip() for part in m.group(2).split(",") if part.strip()}
        notes[name] = m.group(3) or ""
    return stated, notes, errors


def reach(links, start):
    seen, todo = set(), [start]
    while todo:
        for target in links.get(todo.pop(), ()):
            if target not in seen:
                seen.add(target)
                todo.append(target)
    return seen


def compare(links, stated, notes):
    """Every difference, as a sentence."""
    problems = []
    own = {name for name in links if ours(name)}
    for name in sorted(own - set(stated)):
        problems.append("%s is built but the document does not state it (it links: %s)"
                        % (name, ", ".join(sorted(t for t in links[name] if ours(t))) or "nothing of ours"))
    for name in sorted(set(stated) - own):
        problems.append("the document states %s, which CMake does not build" % name)
    for name in sorted(own & set(stated)):
        built = {t for t in links[name] if ours(t)}
        for target in sorted(built - stated[name]):
            problems.append("extra link %s -> %s: CMake links it, the document does not state it" % (name, target))
        for target in sorted(stated[name] - built):
            problems.append("missing link %s -> %s: the document states it, CMake does not link it" % (name, target))
        note = notes.get(name, "")
        reached = reach(links, name)
        if note in ("no widgets", "model"):
            for target in sorted(t for t in reached if WIDGETS.match(t)):
                problems.append("%s is stated without widgets but reaches %s" % (name, target))
        if note == "model":
            for target in sorted(t for t in reached if NATIVE.search(t)):
                problems.append("%s is stated as a model but reaches %s" % (name, target))
    return problems


def library_sources(root):
    """Each library's own files, {target: {path: text}}, from the folders that declare the libraries."""
    sources = {}
    for folder, _, files in os.walk(os.path.join(root, "src")):
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            declared = DECLARES.findall(f.read())
        for name in declared:
            texts = sources.setdefault(name, {})
            for file in sorted(files):
                if file.endswith((".cpp", ".h")):
                    path = os.path.join(folder, file)
                    with open(path, encoding="utf-8") as f:
                        texts[os.path.relpath(path, root)] = f.read()
    return sources


def requests_in_widgets(links, sources):
    """A sentence for each file of a widget library that makes a service client."""
    problems = []
    for name in sorted(sources):
        if not any(WIDGETS.match(t) for t in reach(links, name)):
            continue
        for path, text in sorted(sources[name].items()):
            for number, line in enumerate(text.splitlines(), 1):
                code = line.split("//", 1)[0]
                if MAKES_API.search(code):
                    problems.append("%s:%d makes a service client in %s, which links Qt Widgets: the request "
                                    "belongs to a model without widgets" % (path, number, name))
    return problems


def describe(links):
    """CMake's graph in the document's form, widest targets first (notes are left to the writer)."""
    own = sorted((name for name in links if ours(name)), key=lambda n: (-len(reach(links, n)), n))
    width = max((len(n) for n in own), default=0)
    return "\n".join("%s -> %s" % (name.ljust(width), ", ".join(sorted(t for t in links[name] if ours(t))))
                     for name in own)


def graph_of(build_dir):
    with tempfile.TemporaryDirectory() as scratch:
        dot = os.path.join(scratch, "nolvar.dot")
        subprocess.run(["cmake", "--graphviz=" + dot, build_dir], check=True, stdout=subprocess.DEVNULL)
        with open(dot, encoding="utf-8") as f:
            return f.read()


def check(dot_text, document_text, sources=None):
    stated, notes, errors = read_document(document_text)
    if stated is None:
        return errors
    links = read_dot(dot_text)
    return errors + compare(links, stated, notes) + requests_in_widgets(links, sources or {})


SAMPLE_DOT = """digraph "Nolvar" {
    "node0" [ label = "nolvar", shape = egg ];
    "node1" [ label = "nolvar_screens", shape = octagon ];
    "node2" [ label = "nolvar_model", shape = octagon ];
    "node3" [ label = "nolvar_client", shape = octagon ];
    "node4" [ label = "Qt6::Widgets", shape = octagon ];
    "node5" [ label = "PkgConfig::LIBPULSE", shape = octagon ];
    "node6" [ label = "nolvar_test_support", shape = octagon ];
    "node0" -> "node1" [ style = dotted ] // nolvar -> nolvar_screens
    "node1" -> "node2" [ style = solid ] // nolvar_screens -> nolvar_model
    "node1" -> "node4" [ style = solid ] // nolvar_screens -> Qt6::Widgets
    "node2" -> "node3" [ style = solid ] // nolvar_model -> nolvar_client
    "node6" -> "node4" [ style = solid ] // nolvar_test_support -> Qt6::Widgets
}
"""
SAMPLE_DOCUMENT = """Text before.

```graph
nolvar         -> nolvar_screens
nolvar_screens -> nolvar_model            (widgets)
nolvar_model   -> nolvar_client           (model)
nolvar_client  ->                         (no widgets)
```
"""


def with_edge(dot, source, target, label=None):
    """The sample with one more link (and a node for `target` when it is new)."""
    nodes = dict((m.group(2), m.group(1)) for m in map(NODE.match, dot.splitlines()) if m)
    extra = ""
    if target not in nodes:
        nodes[target] = "node%d" % len(nodes)
        extra += '    "%s" [ label = "%s", shape = octagon ];\n' % (nodes[target], target)
    extra += '    "%s" -> "%s" [ style = solid ]\n' % (nodes[source], nodes[target])
    return dot.replace("\n}", "\n" + extra + "}")


def self_test():
    cases = [
        ("the document states CMake's graph", SAMPLE_DOT, SAMPLE_DOCUMENT, []),
        ("a link the document does not state", with_edge(SAMPLE_DOT, "nolvar", "nolvar_client"), SAMPLE_DOCUMENT,
         ["extra link nolvar -> nolvar_client"]),
        ("a stated link CMake does not make", SAMPLE_DOT,
         SAMPLE_DOCUMENT.replace("-> nolvar_screens\n", "-> nolvar_screens, nolvar_model\n"),
         ["missing link nolvar -> nolvar_model"]),
        ("a shared precompiled header", with_edge(SAMPLE_DOT, "nolvar_client", "nolvar_precompiled_0"),
         SAMPLE_DOCUMENT, []),
        ("a target the document leaves out", with_edge(SAMPLE_DOT, "nolvar", "nolvar_gallery"), SAMPLE_DOCUMENT,
         ["extra link nolvar -> nolvar_gallery", "nolvar_gallery is built but the document does not state it"]),
        ("a target CMake does not build", SAMPLE_DOT, SAMPLE_DOCUMENT.replace("\n```\n", "\nnolvar_gone ->\n```\n"),
         ["the document states nolvar_gone, which CMake does not build"]),
        ("a model that reaches a sound library", with_edge(SAMPLE_DOT, "nolvar_client", "PkgConfig::LIBPULSE"),
         SAMPLE_DOCUMENT, ["nolvar_model is stated as a model but reaches PkgConfig::LIBPULSE"]),
        ("a library stated without widgets that reaches them",
         with_edge(SAMPLE_DOT, "nolvar_client", "Qt6::Widgets"), SAMPLE_DOCUMENT,
         ["nolvar_model is stated without widgets but reaches Qt6::Widgets",
          "nolvar_client is stated without widgets but reaches Qt6::Widgets"]),
        ("a line that cannot be read", SAMPLE_DOT, SAMPLE_DOCUMENT.replace("nolvar_client  ->", "nolvar_client  =>"),
         ["graph line 4 cannot be read", "nolvar_client is built but the document does not state it"]),
        ("no graph block", SAMPLE_DOT, "No graph here.", ["the document has no ```graph block"]),
    ]
    view = "void Row::open() {\n    const API api(this);\n}\n"
    request_cases = [
        ("a widget library's file makes a client", {"nolvar_screens": {"src/screens/Row.cpp": view}},
         ["src/screens/Row.cpp:2 makes a service client in nolvar_screens"]),
        ("each way of making one", {"nolvar_screens": {"a.cpp": "auto r = API(owner).get(path);",
                                                       "b.cpp": "auto api = std::make_unique<API>();",
                                                       "c.cpp": "API api;\nAPI other{this};",
                                                       "d.cpp": "#include <QNetworkRequest>"}},
         ["a.cpp:1 makes", "b.cpp:1 makes", "c.cpp:1 makes", "c.cpp:2 makes", "d.cpp:1 makes"]),
        ("a model makes one", {"nolvar_model": {"src/model/Read.cpp": view}}, []),
        ("a widget library uses the client's static calls and names the type",
         {"nolvar_screens": {"src/screens/Row.cpp": "auto url = API::resolveURL(path); // API api(this)\n"
                                                    "void show(const API& api);"}}, []),
    ]
    cases += [(name, SAMPLE_DOT, SAMPLE_DOCUMENT, expected, sources) for name, sources, expected in request_cases]
    failed = 0
    for case in cases:
        name, dot, document, expected = case[:4]
        got = check(dot, document, case[4] if len(case) > 4 else None)
        right = len(got) == len(expected) and all(any(g.startswith(e) for g in got) for e in expected)
        if not right:
            failed += 1
            print("wrong: %s\n  expected: %s\n  got: %s" % (name, expected, got))
    print("%d of %d cases right" % (len(cases) - failed, len(cases)))
    return 1 if failed else 0


def main(argv):
    args = argv[1:]
    if args == ["--self-test"]:
        return self_test()
    if len(args) == 2 and args[0] == "--print":
        print(describe(read_dot(graph_of(args[1]))))
        return 0
    if len(args) == 2 and args[0] == "--dot":
        with open(args[1], encoding="utf-8") as f:
            dot_text = f.read()
    elif len(args) == 1 and not args[0].startswith("-"):
        dot_text = graph_of(args[0])
    else:
        print(__doc__.strip())
        return 2
    with open(DOCUMENT, encoding="utf-8") as f:
        document_text = f.read()
    problems = check(dot_text, document_text, library_sources(ROOT))
    for problem in problems:
        print(problem if problem.startswith("src/") else "%s: %s" % (os.path.relpath(DOCUMENT, ROOT), problem))
    if problems:
        print("%d problem(s): make the CMake files and the document's graph block agree, and move each request "
              "named into its feature's model." % len(problems))
        return 1
    print("The library graph agrees with docs/ARCHITECTURE.md.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
