/*
 * Lists the contacts of a client beside a grid of rows for editing the current one, and writes
 * changes back through ClientContacts. Selecting a contact copies its record from the open query
 * into the rows; saving goes the other way, then reopens the query and finds the contact again.
 * While m_loading is set, row moves and value changes come from the code, so they neither refill
 * the rows nor raise ContactChanged. The card starts loading and saving through two hooks and is
 * told of stored changes by afterSave.
 */
#include "TClientContactsTab.h"

#include <QKeyEvent>
#include <QSplitter>
#include <QTableView>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientCardTabs.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "GridColumns.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "ClientCardHost.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace CC = ClientContacts;

namespace {

// Serves twice: for the captions in the constructor and, in arrangeColumns, as the list of columns
// that stay visible.
const TGridColumns kContactsColumns = {
    {"f_FullName", "Полное имя"},         {"f_PostName", "Должность"}, {"f_EMail", "E-Mail"},
    {"f_WorkPhone", "Рабочий телефон"},   {"f_ICQ", "ICQ"},             {"f_Family_inic", "Фамилия и инициалы"},
};

// Explanatory text for the read-only row contactInfo1; it is not part of a contact.
const QString kSample = QStringLiteral(
    "Фамилия и должность в родительном падеже используются в некоторых документах (акт, договор). Образец: "
    "\"...в лице генерального директора Петрова А.И....\"");

}  // namespace

// The page parents this widget and the splitter holds the list and the rows. The edit grid must
// exist before buildRows, and the signals are connected only once the rows are there.
TClientContactsTab::TClientContactsTab(TclientEditorForm* card, TSession& session) : QWidget(card->Page(ClientCardTabs::kContacts)), m_card(card), m_session(session) {
  setObjectName(QStringLiteral("contactTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  contactToolbar = new TToolBar(this);
  contactToolbar->setObjectName(QStringLiteral("contactToolbar"));
  contactAddButton = AddToolButton(contactToolbar, "contactAddButton", QStringLiteral("Добавить "));
  // Same number as in the click connection below: 1 adds a contact, 2 saves the current one.
  contactAddButton->setProperty("Tag", 1);
  contactEditButton = AddToolButton(contactToolbar, "contactEditButton", QStringLiteral("Сохранить изменения"));
  contactEditButton->setProperty("Tag", 2);
  contactLoadButton = AddToolButton(contactToolbar, "contactLoadButton", QStringLiteral("Отменить "));
  contactDeleteButton = AddToolButton(contactToolbar, "contactDeleteButton", QStringLiteral("Удалить "));
  layout->addWidget(contactToolbar);

  auto* split = new QSplitter(Qt::Horizontal, this);
  contactQuery = new TDataSet(&db(), this);
  contactQuery->setObjectName(QStringLiteral("contactQuery"));
  contactGrid = new TGrid(split);
  contactGrid->setObjectName(QStringLiteral("contactGrid"));
  contactGrid->View()->setObjectName(QStringLiteral("contactGridDBTableView1"));
  contactGrid->SetDataSet(contactQuery);
  // Lets Addcontact find a contact again by its id after the query is reopened.
  contactGrid->SetKeyField(QStringLiteral("f_Id"));
  contactGrid->SetFilterRowVisible(true);
  SetGridCaptions(contactGrid, kContactsColumns);
  AddEmptyListLabel(contactGrid);
  contactGrid->LoadColumnWidths(layoutFile());
  contactVerticalGrid = new TPropertyGrid(split);
  contactVerticalGrid->setObjectName(QStringLiteral("contactVerticalGrid"));
  contactVerticalGrid->SetHeaderWidth(180);
  buildRows();
  split->addWidget(contactGrid);
  split->addWidget(contactVerticalGrid);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);
  layout->addWidget(split, 1);
  card->Page(ClientCardTabs::kContacts)->layout()->addWidget(this);

  connect(contactAddButton, &QToolButton::clicked, this, [this] { contactAddButtonClick(1); });
  connect(contactEditButton, &QToolButton::clicked, this, [this] { contactAddButtonClick(2); });
  connect(contactLoadButton, &QToolButton::clicked, this, &TClientContactsTab::contactLoadButtonClick);
  connect(contactDeleteButton, &QToolButton::clicked, this, &TClientContactsTab::contactDeleteButtonClick);
  // Handled besides the row change, so that clicking the row that is already current also fills
  // the edit rows again.
  connect(contactGrid->View(), &QAbstractItemView::clicked, this, [this] { ShowCurrentContact(); });
  connect(contactGrid, &TGrid::CurrentRowChanged, this, [this] {
    if (!m_loading) ShowCurrentContact();
  });
  contactGrid->View()->installEventFilter(this);

  card->Hooks.LoadContacts = [this] { LoadContacts(); };
  // Overwrites the current contact, just like the save button.
  card->Hooks.SaveContact = [this] { Addcontact(true); };
  card->InstallHoverHints();
}

// Stores the column widths when the card goes away. The grid is a child widget and is deleted
// after this body, so it can still be read here.
TClientContactsTab::~TClientContactsTab() {
  // Only a list that was shown can have had its columns resized.
  if (!m_shown) return;
  try {
    contactGrid->SaveColumnWidths(layoutFile());
  } catch (const TFileError&) {
    // A folder we may not write to keeps the widths it had.
  }
}

// Looks for the object name given in the constructor; the result is null without a card or without
// this tab.
TClientContactsTab* TClientContactsTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientContactsTab*>(QStringLiteral("contactTab")) : nullptr;
}

