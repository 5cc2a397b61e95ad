// Extra parameters of a sale on the sale editor's page "Доп. параметры": one
// editor row per parameter the users defined for sales, their save, and the
// commands that add, delete and rename parameters.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientMainInfo.h"
#include "TWindowHost.h"
#include "Errors.h"
#include "OtherParams.h"
#include "RoleRights.h"
#include "TConnection.h"
#include "TOtherParamForm.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TfmSaleEditor.h"

using namespace OtherParams;

namespace {

// Asked by askSaveParams before a parameter is added and before the delete or edit menu is filled,
// so one wording serves all three commands.
const QString kUnsavedQuestion = QStringLiteral(
    "При редактировании доп. параметра текущие изменения доп. параметров пропадут. Сохранить изменения?");

// Names of dynamic properties on the grid rows. They are constants because property() answers an
// unknown name with an invalid value instead of an error, so a misspelt name would read as an
// empty text or false.
const char* const kStoredText = "storedText";  // the text as stored
const char* const kTouched = "userChanged";    // changed by the user since it was built

// Makes a text-only button owned by the parent widget. It does not place the button: the caller
// adds it to a layout. The name is read as Latin-1, so it must stay plain ASCII.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setText(text);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

// Runs a command started by a Qt signal and turns a TAppError into a message box, because an
// exception must not leave a slot and enter Qt's event loop. It is also what ends a command when
// askSaveParams fails to save: the error skips the rest of the command.
template <typename F>
void guarded(F&& f) {
  try {
    f();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message);
  }
}

}  // namespace

// Builds the page's widgets and connects them. It has to run before LoadSaleParams, BuildParamRow
// and the save methods, which use infoGrid, otherCategory and cxMemo1 without testing them.
void TfmSaleEditor::buildParamsPage(QWidget* page) {
  auto* col = new QVBoxLayout(page);
  auto* title = new QLabel(QStringLiteral("Дополнительные параметры."), page);
  title->setObjectName(QStringLiteral("cxLabel5"));
  title->setAlignment(Qt::AlignCenter);
  col->addWidget(title);

  infoToolbar = new QWidget(page);
  infoToolbar->setObjectName(QStringLiteral("infoToolbar"));
  auto* bar = new QHBoxLayout(infoToolbar);
  bar->setContentsMargins(0, 0, 0, 0);
  saveInfoButton = toolButton(infoToolbar, "saveInfoButton", QStringLiteral("Сохранить"));
  resetInfoButton = toolButton(infoToolbar, "resetInfoButton", QStringLiteral("Отменить "));
  resetInfoButton->hide();
  btnAddOtherType = toolButton(infoToolbar, "btnAddOtherType", QStringLiteral("Добавить"));
  btnDeleteOtherType = toolButton(infoToolbar, "btnDeleteOtherType", QStringLiteral("Удалить"));
  editOtherBtn = toolButton(infoToolbar, "editOtherBtn", QStringLiteral("Редактировать"));
  Othermenu = new QMenu(btnDeleteOtherType);
  Othermenu->setObjectName(QStringLiteral("Othermenu"));
  otherEditMenu = new QMenu(editOtherBtn);
  otherEditMenu->setObjectName(QStringLiteral("otherEditMenu"));
  // The faces start nothing themselves: parameters are chosen in the lists.
  btnDeleteOtherType->setMenu(Othermenu);
  btnDeleteOtherType->setPopupMode(QToolButton::InstantPopup);
  editOtherBtn->setMenu(otherEditMenu);
  editOtherBtn->setPopupMode(QToolButton::InstantPopup);
  QToolButton* help = toolButton(infoToolbar, "RzToolButton5", QStringLiteral("?"));
  help->setToolTip(QStringLiteral("SaleParam"));
  // The help button is left out of this loop: it is added after the stretch, which pushes it to
  // the right end of the bar.
  for (QToolButton* b : {saveInfoButton, resetInfoButton, btnAddOtherType, btnDeleteOtherType, editOtherBtn})
    bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(help);
  col->addWidget(infoToolbar);

  infoGrid = new TPropertyGrid(page);
  infoGrid->setObjectName(QStringLiteral("infoGrid"));
  otherCategory = infoGrid->AddCategory(QStringLiteral("otherCategory"), QStringLiteral("Дополнительные параметры продажи"));
  col->addWidget(infoGrid, 1);

  auto* note = new QLabel(
      QStringLiteral("Вы можете внести собственные \"дополнительные параметры\", которые дополняют сведения по Вашей "
                     "продаже (заявке или заказу). Данные пользовательские параметры можно использовать в отчетах, а "
                     "также выводить в \"шаблонах документов\"."),
      page);
  note->setObjectName(QStringLiteral("cxLabel6"));
  note->setWordWrap(true);
  note->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  col->addWidget(note);
  // Takes the focus before a save, so that a value still being typed is committed.
  cxMemo1 = new QPlainTextEdit(page);
  cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
  // With no height it cannot be seen, yet it can take the focus, which a hidden widget cannot.
  cxMemo1->setFixedHeight(0);
  col->addWidget(cxMemo1);

  // Default way to show the parameter dialog, kept in a replaceable function; true means the user
  // accepted it.
  ExecParamDialog = [](TOtherParamForm& form) { return form.exec() == QDialog::Accepted; };
  connect(saveInfoButton, &QToolButton::clicked, this, &TfmSaleEditor::saveInfoButtonClick);
  connect(btnAddOtherType, &QToolButton::clicked, this, [this] { guarded([this] { btnAddOtherTypeClick(); }); });
  // The menus are filled each time they are about to open, so they list the parameters stored at
  // that moment, and the question about unsaved values comes before a parameter is chosen.
  connect(Othermenu, &QMenu::aboutToShow, this, [this] { guarded([this] { OthermenuPopup(); }); });
  connect(otherEditMenu, &QMenu::aboutToShow, this, [this] { guarded([this] { otherEditMenuPopup(); }); });
  // Every edit and every typed character marks the values as changed.
  connect(infoGrid, &TPropertyGrid::changed, this, [this](TPropertyRow* row) {
    // Two marks for two purposes: the row's own mark lets SaveSaleParams tell an untouched date
    // from a cleared one, and ParamsChanged tells askSaveParams whether there is anything to ask
    // about.
    row->setProperty(kTouched, true);
    ParamsChanged = true;
  });
  connect(infoGrid, &TPropertyGrid::valueChanged, this, [this](TPropertyRow* row) {
    row->setProperty(kTouched, true);
    ParamsChanged = true;
  });
}

