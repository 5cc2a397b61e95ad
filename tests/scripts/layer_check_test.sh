#!/usr/bin/env bash
# The layer check passes on a clean tree and names the file and line of every
# include that breaks a layer or the order of the window folders, written with
# quotes or with angle brackets, and every link of platform/ or core/ to a
# library that stands on widgets.
set -uo pipefail
script="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{platform,core,widgets,dialogs,mainwindow,admin,clientcard,sales,mail,app}
printf '#pragma once\n' > "$root/app/TApplication.h"
printf '#include "TApplication.h"\n#include "TMainForm.h"\n' > "$root/app/main.cpp"
printf '# core links no Qt6::Widgets and no widgets library.\nadd_library(core SHARED Journal.cpp)\ntarget_link_libraries(core PUBLIC platform\n  Qt6::Core)\n' > "$root/core/CMakeLists.txt"
printf 'add_library(platform SHARED TConnection.cpp)\ntarget_link_libraries(platform PUBLIC Qt6::Core Qt6::Gui)\n' > "$root/platform/CMakeLists.txt"
printf '#pragma once\n' > "$root/widgets/TGrid.h"
printf '#pragma once\n' > "$root/mainwindow/TMainForm.h"
printf '#pragma once\n' > "$root/admin/THelpForm.h"
printf '#pragma once\n' > "$root/core/Journal.h"
printf '#pragma once\n' > "$root/core/Tdata.h"
printf '#pragma once\n' > "$root/dialogs/TListCombo.h"
printf '#pragma once\n' > "$root/sales/TfmSaleEditor.h"
printf '#pragma once\n' > "$root/clientcard/TclientEditorForm.h"
printf '#include "TListCombo.h"\n' > "$root/mail/TmailerForm.cpp"
printf '#include "TfmSaleEditor.h"\n#include "THelpForm.h"\n' > "$root/clientcard/TclientEditorForm.cpp"
printf '#include "THelpForm.h"\n' > "$root/sales/TfmSaleEditor.cpp"
printf '#include "TclientEditorForm.h"\n#include "TMainForm.h"\n' > "$root/mainwindow/TMainForm.cpp"
printf '#include <QDialog>\n#include "Journal.h"\n#include "TGrid.h"\n' > "$root/dialogs/TListCombo.cpp"
printf '#include <QString>\n#include "Journal.h"\n' > "$root/core/Journal.cpp"
printf '#include <QString>\n' > "$root/platform/TConnection.cpp"
printf '#include <QWidget>\n' > "$root/widgets/TGrid.cpp"

fail() { echo "FAIL: $*"; exit 1; }

out=$(bash "$script" "$root") || fail "clean tree refused: $out"

expect_refused() {  # file line text
  printf '%s\n' "$3" >> "$root/$1"
  local out
  if out=$(bash "$script" "$root"); then fail "$1 with '$3' passed"; fi
  grep -q "^$1:$2:" <<<"$out" || fail "no $1:$2 in: $out"
  sed -i '$d' "$root/$1"
}
expect_refused core/Journal.cpp 3 '#include <QWidget>'
expect_refused core/Journal.cpp 3 '#include <QtWidgets/QDialog>'
expect_refused core/Journal.cpp 3 '#include "TGrid.h"'
expect_refused platform/TConnection.cpp 2 '#include "TMainForm.h"'
expect_refused platform/TConnection.cpp 2 '#include <QPrinter>'
expect_refused widgets/TGrid.cpp 2 '#include "Journal.h"'
expect_refused widgets/TGrid.cpp 2 '#include "THelpForm.h"'
# Angle brackets hide nothing, platform knows no core, and the windows call downward only.
expect_refused core/Journal.cpp 3 '#include <TGrid.h>'
expect_refused platform/TConnection.cpp 2 '#include "Tdata.h"'
expect_refused sales/TfmSaleEditor.cpp 2 '#include "TMainForm.h"'
expect_refused clientcard/TclientEditorForm.cpp 3 '#include "TMainForm.h"'
expect_refused sales/TfmSaleEditor.cpp 2 '#include "TclientEditorForm.h"'
expect_refused mail/TmailerForm.cpp 2 '#include "TfmSaleEditor.h"'
expect_refused mail/TmailerForm.cpp 2 '#include "THelpForm.h"'
expect_refused admin/THelpForm.h 2 '#include "TfmSaleEditor.h"'
expect_refused dialogs/TListCombo.cpp 4 '#include "THelpForm.h"'
expect_refused dialogs/TListCombo.cpp 4 '#include <TMainForm.h>'
# The windows never include app/; platform and core link nothing built on widgets.
expect_refused mainwindow/TMainForm.cpp 3 '#include "TApplication.h"'
expect_refused sales/TfmSaleEditor.cpp 2 '#include <TApplication.h>'
expect_refused core/CMakeLists.txt 5 'target_link_libraries(core PUBLIC Qt6::Widgets)'
expect_refused core/CMakeLists.txt 5 'target_link_libraries(core PRIVATE widgets)'
expect_refused core/CMakeLists.txt 5 'TARGET_LINK_LIBRARIES(core PRIVATE windows)'
expect_refused core/CMakeLists.txt 5 'target_link_libraries(core PUBLIC Qt::Widgets)'
expect_refused platform/CMakeLists.txt 3 'target_link_libraries(platform PRIVATE Qt6::PrintSupport)'
expect_refused platform/CMakeLists.txt 3 'target_link_libraries(platform PRIVATE Qt6::Charts)'
# A link written over several lines hides nothing.
printf 'target_link_libraries(core PUBLIC platform\n  widgets)\n' >> "$root/core/CMakeLists.txt"
if out=$(bash "$script" "$root"); then fail "core/CMakeLists.txt linking widgets on a second line passed"; fi
grep -q "^core/CMakeLists.txt:6:" <<<"$out" || fail "no core/CMakeLists.txt:6 in: $out"
sed -i '$d' "$root/core/CMakeLists.txt"
sed -i '$d' "$root/core/CMakeLists.txt"

out=$(bash "$script" "$root") || fail "tree not clean again: $out"
echo "The layer check refuses every planted include."
