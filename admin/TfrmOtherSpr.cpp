/*
 * Lets the user pick a reference list and add, rename or delete its values. The first drop-down
 * either names a list directly or, for the client and sale parameter entries, reveals a second one
 * that does; the outcome lands in m_list, where 0 means no list. loadValues fills the rows from
 * m_list, and the commands act on m_list and the current row's id, then read the rows again
 * instead of patching them. FormShow resets all of this and runs whenever the program shows the
 * dialog.
 */
#include "TfrmOtherSpr.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "ApplyRights.h"
#include "Collections.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TSysParamForm.h"
#include "TUtility.h"
#include "HelpKey.h"

TfrmOtherSpr::TfrmOtherSpr(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("frmOtherSpr"));
  setWindowTitle(QStringLiteral("Справочники"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint);

  lblSprType = new QLabel(QStringLiteral("Тип справочника: "), this);
  cbSprType = new QComboBox(this);
  cbSprType->setObjectName(QStringLiteral("cbSprType"));
  cbSprType->setMinimumWidth(320);
  lblSprType->setBuddy(cbSprType);

  lblParamType = new QLabel(QStringLiteral("Тип доп. параметра:"), this);
  lblParamType->setObjectName(QStringLiteral("lblParamType"));
  cbParamType = new QComboBox(this);
  cbParamType->setObjectName(QStringLiteral("cbParamType"));
  lblParamType->setBuddy(cbParamType);

  lstValues = new QListWidget(this);
  lstValues->setObjectName(QStringLiteral("lstValues"));
  lstValues->setSelectionMode(QAbstractItemView::SingleSelection);

  btnAdd = new QPushButton(QStringLiteral("Добавить"), this);
  btnAdd->setObjectName(QStringLiteral("cxButton3"));
  btnEdit = new QPushButton(QStringLiteral("Редактировать"), this);
  btnEdit->setObjectName(QStringLiteral("cxButton2"));
  btnDelete = new QPushButton(QStringLiteral("Удалить"), this);
  btnDelete->setObjectName(QStringLiteral("cxButton1"));
  btnHelp = new QPushButton(this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setText(QStringLiteral("?"));
  HelpKey::Set(btnHelp, QStringLiteral("OtheSpr"));
  // Push buttons in a QDialog are auto-default, so Enter would otherwise click one of them.
  for (QPushButton* b : {btnAdd, btnEdit, btnDelete, btnHelp}) b->setAutoDefault(false);

  auto* top = new QGridLayout;
  top->addWidget(lblSprType, 0, 0);
  top->addWidget(cbSprType, 0, 1);
  top->addWidget(lblParamType, 1, 0);
  top->addWidget(cbParamType, 1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnAdd);
  buttons->addWidget(btnEdit);
  buttons->addWidget(btnDelete);
  buttons->addStretch();
  buttons->addWidget(btnHelp);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(lstValues, 1);
  layout->addLayout(buttons);
  resize(520, 480);
  setParamTypeVisible(false);

  connect(cbSprType, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TfrmOtherSpr::cbSprTypeChange);
  connect(cbParamType, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &TfrmOtherSpr::cbParamTypeChange);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmOtherSpr::btnAddClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmOtherSpr::btnEditClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmOtherSpr::btnDeleteClick);
  connect(btnHelp, &QPushButton::clicked, this, &TfrmOtherSpr::btnHelpClick);
}

void TfrmOtherSpr::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A spontaneous show comes from the window system, for example when a minimized window is
  // restored. Reloading then would lose the list and row the user had chosen.
  if (!event->spontaneous()) FormShow();
}

void TfrmOtherSpr::setParamTypeVisible(bool visible) {
  lblParamType->setVisible(visible);
  cbParamType->setVisible(visible);
}

void TfrmOtherSpr::FormShow() {
  // The role table's rows of this window: a user who may not change lists
  // finds the three commands off (the commands check the right themselves too).
  RoleRights::Apply(this, QStringLiteral("otherSpr"), m_session);
  // Clearing and filling a combo box emits currentIndexChanged, since the first item added becomes
  // current. Both boxes stay blocked until this function returns, so no values are queried while
  // the boxes are half filled.
  const QSignalBlocker blockTypes(cbSprType);
  const QSignalBlocker blockParams(cbParamType);
  cbSprType->clear();
  for (const auto& item : Collections::Lists(*m_connection)) cbSprType->addItem(item.Name, item.Value);
  cbParamType->clear();
  setParamTypeVisible(false);
  m_list = 0;
  lstValues->clear();
  // The first list is chosen: the editor never opens looking empty.
  cbSprType->setCurrentIndex(cbSprType->count() > 0 ? 0 : -1);
  // The blocker still holds, so setting the index above notified nobody; the slot has to be called
  // by hand.
  if (cbSprType->count() > 0) cbSprTypeChange(0);
}