// Rebuilds all parameter rows from the database for the sale in Tag. Whatever was typed and not
// saved is lost, which is why the delete and edit menus go through askSaveParams before they offer
// a parameter.
void TfmSaleEditor::LoadSaleParams() {
  ParamsChanged = false;
  infoGrid->ClearCategory(otherCategory);
  for (const TParamRow& row : SaleRows(*m_db, Tag)) BuildParamRow(row);
}

// Adds one row to the parameter category, for a stored parameter during loading or for a type just
// created. The kind of the type picks the editor, and SaveSaleParams later looks at that editor to
// decide how the value becomes text again.
TPropertyRow* TfmSaleEditor::BuildParamRow(const TParamRow& param) {
  const TParamType& type = param.Type;
  const TValueKind kind = KindOf(type);
  // Line is the choice for plain text; the other three kinds replace it below.
  TEditorKind editor = TEditorKind::Line;
  if (kind == TValueKind::Date) editor = TEditorKind::Date;
  else if (kind == TValueKind::Number) editor = TEditorKind::Money;
  else if (kind == TValueKind::List) editor = TEditorKind::EditCombo;
  // The row name ends in the type's id, so type 12 becomes "otherParamRow12" and two types with
  // the same caption still get different names.
  TPropertyRow* row =
      infoGrid->AddRow(QStringLiteral("otherParamRow") + QString::number(type.Id), type.TypeName, editor, otherCategory);
  // The hint carries the collection id as text. SaveSaleParams parses it back to a number, and for
  // a list row it also names the list to read, so it must hold nothing else.
  row->Hint = QString::number(type.Collection);
  row->setProperty("Tag", type.Id);
  // Kept beside the shown value because a date editor cannot hold a text that is no date;
  // SaveSaleParams takes it from here.
  row->setProperty(kStoredText, param.ValueText);
  row->setProperty(kTouched, false);
  switch (kind) {
    case TValueKind::Date:
      row->SetValue(ReadDate(param.ValueText));
      break;
    case TValueKind::Number: {
      // No value, or a text that is no number, shows 0.
      double value = 0;
      row->SetValue(ReadNumber(param.ValueText, value) ? value : 0.0);
      break;
    }
    case TValueKind::List: {
      TConnection* db = m_db;
      const QString list = row->Hint;
      // The function keeps copies of the connection pointer and the list id, not the row or the
      // parameter, since param is a reference that may be gone when the list is read. The
      // connection itself must outlive the row.
      row->SetItemsSource([db, list] { return ClientMainInfo::ListValues(*db, list); });
      row->SetValue(param.ValueText);
      break;
    }
    case TValueKind::Text:
      row->SetValue(param.ValueText);
      break;
  }
  return row;
}