TConnection& TClientContactsTab::db() const { return m_card->Db(); }

QString TClientContactsTab::layoutFile() const { return TGrid::LayoutFile(m_card->ProgramDir, QStringLiteral("contactGrid")); }

// Creates the rows in the order they are displayed. A new field needs its row here and a line in
// both ShowCurrentContact and Rows, otherwise it is not shown or is lost on saving.
void TClientContactsTab::buildRows() {
  TPropertyGrid* g = contactVerticalGrid;
  using K = TEditorKind;
  contactInfoCategory = g->AddCategory(QStringLiteral("contactInfoCategory"), QStringLiteral("Информация о контакте"));
  const auto row = [&](const char* name, const QString& caption, K kind, TPropertyRow* category) {
    return g->AddRow(QString::fromLatin1(name), caption, kind, category);
  };
  TPropertyRow* info = contactInfoCategory;
  contactSecondNameRow = row("contactSecondNameRow", QStringLiteral("Фамилия"), K::Line, info);
  contactFirstnameRow = row("contactFirstnameRow", QStringLiteral("Имя"), K::Line, info);
  contactpatronymicRow = row("contactpatronymicRow", QStringLiteral("Отчество"), K::Line, info);
  contactSexRow = row("contactSexRow", QStringLiteral("Пол"), K::FixedCombo, info);
  contactSexRow->SetItems({QStringLiteral("Мужской"), QStringLiteral("Женский")});
  ContactDataRozdRow = row("ContactDataRozdRow", QStringLiteral("Дата рождения"), K::Date, info);
  contactPostRow = row("contactPostRow", QStringLiteral("Должность"), K::EditCombo, info);
  // The hint holds the number of the reference list as text, and the source function set further
  // down reads it from there. Changing the hint therefore changes the choices offered.
  contactPostRow->Hint = QString::number(CC::kPostList);
  contactEMailRow = row("contactEMailRow", QStringLiteral("E-Mail"), K::Link, info);
  contactEMailRow->LinkPrefix = QStringLiteral("mailto:");
  contactWorkPhoneRow = row("contactWorkPhoneRow", QStringLiteral("Рабочий телефон"), K::Line, info);
  contactMobilePhoneRow = row("contactMobilePhoneRow", QStringLiteral("Мобильный телефон"), K::Line, info);
  contactFaxRow = row("contactFaxRow", QStringLiteral("Факс"), K::Line, info);

  contactOtherCategory = g->AddCategory(QStringLiteral("contactOtherCategory"), QStringLiteral("Прочее"));
  TPropertyRow* other = contactOtherCategory;
  contactSkypeRow = row("contactSkypeRow", QStringLiteral("Skype"), K::Line, other);
  contactICQRow = row("contactICQRow", QStringLiteral("ICQ"), K::Line, other);
  contactOsnRow = row("contactOsnRow", QStringLiteral("Основание"), K::EditCombo, other);
  contactOsnRow->Hint = QString::number(CC::kBasisList);
  contactOsnRodRow = row("contactOsnRodRow", QStringLiteral("Основание в род.п."), K::Line, other);
  contactOtherRow = row("contactOtherRow", QStringLiteral("Прочее"), K::Memo, other);
  contactInfo1 = row("contactInfo1", QStringLiteral("Родительный падеж"), K::Memo, other);
  contactInfo1->SetValue(kSample);
  // Keeps the sample from being edited; clearRows skips it for the same reason, and Rows does not
  // read it.
  contactInfo1->SetReadOnly(true);
  contactFIORodRow = row("contactFIORodRow", QStringLiteral("Фамилия И.О. в род.п."), K::Line, other);
  contactPostRodRow = row("contactPostRodRow", QStringLiteral("Должность в род.п."), K::Line, other);
  contactFRow = row("contactFRow", QStringLiteral("Фамилия и инициалы "), K::Line, other);

  // The drop-downs list the values of their reference list when they open.
  for (TPropertyRow* r : {contactPostRow, contactOsnRow})
    r->SetItemsSource([this, r] { return ClientMainInfo::ListValues(db(), r->Hint); });

  // Edits in these rows raise ContactChanged. A newly added row stays outside this until it is
  // listed here.
  const QVector<TPropertyRow*> watched = {contactSecondNameRow, contactFirstnameRow, contactpatronymicRow,
                                          contactPostRow,       contactWorkPhoneRow, contactMobilePhoneRow,
                                          contactFaxRow,        contactSkypeRow,     contactICQRow,
                                          contactOsnRow};
  // The list is captured by copy, because the local variable is gone when the signal arrives.
  connect(g, &TPropertyGrid::changed, this, [this, watched](TPropertyRow* r) {
    if (!m_loading && watched.contains(r)) m_card->ContactChanged = true;
  });
}

