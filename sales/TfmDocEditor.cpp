/*
 * Collects the header fields of a sale's document in a modal dialog of fixed size. Showing it runs
 * FormShow, which rebuilds the template list from the database, prepares a new or an existing
 * header and applies ReadOnly, so EditMode, ReadOnly and SetDocType must be set before that.
 * Choosing a template goes through _typeSelect, which may replace the number with a proposed one.
 * The dialog writes nothing to the database itself: accept only decides whether it may close.
 */
#include "TfmDocEditor.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <functional>

#include "ClientRegistry.h"
#include "CollectionCombo.h"
#include "SaleDocs.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "HelpKey.h"

namespace {

// A combo box whose list is read just before it drops down.
class TPopupCombo : public QComboBox {
public:
  using QComboBox::QComboBox;
  // Called ahead of the base showPopup, so the list is already refilled when its popup is laid
  // out. An unset function is skipped, as calling it would throw.
  std::function<void()> BeforePopup;
  void showPopup() override {
    if (BeforePopup) BeforePopup();
    QComboBox::showPopup();
  }
};

QLineEdit* edit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

TDateEdit* dateEdit(QWidget* parent, const char* name) {
  auto* e = new TDateEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

}  // namespace

TfmDocEditor::TfmDocEditor(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmDocEditor"));
  setWindowTitle(QStringLiteral("Документ"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  AvtonumLabel = new QLabel(this);
  AvtonumLabel->setObjectName(QStringLiteral("AvtonumLabel"));
  AvtonumLabel->setAlignment(Qt::AlignCenter);
  layout->addWidget(AvtonumLabel);

  auto* head = new QFormLayout;
  _number = edit(this, "_number");
  _date = dateEdit(this, "_date");
  _type = new QComboBox(this);
  _type->setObjectName(QStringLiteral("_type"));
  _type->setEditable(false);
  auto* status = new TPopupCombo(this);
  status->BeforePopup = [this] { _statusPropertiesInitPopup(); };
  _status = status;
  _status->setObjectName(QStringLiteral("_status"));
  _status->setEditable(true);
  // A status outside the list may be typed, but pressing Enter does not add it to the items.
  _status->setInsertPolicy(QComboBox::NoInsert);
  // The key stored here is what _statusPropertiesInitPopup reads back to know which list to load.
  HelpKey::Set(_status, QStringLiteral("101"));
  head->addRow(QStringLiteral("Номер:"), _number);
  head->addRow(QStringLiteral("Дата:"), _date);
  head->addRow(QStringLiteral("Шаблон документа:"), _type);
  head->addRow(QStringLiteral("Статус:"), _status);
  layout->addLayout(head);

  // Numbering starts again at 1 in each box: three fields get №1 to №3, and the next box begins at
  // №1.
  const auto group = [&](const QString& caption, const QList<QWidget*>& fields) {
    auto* box = new QGroupBox(caption, this);
    auto* form = new QFormLayout(box);
    int n = 1;
    for (QWidget* f : fields) form->addRow(QStringLiteral("№%1:").arg(n++), f);
    layout->addWidget(box);
  };
  param1 = edit(this, "param1");
  param2 = edit(this, "param2");
  param3 = edit(this, "param3");
  group(QStringLiteral("Дополнительные поля для вывода в шаблоне документа:"), {param1, param2, param3});
  cxTextEdit1 = edit(this, "cxTextEdit1");
  cxTextEdit2 = edit(this, "cxTextEdit2");
  // Only digits and "." can be typed into the extra numbers.
  for (QLineEdit* e : {cxTextEdit1, cxTextEdit2})
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
  group(QStringLiteral("Дополнительные числа прописью:"), {cxTextEdit1, cxTextEdit2});
  ParamData1 = dateEdit(this, "ParamData1");
  ParamData2 = dateEdit(this, "ParamData2");
  group(QStringLiteral("Дополнительные даты:"), {ParamData1, ParamData2});

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("Далее"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);
  // Ties the window to the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnOk, &QPushButton::clicked, this, &TfmDocEditor::accept);
  connect(btnCancel, &QPushButton::clicked, this, &TfmDocEditor::reject);
  // activated comes only from the user's choice, not from setCurrentIndex. Rebuilding the list in
  // edit mode therefore leaves the stored number alone, and FormShow has to call _typeSelect
  // itself for a new document.
  connect(_type, &QComboBox::activated, this, [this] { _typeSelect(); });
}

TfmDocEditor::~TfmDocEditor() {
}

// Before the first showing the list is empty, so for "7" findData gives -1 and nothing is selected
// yet. The value waits in m_wantedType until FormShow has filled the list.
void TfmDocEditor::SetDocType(const QString& docType) {
  m_wantedType = docType;
  _type->setCurrentIndex(_type->findData(docType));
}

QString TfmDocEditor::DocType() const { return _type->currentIndex() >= 0 ? _type->currentData().toString() : QString(); }

void TfmDocEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// The index is kept as text because SetDocType and FormShow search with a QString. The first row
// by f_id becomes the default template of a new document.
void TfmDocEditor::fillTypes() {
  _type->clear();
  TDataSet forms(m_db);
  forms.SQL = QStringLiteral("SELECT DocFormName, DocFormIndex FROM DocForms ORDER BY f_id");
  forms.Open();
  for (int row = 0; row < forms.RecordCount(); ++row)
    _type->addItem(forms.ValueAt(row, 0).toString(), forms.ValueAt(row, 1).toString());
}

// The list must be filled before a template is selected, since clearing it drops the selection.
// For a new document the number, date, template and extra numbers are reset here; the other fields
// keep what they held.
void TfmDocEditor::FormShow() {
  if (EditMode == 0) {
    cxTextEdit1->clear();
    cxTextEdit2->clear();
  }
  fillTypes();
  AvtonumLabel->setText(SaleDocs::AutoNumberingOn(*m_db) ? QStringLiteral("Установлена автонумерация документов")
                                                         : QStringLiteral("Автонумерация документов не установлена"));
  Proposal.clear();
  if (EditMode == 0) {
    _number->clear();
    _date->setValue(Seams::Today());
    _type->setCurrentIndex(_type->count() > 0 ? 0 : -1);
    _typeSelect();
  } else {
    _type->setCurrentIndex(_type->findData(m_wantedType));
  }
  for (QLineEdit* e : {_number, param1, param2, param3, cxTextEdit1, cxTextEdit2}) e->setReadOnly(ReadOnly);
  for (QWidget* w : std::initializer_list<QWidget*>{_date, _type, _status, ParamData1, ParamData2}) w->setEnabled(!ReadOnly);
  btnOk->setEnabled(!ReadOnly);
}

// Runs on the user's choice and when a new document is shown. With automatic numbering off in the
// session it leaves _number as it is; otherwise the proposal replaces anything typed there.
void TfmDocEditor::_typeSelect() {
  if (!m_session.AutoNumberDocs) return;
  Proposal = SaleDocs::Proposal(*m_db, _type->currentText());
  _number->setText(Proposal);
}

// Refilling the list can change the edit text, so the typed status is saved first and put back
// afterwards.
void TfmDocEditor::_statusPropertiesInitPopup() {
  const QString typed = _status->currentText();
  Collections::FillCollectionCombo(*m_db, HelpKey::Of(_status), _status);
  _status->setEditText(typed);
}

// Each refusal returns without calling the base accept, so the dialog stays open with the input
// intact.
void TfmDocEditor::accept() {
  if (ReadOnly) {
    TPrompter::Instance().Warning(kNoRightsText);
    return;
  }
  if (!SaleDocs::IsExtraNumber(cxTextEdit1->text()) || !SaleDocs::IsExtraNumber(cxTextEdit2->text())) {
    TPrompter::Instance().Warning(SaleDocs::kBadExtraNumber);
    return;
  }
  QDialog::accept();
}

void TfmDocEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    ProgramHelp::ShowStartPage(OpenHelpStart);
    return;
  }
  QDialog::keyPressEvent(event);
}