// Turns every row of the category back into text and stores them all in one call for the sale in
// Tag. It lets a TAppError pass to the caller; the marks are reset only after the store call
// returns, so after a failure the rows still count as changed.
void TfmSaleEditor::SaveSaleParams() {
  // Must come before the rows are read, or a value still open in an editor would be missing from
  // the save.
  infoGrid->CommitEdit();
  QVector<TParamValue> values;
  for (TPropertyRow* row : infoGrid->RowsOf(otherCategory)) {
    TParamValue v;
    v.TypeId = row->property("Tag").toInt();
    v.Collection = row->Hint.toLongLong();
    v.Caption = row->Caption();
    if (row->Kind() == TEditorKind::Date) {
      // A stored text that is no date stays as it is until a date is entered.
      const QString stored = row->property(kStoredText).toString();
      const QDate date = row->Value().toDate();
      // Both conditions are needed. If the stored text is "soon" and the row shows no date, an
      // untouched row saves "soon" again; a row the user emptied is marked as changed and saves
      // DateText of the null date; a row with a date saves that date.
      v.Text = !row->property(kTouched).toBool() && date.isNull() ? stored : DateText(date);
    } else if (row->Kind() == TEditorKind::Money) {
      // A number row without a valid value is saved as 0, the same number BuildParamRow shows for
      // it.
      v.Text = DecimalText(row->Value().isValid() ? row->Value().toDouble() : 0.0);
    } else {
      v.Text = row->Text();
    }
    values << v;
  }
  SaveSaleValues(*m_db, TSession::Current(), Tag, textNumber->text(), values);
  const QVector<TPropertyRow*> rows = infoGrid->RowsOf(otherCategory);
  // Rows and values are matched by index, which holds because both come from RowsOf in the same
  // order and no row is added or removed in between. The saved text becomes the new stored text,
  // so the next save compares with what is now in the database.
  for (int i = 0; i < rows.size(); ++i) {
    rows[i]->setProperty(kStoredText, values[i].Text);
    rows[i]->setProperty(kTouched, false);
  }
  ParamsChanged = false;
}

// Saves the parameters alone, without the rest of the sale. It catches errors itself instead of
// using guarded, because the host's wait notice has to be taken down on the failure path too.
void TfmSaleEditor::saveInfoButtonClick() {
  const TSession& session = TSession::Current();
  // The toolbar is a guest's to see only; a user without the list right may
  // keep values only with the sale's own save.
  if (!session.LoggedIn || session.IsGuest() || RoleRights::Holds(TRightWhen::UserWithoutListRight, session)) return;
  if (Host) Host->ShowWait(true, QStringLiteral("Сохранение..."));
  // Moving the focus away makes the editor in use hand over its value, so this has to precede
  // SaveSaleParams.
  cxMemo1->setFocus();
  try {
    SaveSaleParams();
  } catch (const TAppError& e) {
    if (Host) Host->ShowWait(false, QString());
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить: ") + e.Message);
    return;
  }
  ParamsChanged = false;
  if (Host) Host->ShowWait(false, QString());
}

// Tells a command whether it may go on. True means nothing was changed, the changes were saved, or
// the user chose to go on without saving; false means the user cancelled. A failed save leaves by
// exception, so callers run inside guarded.
bool TfmSaleEditor::askSaveParams() {
  if (!ParamsChanged) return true;
  const int answer = TPrompter::Instance().AskYesNoCancel(kUnsavedQuestion);
  // The answer has three values: 0 stops the command, a positive one saves first, and a negative
  // one goes on with ParamsChanged still set.
  if (answer == 0) return false;
  if (answer > 0) {
    cxMemo1->setFocus();
    SaveSaleParams();
    ParamsChanged = false;
  }
  return true;
}

