#!/usr/bin/env bash
# Checks what the built platform and core libraries need: never Qt Widgets nor
# a Qt module built on it, and never the widgets or windows library, however
# the link was written (in any CMakeLists.txt, through link_libraries(), a
# variable, a quoted name or a linker flag). Reads the libraries' own needs
# (the NEEDED entries of their dynamic section) and everything those pull in
# at load time. Run after the build: check-links.sh [library folder], by
# default build/tree/lib. Prints every refused library and exits 1 when there
# is one.
set -uo pipefail
cd "$(dirname "$0")/.."
libdir="${1:-build/tree/lib}"

# Libraries that stand on widgets, by their file names.
REFUSED='^lib(Qt[0-9]*(Widgets|PrintSupport|Charts|OpenGLWidgets)|widgets|windows)\.so'
failed=0
for layer in platform core; do
  lib="$libdir/lib$layer.so"
  if [ ! -f "$lib" ]; then
    echo "$lib: missing (build first)"
    failed=1
    continue
  fi
  if ! needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); then
    echo "$lib: cannot read its dynamic section"
    failed=1
    continue
  fi
  while IFS= read -r n; do
    [ -n "$n" ] || continue
    if [[ "$n" =~ $REFUSED ]]; then
      echo "$lib: $layer/ must not link $n"
      failed=1
    fi
  done <<<"$needed"
  # What the loader brings in with it, through any library between.
  while IFS= read -r n; do
    if [[ "$n" =~ $REFUSED ]] && ! grep -qxF "$n" <<<"$needed"; then
      echo "$lib: $layer/ must not pull in $n (through another library)"
      failed=1
    fi
  done < <(ldd "$lib" 2>/dev/null | awk '{print $1}' | sed 's|.*/||')
done

if [ "$failed" -ne 0 ]; then
  echo "Link check failed: platform/ and core/ stand on Qt Core and Qt Gui, never on Qt Widgets."
  exit 1
fi
echo "Link check passed."