// Empties the value rows. Categories hold no value, and the sample text has to survive.
void TClientContactsTab::clearRows() {
  for (TPropertyRow* r : contactVerticalGrid->Rows())
    if (!r->IsCategory() && r != contactInfo1) r->SetValue(QVariant());
}

// Follows each opening of the query, so that fields outside kContactsColumns do not show.
void TClientContactsTab::arrangeColumns() { ShowOnlyColumns(contactGrid, kContactsColumns); }

// Takes the id from the query's current record and not from the grid, which is why
// ShowCurrentContact moves the query to the selected row. Gives 0 when there is no contact to
// point at.
qint64 TClientContactsTab::currentId() const {
  if (!contactQuery->Active() || contactQuery->IsEmpty()) return 0;
  return contactQuery->Value(QStringLiteral("f_Id")).toLongLong();
}

void TClientContactsTab::LoadContacts() {
  // Help is optional: the host may leave this callback unset.
  if (m_card->Host().ShowQuickHelp) m_card->Host().ShowQuickHelp(CC::kContactsTopic);
  // From here on the list may have had its columns resized, so the destructor will store the
  // widths.
  m_shown = true;
  m_loading = true;
  contactQuery->SQL = CC::ListSql();
  contactQuery->Params = {m_card->Tag};
  contactQuery->Open();
  arrangeColumns();
  // With an empty list nothing fills the rows later, so the previous contact has to be removed
  // here.
  clearRows();
  m_loading = false;
  m_card->ContactChanged = false;
  if (contactGrid->RowCount() > 0) {
    m_loading = true;
    // The grid counts rows in the order of the data, not of the display. If sorting puts the
    // fourth record on top, SourceRow(0) gives 3 and that record becomes current.
    contactGrid->SetCurrentRow(contactGrid->Model()->SourceRow(0));
    m_loading = false;
    ShowCurrentContact();
  }
}

// Fills the rows from the open query without a new read of the database. It does nothing on an
// empty list.
void TClientContactsTab::ShowCurrentContact() {
  if (!contactQuery->Active() || contactQuery->IsEmpty()) return;
  const int row = contactGrid->CurrentRow();
  // Brings the query to the row selected in the grid. A row of -1 means no selection, and outside
  // the browse state the query is not moved; in both cases its present record is shown.
  if (row >= 0 && contactQuery->State() == TDataSetState::Browse) contactQuery->MoveTo(row);
  const CC::TContact c = CC::FromRow(*contactQuery);
  m_loading = true;
  contactSecondNameRow->SetValue(c.SecondName);
  contactFirstnameRow->SetValue(c.FirstName);
  contactpatronymicRow->SetValue(c.Patronymic);
  contactSexRow->SetValue(c.Sex);
  contactPostRow->SetValue(c.Post);
  contactEMailRow->SetValue(c.EMail);
  contactWorkPhoneRow->SetValue(c.WorkPhone);
  contactMobilePhoneRow->SetValue(c.MobilePhone);
  contactFaxRow->SetValue(c.Fax);
  contactFIORodRow->SetValue(c.FIORod);
  contactPostRodRow->SetValue(c.PostRod);
  contactOsnRow->SetValue(c.Osnovanie);
  contactOsnRodRow->SetValue(c.OsnovanieRod);
  contactICQRow->SetValue(c.ICQ);
  contactSkypeRow->SetValue(c.Skype);
  contactOtherRow->SetValue(c.Other);
  // An invalid date is passed as an empty value, so the row stays blank.
  ContactDataRozdRow->SetValue(c.DataRozd.isValid() ? QVariant(c.DataRozd) : QVariant());
  contactFRow->SetValue(c.FamilyInic);
  m_loading = false;
  // Reset at the end, since the rows now equal the record.
  m_card->ContactChanged = false;
}

