#!/usr/bin/env bash
# The checks of the test command refuse what they are there for, and pass a
# clean tree: a file-scope `using namespace` of our own namespace in a .cpp
# file (check-using.py), a file that compiles only inside its unity batch
# (check-standalone.py), and a built platform or core library that needs a
# library standing on widgets (check-links.sh).
# Arguments: the scripts folder, the built library folder, the C++ compiler.
set -uo pipefail
scripts="$1"
libdir="$2"
cxx="$3"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# ---------------------------------------------------------------- using
mkdir -p "$root/src/core" "$root/src/sales" "$root/src/tests/core"
printf '#pragma once\nnamespace Rules {\nint Count();\n}  // namespace Rules\n' > "$root/src/core/Rules.h"
printf '#include "Rules.h"\nnamespace Rules {\nint Count() { return 1; }\n}  // namespace Rules\n' > "$root/src/core/Rules.cpp"
printf '#include "Rules.h"\n#include <string>\nusing namespace std;\nint f() {\n  using namespace Rules;\n  return Count();\n}\n' \
  > "$root/src/sales/Page.cpp"
printf '#include "Rules.h"\nnamespace tst_rules {\nusing namespace Rules;\nnamespace {\nusing namespace ::Rules;\n}\n}\n' \
  > "$root/src/tests/core/tst_rules.cpp"
out=$(python3 "$scripts/check-using.py" "$root/src") || fail "clean tree refused: $out"

expect_using_refused() {  # file line text
  printf '%s\n' "$3" >> "$root/src/$1"
  local out
  if out=$(python3 "$scripts/check-using.py" "$root/src"); then fail "$1 with '$3' passed"; fi
  grep -q "^$1:$2:" <<<"$out" || fail "no $1:$2 in: $out"
  sed -i '$d' "$root/src/$1"
}
expect_using_refused sales/Page.cpp 8 'using namespace Rules;'
expect_using_refused sales/Page.cpp 8 'namespace { using namespace Rules; }'
# A namespace that a header opens too reaches the next file that opens it.
expect_using_refused core/Rules.cpp 5 'namespace Rules { using namespace ::Rules; }'
# A directive hidden after a string, a comment or a raw string is still seen.
expect_using_refused sales/Page.cpp 8 'const char* s = "{"; /* { */ using namespace Rules;'
expect_using_refused sales/Page.cpp 8 'const char* r = R"x({)x"; using namespace Rules;'
# The unnamed namespace of a test's own namespace belongs to that file alone;
# one at global scope is shared by the whole batch.
expect_using_refused tests/core/tst_rules.cpp 8 'namespace { using namespace Rules; }'
out=$(python3 "$scripts/check-using.py" "$root/src") || fail "tree not clean again: $out"

# ---------------------------------------------------------------- standalone
build="$root/build"
mkdir -p "$build/Unity"
printf '#include <string>\nstd::string first() { return "a"; }\n' > "$root/src/first.cpp"
printf 'std::string second() { return "b"; }\n' > "$root/src/second.cpp"
printf '/* generated */\n#include "%s"\n#include "%s"\n' "$root/src/first.cpp" "$root/src/second.cpp" \
  > "$build/Unity/unity_0_cxx.cxx"
cat > "$build/compile_commands.json" <<EOF
[{"directory": "$build", "command": "$cxx -std=c++20 -Wall -g -o batch.o -c $build/Unity/unity_0_cxx.cxx",
  "file": "$build/Unity/unity_0_cxx.cxx"}]
EOF
# The batch compiles; its second file does not on its own.
"$cxx" -std=c++20 -fsyntax-only "$build/Unity/unity_0_cxx.cxx" || fail "the planted batch does not compile"
if out=$(python3 "$scripts/check-standalone.py" "$build" 2); then fail "a file without its include passed: $out"; fi
grep -q "second.cpp" <<<"$out" || fail "second.cpp not named in: $out"
grep -q "first.cpp$" <<<"$out" && fail "first.cpp named in: $out"
sed -i '1i #include <string>' "$root/src/second.cpp"
out=$(python3 "$scripts/check-standalone.py" "$build" 2) || fail "complete files refused: $out"

# ---------------------------------------------------------------- links
libs="$root/lib"
mkdir -p "$libs"
cp "$libdir/libplatform.so" "$libdir/libcore.so" "$libs/"
out=$(bash "$scripts/check-links.sh" "$libs") || fail "the built libraries refused: $out"
# A core that needs the widgets library, a platform that needs Qt Widgets
# through it.
cp "$libdir/libwidgets.so" "$libs/libcore.so"
if out=$(bash "$scripts/check-links.sh" "$libs"); then fail "core linking Qt Widgets passed: $out"; fi
grep -q "libcore.so: core/ must not link libQt6Widgets" <<<"$out" || fail "no Qt Widgets of core in: $out"
cp "$libdir/libcore.so" "$libs/libcore.so"
cp "$libdir/libwindows.so" "$libs/libplatform.so"
if out=$(bash "$scripts/check-links.sh" "$libs"); then fail "platform linking the widgets library passed: $out"; fi
grep -q "libplatform.so: platform/ must not link libwidgets.so" <<<"$out" || fail "no widgets library of platform in: $out"

echo "The build checks refuse every planted fault."
