#!/usr/bin/env bash
# Checks the layers: platform/ and core/ include no Qt Widgets header (nor a
# header of a module built on Widgets) and no header of widgets/ or of a window
# folder; widgets/ includes no header of core/ or of a window folder.
# Prints every offending include as file:line and exits 1 when there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

WINDOW_DIRS=(admin mainwindow clientcard sales mail)

# Header names of a folder, one a line.
headers_of() {
  local d
  for d in "$@"; do
    if [ -d "$d" ]; then find "$d" -name '*.h' -printf "%f\n"; fi
  done | sort -u
}

# Qt modules that stand on Qt Widgets. Their headers are taken from the
# installed Qt when it is there; the module prefixes are always refused.
QT_WIDGET_MODULES=(QtWidgets QtPrintSupport QtCharts QtOpenGLWidgets)
qt_widget_headers() {
  local inc m
  for inc in /usr/include/x86_64-linux-gnu/qt6 /usr/include/aarch64-linux-gnu/qt6 /usr/include/qt6; do
    for m in "${QT_WIDGET_MODULES[@]}"; do
      if [ -d "$inc/$m" ]; then ls "$inc/$m"; fi
    done
  done | sort -u
}

failed=0
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

qt_widget_headers > "$tmp/qt"
# Names a lower layer must not include: "<name>" of Qt, "name" of our folders.
headers_of widgets "${WINDOW_DIRS[@]}" > "$tmp/upper_of_core"
headers_of core "${WINDOW_DIRS[@]}" > "$tmp/upper_of_widgets"

# check FOLDER BANNED_OUR_HEADERS BAN_QT_WIDGETS
check() {
  local dir=$1 banned=$2 banqt=$3
  [ -d "$dir" ] || return 0
  while IFS= read -r hit; do
    local file=${hit%%:*} rest=${hit#*:}
    local line=${rest%%:*} text=${rest#*:}
    local name
    if [[ $text =~ \#[[:space:]]*include[[:space:]]*\<([^>]+)\> ]]; then
      name=${BASH_REMATCH[1]}
      [ "$banqt" = yes ] || continue
      local bad=no
      if [[ $name == */* ]]; then
        [[ " ${QT_WIDGET_MODULES[*]} " == *" ${name%%/*} "* ]] && bad=yes
      elif [[ " ${QT_WIDGET_MODULES[*]} " == *" $name "* ]] || grep -qxF "$name" "$tmp/qt"; then
        bad=yes
      fi
      if [ "$bad" = yes ]; then
        echo "$file:$line: $dir/ must not include the Qt Widgets header <$name>"
        failed=1
      fi
    elif [[ $text =~ \#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      name=${BASH_REMATCH[1]}
      if grep -qxF "${name##*/}" "$banned" && [ ! -f "$(dirname "$file")/${name}" ]; then
        echo "$file:$line: $dir/ must not include \"$name\", a header of a layer above it"
        failed=1
      fi
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include' "$dir" --include='*.h' --include='*.cpp' --include='*.hpp' || true)
}

check platform "$tmp/upper_of_core" yes
check core "$tmp/upper_of_core" yes
check widgets "$tmp/upper_of_widgets" no

if [ "$failed" -ne 0 ]; then
  echo "Layer check failed: platform/ and core/ stay free of widgets and windows; widgets/ knows no core/ and no window."
  exit 1
fi
echo "Layer check passed."
