#!/usr/bin/env python3
"""Refuses a `using namespace` of one of our own namespaces at namespace scope
in a .cpp file of the libraries and test programs that compile in unity
batches.

A batch is one translation unit: such a directive stays in force for every
file after it in the batch (at global scope, in the unnamed namespace, or in a
namespace that another file opens too), so the next file may compile only
there, or pick another overload without a word. Inside a function, or in a
namespace no other file opens (a test's namespace named after its file), it
reaches nothing else. Namespaces of the standard library and of Qt are not
ours and stay allowed.

Usage: check-using.py [root]. Prints every offending directive as file:line
and exits 1 when there is one.
"""
import os
import re
import sys

# The folders whose .cpp files compile in unity batches.
UNITY_DIRS = ["platform", "core", "widgets", "dialogs", "admin", "mail", "sales", "clientcard", "mainwindow", "tests"]
# Every folder of our sources: where our namespaces are declared.
SOURCE_DIRS = UNITY_DIRS + ["app", "bench"]
SOURCE_EXTS = (".h", ".hpp", ".cpp")

TOKEN = re.compile(r"""
    (?P<raw>R"(?P<delim>[^()\\\s]{0,16})\()   # raw string: skipped up to )delim"
  | (?P<str>"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?<![0-9A-Za-z_])'(?:\\.|[^'\\\n])+')
  | (?P<line>//[^\n]*)
  | (?P<block>/\*.*?\*/)
  | (?P<pp>^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<name>(?:::)?[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*)
  | (?P<punct>[{};=])
""", re.S | re.M | re.X)


def tokens(text):
    """(kind, value, line) of the names and of the punctuation that matters,
    without comments, strings, characters and preprocessor lines."""
    pos = 0
    line, counted = 1, 0
    while True:
        m = TOKEN.search(text, pos)
        if not m:
            return
        line += text.count("\n", counted, m.start())
        counted = m.start()
        if m.group("raw") is not None:
            end = text.find(")" + m.group("delim") + '"', m.end())
            pos = len(text) if end < 0 else end + len(m.group("delim")) + 2
            continue
        pos = m.end()
        if m.group("name") is not None:
            yield "name", m.group("name"), line
        elif m.group("punct") is not None:
            yield m.group("punct"), m.group("punct"), line


def scopes(text):
    """Walks a file: yields ("open", chain) for every namespace opened (chain:
    the names of the namespaces it lies in and its own, "" for an unnamed one)
    and ("using", name, line, stack) for every using-directive, with the stack
    of enclosing scopes (the names of a namespace, None for any other block)."""
    stack = []
    toks = list(tokens(text))
    i = 0
    while i < len(toks):
        kind, value, line = toks[i]
        if kind == "name" and value == "namespace":
            # namespace [A::B] {   or   namespace alias = target;
            j = i + 1
            name = None
            if j < len(toks) and toks[j][0] == "name":
                name = toks[j][1]
                j += 1
            if j < len(toks) and toks[j][0] == "{":
                stack.append(name.lstrip(":").split("::") if name else [""])
                yield ("open", [n for s in stack if s is not None for n in s])
                i = j + 1
            else:
                i = j
            continue
        if kind == "name" and value == "using" and i + 2 < len(toks) and toks[i + 1][1] == "namespace" \
                and toks[i + 2][0] == "name":
            yield ("using", toks[i + 2][1].lstrip(":"), line, list(stack))
            i += 3
            continue
        if kind == "name" and value == "extern" and i + 1 < len(toks) and toks[i + 1][0] == "{":
            stack.append([])  # extern "C" { ... } is namespace scope too
            i += 2
            continue
        if kind == "{":
            stack.append(None)
        elif kind == "}":
            if stack:
                stack.pop()
        i += 1


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    os.chdir(root)
    files = []
    for d in SOURCE_DIRS:
        for base, _, names in os.walk(d):
            files += [os.path.join(base, n) for n in sorted(names) if n.endswith(SOURCE_EXTS)]
    files.sort()
    events = {}
    for f in files:
        with open(f, encoding="utf-8", errors="replace") as h:
            events[f] = list(scopes(h.read()))

    # Our namespaces (each qualified name and its first part), and the files
    # that open each of them.
    ours = set()
    openers = {}
    for f in files:
        for event in events[f]:
            if event[0] == "open":
                ours.update(n for n in event[1] if n)
                openers.setdefault("::".join(event[1]), set()).add(f)

    failed = False
    for f in files:
        if not f.endswith(".cpp") or f.split(os.sep)[0] not in UNITY_DIRS:
            continue
        for event in events[f]:
            if event[0] != "using":
                continue
            _, target, line, stack = event
            if target.split("::")[0] not in ours:
                continue
            if any(s is None for s in stack):
                continue  # inside a function or a class
            chain = [n for s in stack for n in s]
            # A named namespace that only this file opens keeps the directive
            # to itself (an unnamed one is shared by the whole batch).
            named = chain[:max((k + 1 for k, n in enumerate(chain) if n), default=0)]
            if named and openers.get("::".join(named), set()) == {f}:
                continue
            where = "namespace " + "::".join(n or "{unnamed}" for n in chain) if chain else "global scope"
            print("%s:%d: 'using namespace %s' at %s reaches the next files of the unity batch: "
                  "qualify the names or use a namespace alias" % (f, line, target, where))
            failed = True
    if failed:
        print("Using check failed: no file-scope 'using namespace' of our own namespaces in a .cpp file.")
        return 1
    print("Using check passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
