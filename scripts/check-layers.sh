#!/usr/bin/env bash
# Checks the layers and the folders of the windows. Each source folder may
# include headers of the folders listed for it below and nothing else of ours:
#   platform/   the ground: no table, no widget
#   core/       rules; platform below it
#   widgets/    reusable widgets; platform below it, knows no core/
#   dialogs/    dialogs shared by the feature windows; core/ and widgets/
#   admin/, mail/  feature windows that know no other feature folder
#   sales/      may use admin/ (never clientcard/, mail/ or mainwindow/)
#   clientcard/ may use admin/ and sales/ (never mainwindow/)
#   mainwindow/ the top of the windows: every folder above but app/
#   app/        main(): everything
# platform/ and core/ include no Qt Widgets header (nor one of a module built
# on Widgets), and their CMakeLists.txt link neither such a module nor the
# widgets or windows library. Includes are checked whether written with
# quotes or angle brackets. Prints every offending include or link as
# file:line and exits 1 when there is one.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

SOURCE_DIRS=(platform core widgets dialogs admin mail sales clientcard mainwindow app)
declare -A ALLOWED=(
  [platform]="platform"
  [core]="platform core"
  [widgets]="platform widgets"
  [dialogs]="platform core widgets dialogs"
  [admin]="platform core widgets dialogs admin"
  [mail]="platform core widgets dialogs mail"
  [sales]="platform core widgets dialogs admin sales"
  [clientcard]="platform core widgets dialogs admin sales clientcard"
  [mainwindow]="platform core widgets dialogs admin mail sales clientcard mainwindow"
  [app]="${SOURCE_DIRS[*]}"
)
NO_QT_WIDGETS=" platform core "
failed=0

# Qt modules that stand on Qt Widgets. Their headers are taken from the
# installed Qt when it is there; the module prefixes are always refused.
QT_WIDGET_MODULES="QtWidgets QtPrintSupport QtCharts QtOpenGLWidgets"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for inc in /usr/include/x86_64-linux-gnu/qt6 /usr/include/aarch64-linux-gnu/qt6 /usr/include/qt6; do
  for m in $QT_WIDGET_MODULES; do
    if [ -d "$inc/$m" ]; then ls "$inc/$m"; fi
  done
done | sort -u > "$tmp/qt"

dirs=()
for d in "${SOURCE_DIRS[@]}"; do [ -d "$d" ] && dirs+=("$d"); done
# Every source file of ours, and the folders allowed to each folder.
find "${dirs[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) > "$tmp/files"
for d in "${dirs[@]}"; do echo "$d ${ALLOWED[$d]}"; done > "$tmp/allowed"

grep -rnE '^[[:space:]]*#[[:space:]]*include' "${dirs[@]}" --include='*.h' --include='*.cpp' --include='*.hpp' |
awk -v qtmods="$QT_WIDGET_MODULES" -v nowidgets="$NO_QT_WIDGETS" \
    -v qtfile="$tmp/qt" -v filesfile="$tmp/files" -v allowedfile="$tmp/allowed" '
  BEGIN {
    while ((getline l < qtfile) > 0) qt[l] = 1
    while ((getline l < filesfile) > 0) {
      exists[l] = 1
      if (l ~ /\.(h|hpp)$/) {
        n = split(l, parts, "/"); base = parts[n]; top = parts[1]
        if (index(" " owners[base] " ", " " top " ") == 0) owners[base] = owners[base] " " top
      }
    }
    while ((getline l < allowedfile) > 0) { split(l, a, " "); allowed[a[1]] = " " l " " }
    split(qtmods, m, " "); for (i in m) qtmod[m[i]] = 1
    failed = 0
  }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    if (!match(text, /#[ \t]*include[ \t]*[<"][^>"]+[>"]/)) next
    inc = substr(text, RSTART, RLENGTH); sub(/^#[ \t]*include[ \t]*[<"]/, "", inc); sub(/[>"]$/, "", inc)
    top = file; sub(/\/.*/, "", top)
    if (index(nowidgets, " " top " ")) {
      bad = 0
      if (inc ~ /\//) { mod = inc; sub(/\/.*/, "", mod); if (mod in qtmod) bad = 1 }
      else if ((inc in qtmod) || (inc in qt)) bad = 1
      if (bad) { printf "%s:%s: %s/ must not include the Qt Widgets header <%s>\n", file, line, top, inc; failed = 1; next }
    }
    n = split(inc, parts, "/"); base = parts[n]
    if (!(base in owners)) next
    dir = file; sub(/\/[^\/]*$/, "", dir)
    if ((dir "/" inc) in exists) next
    ok = 0; k = split(owners[base], o, " ")
    for (i = 1; i <= k; i++) if (index(allowed[top], " " o[i] " ")) ok = 1
    if (!ok) { printf "%s:%s: %s/ must not include \"%s\" of%s/\n", file, line, top, inc, owners[base]; failed = 1 }
  }
  END { exit failed }' || failed=1

# The build files of platform/ and core/: a library that stands on widgets is
# refused in any link statement, also one written over several lines.
for d in platform core; do
  [ -f "$d/CMakeLists.txt" ] || continue
  awk -v file="$d/CMakeLists.txt" -v top="$d" '
    BEGIN { failed = 0; inlink = 0 }
    {
      text = $0; sub(/#.*/, "", text)
      rest = text
      while (rest != "") {
        if (!inlink) {
          if (!match(tolower(rest), /target_link_libraries[ \t]*\(/)) break
          rest = substr(rest, RSTART + RLENGTH); inlink = 1
        }
        end = index(rest, ")")
        args = end ? substr(rest, 1, end - 1) : rest
        n = split(args, w, /[ \t]+/)
        for (i = 1; i <= n; i++) {
          lib = w[i]
          if (lib ~ /^Qt[0-9]*::(Widgets|PrintSupport|Charts|OpenGLWidgets)$/ || lib == "widgets" || lib == "windows") {
            printf "%s:%d: %s/ must not link %s\n", file, NR, top, lib; failed = 1
          }
        }
        if (!end) break
        rest = substr(rest, end + 1); inlink = 0
      }
    }
    END { exit failed }' "$d/CMakeLists.txt" || failed=1
done

if [ "$failed" -ne 0 ]; then
  echo "Layer check failed: each folder includes only its own headers and those of the folders below it."
  exit 1
fi
echo "Layer check passed."