void TfrmOtherSpr::cbSprTypeChange(int index) {
  if (index < 0) return;
  // The item data is the id of a list, except for the two values tested next, which stand for a
  // group of lists and never reach m_list.
  const qint64 value = cbSprType->itemData(index).toLongLong();
  if (value == Collections::kClientParams || value == Collections::kSaleParams) {
    setParamTypeVisible(true);
    const QSignalBlocker block(cbParamType);
    cbParamType->clear();
    const QString tip = value == Collections::kClientParams ? QStringLiteral("1") : QStringLiteral("2");
    for (const auto& item : Collections::ParamTypes(*m_connection, tip)) cbParamType->addItem(item.Name, item.Value);
    // Filling the box made its first type current. Back at -1, picking any type, the first
    // included, is a change of index and so reaches cbParamTypeChange.
    cbParamType->setCurrentIndex(-1);
    // Until a type is picked the commands return at once on 0. Keeping the former id would let
    // them change a list that is no longer on show.
    m_list = 0;
    lstValues->clear();
    return;
  }
  setParamTypeVisible(false);
  m_list = value;
  loadValues();
}

void TfrmOtherSpr::cbParamTypeChange(int index) {
  if (index < 0) return;
  m_list = cbParamType->itemData(index).toLongLong();
  loadValues();
  // The counters of the system settings follow the templates; the list there
  // is refreshed with them.
  if (SysParams) SysParams->LoadDocNumbering();
}

// Rebuilds the rows, keeping each value's id in Qt::UserRole for selectedValueId. The row whose id
// equals selectId becomes current; with the default 0, or an id that is not among the values, the
// first row does.
void TfrmOtherSpr::loadValues(qint64 selectId) {
  lstValues->clear();
  if (m_list == 0) return;
  for (const auto& item : Collections::Values(*m_connection, m_list)) {
    auto* row = new QListWidgetItem(item.Name, lstValues);
    row->setData(Qt::UserRole, item.Value);
    if (item.Value == selectId) lstValues->setCurrentItem(row);
  }
  if (!lstValues->currentItem() && lstValues->count() > 0) lstValues->setCurrentRow(0);
}

// Falls back to the first row when none is current and gives 0 for an empty list; the rename and
// delete commands rule out the empty list beforehand.
qint64 TfrmOtherSpr::selectedValueId() const {
  const QListWidgetItem* item = lstValues->currentItem();
  if (!item && lstValues->count() > 0) item = lstValues->item(0);
  return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Said before the value is asked for, so nobody types in vain.
bool TfrmOtherSpr::refuseWithoutRight(bool allowed) {
  if (!allowed) TUtility::Warning(QStringLiteral("Недостаточно прав для изменения данных."));
  return !allowed;
}

void TfrmOtherSpr::btnAddClick() {
  if (m_list == 0) return;
  if (refuseWithoutRight(Collections::MayChangeCollections(m_session))) return;
  QString text;
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Добавление"), QStringLiteral("Укажите новое значение"), text))
    return;
  // A value the list holds already is not added twice: the user is told and it is selected.
  const qint64 existing = Collections::FindValue(*m_connection, m_list, QString(text).replace(QLatin1Char('\''), QLatin1Char('"')));
  // The lookup ran on a copy with single quotes turned into double ones: typing 'A' searches for
  // "A". The text itself stays as typed for GetValueId below.
  if (existing != 0) {
    TUtility::Warning(Collections::DuplicateText(*m_connection, existing));
    loadValues(existing);
    return;
  }
  const QString id = Collections::GetValueId(*m_connection, QString::number(m_list), text,
                                             Collections::MayChangeCollections(m_session));
  // The id comes back as text. Should it not be a number, toLongLong gives 0 and the first row is
  // selected.
  loadValues(id.toLongLong());
}

void TfrmOtherSpr::btnEditClick() {
  if (m_list == 0 || lstValues->count() == 0) return;
  if (refuseWithoutRight(Collections::MayEditValues(*m_connection, m_session))) return;
  const qint64 id = selectedValueId();
  // The prompt starts from the value read by its id, not from the caption of the row.
  QString text = Collections::GetValue(*m_connection, QString::number(id));
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Редактирование"), QStringLiteral("Укажите новое значение"),
                                        text))
    return;
  // A non-zero result is the id of the value that clashes. Unlike adding, this leaves the rows and
  // the selection as they are.
  if (const qint64 other = Collections::FindValue(*m_connection, m_list, text, id); other != 0) {
    TUtility::Warning(Collections::DuplicateText(*m_connection, other));
    return;
  }
  Collections::RenameValue(*m_connection, m_session, id, text);
  // Selecting by id finds the renamed value even if its place in the list has changed.
  loadValues(id);
}

void TfrmOtherSpr::btnDeleteClick() {
  if (m_list == 0 || lstValues->count() == 0) return;
  if (refuseWithoutRight(Collections::MayEditValues(*m_connection, m_session))) return;
  const qint64 id = selectedValueId();
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранное значение?"))) return;
  Collections::DeleteValue(*m_connection, m_session, id);
  // The deleted id is gone, so no id is passed and the first remaining row becomes current.
  loadValues();
}

void TfrmOtherSpr::btnHelpClick() {
  // The callback is optional, and calling an empty std::function throws std::bad_function_call.
  if (OpenHelp) OpenHelp(HelpKey::Of(btnHelp));
}