// Says no without a message; the commands then simply do nothing.
bool TfmSaleEditor::mayManageParams() {
  const TSession& session = TSession::Current();
  if (MayManageTypes(session, kSaleTip)) return true;
  return false;
}

// Creates a parameter type for sales and shows an empty row for it. Since the other rows are not
// rebuilt, values the user chose not to save stay on the page.
void TfmSaleEditor::btnAddOtherTypeClick() {
  if (!mayManageParams() || !askSaveParams()) return;
  TOtherParamForm form(this);
  form.Reset();
  // A name of blanks alone counts as no name, so accepting the dialog with "  " creates nothing.
  if (!ExecParamDialog(form) || form.paramName->text().trimmed().isEmpty()) return;
  const int id = AddType(*m_db, TSession::Current(), kSaleTip, form.paramName->text(), form.isColl->isChecked(),
                         ValueTypeOf(form.isDate->isChecked(), form.isFloat->isChecked()));
  // An id of 0 means no type was added, so there is no row to show.
  if (id == 0) return;
  // The new row comes last; the rows shown keep what was typed in them.
  if (const std::optional<TParamType> type = Type(*m_db, id)) BuildParamRow({*type, QString()});
}

// Fills the delete or the edit menu with one entry per sale parameter; the flag chooses the
// empty-list text and the command an entry starts.
void TfmSaleEditor::BuildTypeMenu(QMenu* menu, bool deleting) {
  // Read before the menu is cleared, so if reading fails the menu keeps its earlier entries.
  const QVector<TParamType> types = Types(*m_db, kSaleTip);
  menu->clear();
  if (types.isEmpty()) {
    // This entry is connected to nothing, so choosing it has no effect; it tells the user why the
    // menu is empty.
    menu->addAction(deleting ? QStringLiteral("Нет параметров для удаления")
                             : QStringLiteral("Нет параметров для редактирования"));
    return;
  }
  for (const TParamType& type : types) {
    QAction* item = menu->addAction(type.TypeName);
    item->setData(type.Id);
    item->setToolTip(QString::number(type.Collection));
    // The entry is triggered long after the loop has ended, so its handler takes the id by value
    // and not the loop's reference.
    const int id = type.Id;
    connect(item, &QAction::triggered, this, [this, deleting, id] {
      // Capturing by reference is enough here, because guarded runs the inner function before the
      // handler returns.
      guarded([&] { deleting ? btnDeleteOtherTypeClick(id) : editOtherBtnClick(id); });
    });
  }
}

void TfmSaleEditor::OthermenuPopup() {
  if (!mayManageParams() || !askSaveParams()) return;
  BuildTypeMenu(Othermenu, true);
}

void TfmSaleEditor::otherEditMenuPopup() {
  if (!mayManageParams() || !askSaveParams()) return;
  BuildTypeMenu(otherEditMenu, false);
}

// Checks the right again at the moment of choice, then asks. If DeleteType reports that nothing
// was deleted, the rows stay as they are.
void TfmSaleEditor::btnDeleteOtherTypeClick(int typeId) {
  if (!mayManageParams()) return;
  if (!TPrompter::Instance().AskYesNo(QStringLiteral("Удалить выбранный параметр?"))) return;
  if (!DeleteType(*m_db, TSession::Current(), typeId)) return;
  LoadSaleParams();
}

void TfmSaleEditor::editOtherBtnClick(int typeId) {
  if (!mayManageParams()) return;
  const std::optional<TParamType> type = Type(*m_db, typeId);
  // The parameter may have been deleted after the menu was filled; then there is nothing to edit.
  if (!type) return;
  TOtherParamForm form(this);
  form.Reset();
  // Only the name and the list flag change; the kind stays.
  form.paramName->setText(type->TypeName);
  form.isColl->setChecked(type->IsCollection);
  if (!ExecParamDialog(form)) return;
  if (!EditType(*m_db, TSession::Current(), typeId, form.paramName->text(), form.isColl->isChecked(),
                type->ValueType))
    return;
  // A full reload is needed because the name is the row's caption and the list flag can change
  // which editor the row gets.
  LoadSaleParams();
}