// The reverse of ShowCurrentContact: collects the rows into a contact without checking them.
CC::TContact TClientContactsTab::Rows() const {
  CC::TContact c;
  c.SecondName = contactSecondNameRow->Text();
  c.FirstName = contactFirstnameRow->Text();
  c.Patronymic = contactpatronymicRow->Text();
  c.Sex = contactSexRow->Text();
  // A blank row gives an invalid date, the same form in which a missing birth date is recognised
  // when showing.
  c.DataRozd = ContactDataRozdRow->Value().toDate();
  c.Post = contactPostRow->Text();
  c.EMail = contactEMailRow->Text();
  c.WorkPhone = contactWorkPhoneRow->Text();
  c.MobilePhone = contactMobilePhoneRow->Text();
  c.Fax = contactFaxRow->Text();
  c.FIORod = contactFIORodRow->Text();
  c.PostRod = contactPostRodRow->Text();
  c.Osnovanie = contactOsnRow->Text();
  c.OsnovanieRod = contactOsnRodRow->Text();
  c.ICQ = contactICQRow->Text();
  c.Skype = contactSkypeRow->Text();
  c.Other = contactOtherRow->Text();
  c.FamilyInic = contactFRow->Text();
  return c;
}

// With editCurrent the rows overwrite the current contact; without it they are stored as a new
// one. True is returned only after a successful write, which lets the caller decide whether to go
// on.
bool TClientContactsTab::Addcontact(bool editCurrent) {
  // Takes over text still in an open editor; Rows would miss it otherwise.
  contactVerticalGrid->CommitEdit();
  m_card->setFocus();
  const TSession& session = m_session;
  if (!CC::MayChange(db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  // Read once before any write, so that the second attempt below stores exactly the same values.
  const CC::TContact rows = Rows();
  // 0 stands for no existing contact: either a new one is wanted or the list is empty.
  qint64 id = editCurrent ? currentId() : 0;
  CC::TSaveResult result = CC::Save(db(), session, m_card->Tag, id, rows, editCurrent);
  if (result == CC::TSaveResult::Missing) {
    // Another workstation deleted the contact meanwhile.
    if (!TUtility::AskYesNo(QStringLiteral("Данная запись не обнаружена в базе. Создать новую запись?"))) return false;
    // The old id no longer leads anywhere. With 0 the second call creates a record instead of
    // looking for the missing one.
    id = 0;
    result = CC::Save(db(), session, m_card->Tag, id, rows, true);
  }
  if (result != CC::TSaveResult::Saved) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  // Reopening moves the current row, and showing that row would overwrite the edit rows. They
  // already hold what was just stored, so only the list is brought up to date.
  m_loading = true;
  contactQuery->Open();
  arrangeColumns();
  contactGrid->LocateKey(QVariant(id));
  m_loading = false;
  m_card->ContactChanged = false;
  afterSave();
  return true;
}

// Runs after a save and after a deletion, since both change the contacts the card sums up.
void TClientContactsTab::afterSave() {
  m_card->StampUpdateDate(Seams::Now());
  m_card->ContactSummary();
}

// Tag 2 saves and ends. Otherwise the rows become a new contact, and the question decides what
// happens to the current one first: a positive answer saves it and adds only if that worked, a
// negative one adds without touching it, and 0 does nothing. After changing a phone and answering
// yes, both the old and the new contact carry the new phone.
void TClientContactsTab::contactAddButtonClick(int tag) {
  try {
    if (tag == 2) {
      Addcontact(true);
      return;
    }
    const int answer = TUtility::AskYesNoCancel(QStringLiteral("Сохранить изменения?"));
    if (answer > 0) {
      if (Addcontact(true)) Addcontact(false);
    } else if (answer < 0) {
      Addcontact(false);
    }
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TClientContactsTab::contactLoadButtonClick() {
  m_card->setFocus();
  // Closes the editor before the rows are refilled, so its text cannot land in them afterwards.
  contactVerticalGrid->CommitEdit();
  ShowCurrentContact();
}

// Used by the button and by the Delete key. Guests are turned away silently, and the rights are
// checked before the question, so nobody confirms a deletion that would then be refused.
void TClientContactsTab::contactDeleteButtonClick() {
  const TSession& session = m_session;
  if (session.IsGuest()) return;
  if (!contactQuery->Active() || contactQuery->IsEmpty()) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!CC::MayChange(db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    CC::Delete(db(), session, m_card->Tag, currentId());
    // Reloading comes before afterSave, so the list no longer contains the contact when the card
    // renews its summary.
    LoadContacts();
    afterSave();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

bool TClientContactsTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == contactGrid->View() && event->type() == QEvent::KeyRelease) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // The key bypasses the button, so the tool bar is asked as well: when it is disabled, Delete
    // must not work either. The event is then passed on and not consumed.
    if (key == Qt::Key_Delete && contactToolbar->isEnabled()) contactDeleteButtonClick();
  }
  return QWidget::eventFilter(watched, event);
}
