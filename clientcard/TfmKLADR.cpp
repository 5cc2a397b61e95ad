/*
 * Picks an address in four steps, from region through area and settlement to street, out of an
 * address file. FormShow opens the file and fills the regions; choosing an entry in one box uses
 * its code to fill the next. The boxes are editable, so text outside the lists can be typed too,
 * but it has no code and loads nothing further.
 */
#include "TfmKLADR.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "Errors.h"
#include "Log.h"
#include "ProgramFolder.h"
#include "TPrompter.h"
#include "TUtility.h"

TfmKLADR::TfmKLADR(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmKLADR"));
  setWindowTitle(QStringLiteral("Адрес по КЛАДР"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  const auto box = [&](const char* name, const QString& caption) {
    auto* b = new QComboBox(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setEditable(true);
    // Typed text must not become a list entry, or chosenCode would find it there without a code.
    b->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(caption, b);
    return b;
  };
  _region = box("_region", QStringLiteral("Область\n(республика, край)"));
  _Area = box("_Area", QStringLiteral("Район"));
  _city = box("_city", QStringLiteral("Населенный пункт"));
  _street = box("_street", QStringLiteral("Улица"));
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addStretch(1);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The activated signal fires only on a user's choice, so clearing and refilling a box in fill
  // does not set off these handlers.
  connect(_region, qOverload<int>(&QComboBox::activated), this, [this] { _region_Select(); });
  connect(_Area, qOverload<int>(&QComboBox::activated), this, [this] { _Area_Select(); });
  connect(_city, qOverload<int>(&QComboBox::activated), this, [this] { _city_Select(); });
}

void TfmKLADR::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The zero timer puts the reject off until the event loop runs again, when this show event has
  // been fully handled.
  if (!event->spontaneous() && !FormShow()) QTimer::singleShot(0, this, [this] { reject(); });
}

void TfmKLADR::fill(QComboBox* box, const QVector<Pickers::TKladrEntry>& entries) {
  box->clear();
  for (const Pickers::TKladrEntry& e : entries) box->addItem(e.Text(), e.Code);
  // Adding items to an empty box selects the first one; this undoes it, so that nothing counts as
  // chosen until the user picks.
  box->setCurrentIndex(-1);
}

// Returns false after warning the user, and showEvent then closes the dialog. An empty ProgramDir
// means the default program folder.
bool TfmKLADR::FormShow() {
  const QString dir = ProgramDir.isEmpty() ? ProgramFolder::DefaultDir() : ProgramDir;
  bool ok = m_kladr.Open(QDir(dir).filePath(Pickers::kKladrFile));
  if (ok) {
    try {
      fill(_region, m_kladr.Regions());
    } catch (const TAppError& e) {
      // A file that opens but cannot be read is as good as missing: said below.
      Log::Write(QStringLiteral("Справочник адресов не прочитан"), e.Text());
      ok = false;
    }
  }
  if (!ok) TUtility::Warning(Pickers::kKladrMissingText);
  return ok;
}

namespace {
// The code of the chosen entry; empty unless the text is one of the list's entries.
QString chosenCode(QComboBox* box) {
  // Looks up the text rather than the current index, since the user may have typed over the chosen
  // entry.
  const int i = box->findText(box->currentText());
  return i < 0 ? QString() : box->itemData(i).toString();
}
}  // namespace

void TfmKLADR::_region_Select() {
  const QString code = chosenCode(_region);
  if (!code.isEmpty()) fill(_Area, m_kladr.Areas(code));
}

void TfmKLADR::_Area_Select() {
  const QString code = chosenCode(_Area);
  if (!code.isEmpty()) fill(_city, m_kladr.Cities(code));
}

// Last link of the chain: the street box has no handler, as nothing depends on it.
void TfmKLADR::_city_Select() {
  const QString code = chosenCode(_city);
  if (!code.isEmpty()) fill(_street, m_kladr.Streets(code));
}
