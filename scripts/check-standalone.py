#!/usr/bin/env python3
"""Every source file of a unity batch compiles on its own.

A batch hides what a file fails to say for itself: an include it lacks, or a
name it finds only because a file before it opened a namespace. After the
build (which generates the moc files the sources include), each .cpp file
named by a batch of the libraries in build/compile_commands.json after the
batch's first one is compiled alone, syntax only, with the flags of its
batch, all in parallel. This costs about twice the compile time of the
batches themselves (a file alone parses again the Qt headers its batch
shares): on two cores the libraries' files take about 6 minutes beside a
build of about 10, and the test programs' files would add 4 more, past the
20 minutes a clean test run may take, so they are checked only with --tests.

Usage: check-standalone.py [--tests] [build folder] [jobs]. Prints the
compiler's messages of every file that fails and exits 1 when there is one.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

UNITY = re.compile(r"/Unity/unity_\d+_cxx\.cxx$")
TESTS = re.compile(r"/tests/CMakeFiles/tests_[^/]+\.dir/")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+\.cpp)"', re.M)


def commands(build, tests=False):
    """(source, directory, arguments) of every file of every unity batch of
    the libraries (with tests: of the test programs too)."""
    with open(os.path.join(build, "compile_commands.json")) as h:
        entries = json.load(h)
    out = []
    for e in entries:
        if not UNITY.search(e["file"]):
            continue
        if not tests and TESTS.search(e["file"]):
            continue
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        # The compiler itself, not a cache in front of it.
        while args and os.path.basename(args[0]) in ("ccache", "sccache"):
            args = args[1:]
        kept = []
        skip = False
        for a in args:
            if skip:
                skip = False
                continue
            if a in ("-o", "-MT", "-MF", "-MQ"):
                skip = True
                continue
            if a in ("-c", "-MD", "-MMD") or a.startswith("-g") or a == e["file"]:
                continue
            kept.append(a)
        with open(e["file"]) as h:
            sources = INCLUDE.findall(h.read())
        # The first file of a batch follows nothing: the build compiled it as
        # it would compile alone.
        for s in sources[1:]:
            out.append((s, e["directory"], kept + ["-fsyntax-only", s]))
    return out


def main():
    args = sys.argv[1:]
    tests = "--tests" in args
    args = [a for a in args if a != "--tests"]
    build = args[0] if args else "build"
    jobs = int(args[1]) if len(args) > 1 else len(os.sched_getaffinity(0))
    work = commands(build, tests)
    if not work:
        print("Standalone check: no unity batch in %s/compile_commands.json" % build)
        return 1
    root = os.path.commonpath([s for s, _, _ in work])

    def run(item):
        source, directory, args = item
        p = subprocess.run(args, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        return source, p.returncode, p.stdout

    started = time.monotonic()
    failed = []
    with ThreadPoolExecutor(max_workers=jobs) as pool:
        for source, rc, output in pool.map(run, sorted(work)):
            if rc != 0:
                failed.append(source)
                lines = output.splitlines()
                print("\n".join(lines[:40] + (["... (%d lines more)" % (len(lines) - 40)] if len(lines) > 40 else [])))
    took = time.monotonic() - started
    if failed:
        print("Standalone check failed: %d of %d files compile only inside their unity batch:" % (len(failed), len(work)))
        for f in failed:
            print("  " + os.path.relpath(f, root))
        return 1
    print("Standalone check passed: %d files, each on its own (%.0f s)." % (len(work), took))
    return 0


if __name__ == "__main__":
    sys.exit(main())
