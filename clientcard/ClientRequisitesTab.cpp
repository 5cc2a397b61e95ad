/*
 * Fills one page of the client card with two sub-pages, requisites and bank accounts, and reaches
 * the card through the functions it puts in the card's Hooks. Stored values go into property grid
 * rows, edits there raise CodesChanged or BankChanged on the card, and a save reads the rows back,
 * writes them and loads them again. Both halves work on the client whose number is in the card's
 * Tag, where 0 means not stored yet. For accounts, m_shown keeps the one last put into the rows,
 * and m_showing silences the list's row signal while the query is reopened.
 */
#include "ClientRequisitesTab.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientCardHost.h"
#include "ClientCardTabs.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "Guarded.h"
#include "OtherParams.h"
#include "Seams.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace CRq = ClientRequisites;

namespace {

// Shown both for a card that has no number yet and for a client no longer found in the database.
const QString kSaveClientFirst = QStringLiteral("Сначала необходимо сохранить сведения о клиенте");
// Heights of the upper splitter pane for the two pages; pcReqvChange gives the remaining height to
// the account list.
constexpr int kUpperBank = 220, kUpperRequisites = 330;

// Describes one column the account list may show. The field name is matched without regard to
// case.
struct TBankColumn {
  const char* Field;
  const char* Caption;  // hidden when null
};
// Works as a white list: reopenBanks hides query fields that are not named here. f_Id is not
// named, so it stays out of sight while still serving as the key of the list.
const TBankColumn kBankColumns[] = {
    {"f_Name", "Название банка"}, {"f_CityName", "Город"},        {"f_Branch", "Филиал"},
    {"f_BIK", "БИК"},             {"f_Account", "Расчетный счет"}, {"f_KorAccount", "Кор. счет"},
    {"f_UseForDoc", "По умолчанию"},
};

}  // namespace

// The card owns this object as a child, so the hooks and connections that capture it rely on the
// card's lifetime. The tab widget and the splitter have to exist before buildRequisites and
// buildBanks run, because both hang their pages on them.
TClientRequisites::TClientRequisites(TclientEditorForm* card, TSession& session) : QObject(card), m_card(card), m_session(session) {
  setObjectName(QStringLiteral("requisites"));
  QWidget* body = card->Page(ClientCardTabs::kBanks);
  RzToolbar6 = new TToolBar(body);
  RzToolbar6->setObjectName(QStringLiteral("RzToolbar6"));
  btnSaveCodes = AddToolButton(RzToolbar6, "btnSaveCodes", QStringLiteral("Сохранить изменения"));
  btnResetCodes = AddToolButton(RzToolbar6, "btnResetCodes", QStringLiteral("Отменить "));
  body->layout()->addWidget(RzToolbar6);

  bangToolbar = new TToolBar(body);
  bangToolbar->setObjectName(QStringLiteral("bangToolbar"));
  newBangButton = AddToolButton(bangToolbar, "newBangButton", QStringLiteral("Добавить "));
  // Tag repeats the number that the click connection passes to newBangButtonClick: 1 adds an
  // account, 2 saves the shown one.
  newBangButton->setProperty("Tag", 1);
  editBangButton = AddToolButton(bangToolbar, "editBangButton", QStringLiteral("Сохранить изменения"));
  editBangButton->setProperty("Tag", 2);
  LoadBangButton = AddToolButton(bangToolbar, "LoadBangButton", QStringLiteral("Отменить "));
  deleteBangButton = AddToolButton(bangToolbar, "deleteBangButton", QStringLiteral("Удалить "));
  RzToolButton19 = AddToolButton(bangToolbar, "RzToolButton19", QStringLiteral("Добавить банк по БИК"));
  // The requisites page comes first, so the bank tool bar stays hidden until pcReqvChange finds
  // the bank page current.
  bangToolbar->hide();
  body->layout()->addWidget(bangToolbar);

  RzSizePanel1 = new QSplitter(Qt::Vertical, body);
  RzSizePanel1->setObjectName(QStringLiteral("RzSizePanel1"));
  pcReqv = new QTabWidget(RzSizePanel1);
  pcReqv->setObjectName(QStringLiteral("pcReqv"));
  RzSizePanel1->addWidget(pcReqv);
  buildRequisites();
  buildBanks();
  body->layout()->addWidget(RzSizePanel1);

  connect(btnSaveCodes, &QToolButton::clicked, this, [this] { Guarded([this] { btnSaveCodesClick(); }); });
  connect(btnResetCodes, &QToolButton::clicked, this, [this] { Guarded([this] { btnResetCodesClick(); }); });
  connect(newBangButton, &QToolButton::clicked, this, [this] { Guarded([this] { newBangButtonClick(1); }); });
  connect(editBangButton, &QToolButton::clicked, this, [this] { Guarded([this] { newBangButtonClick(2); }); });
  // Cancelling means showing the selected account again: ShowCurrentBank reads it from the
  // database over the edits and clears BankChanged.
  connect(LoadBangButton, &QToolButton::clicked, this, [this] {
    m_card->setFocus();
    ShowCurrentBank();
  });
  connect(deleteBangButton, &QToolButton::clicked, this, [this] { Guarded([this] { deleteBangButtonClick(); }); });
  connect(RzToolButton19, &QToolButton::clicked, this, [this] { Guarded([this] { RzToolButton19Click(); }); });
  // Connected only after both pages are built. Qt reports a page change as soon as the first tab
  // is added, and at that moment RzPanel2, which pcReqvChange uses, does not exist yet.
  connect(pcReqv, &QTabWidget::currentChanged, this, &TClientRequisites::pcReqvChange);

  card->EditingControls << QStringLiteral("RzToolbar6");
  // Each show of the card starts on the requisites page.
  card->Hooks.FormShow = [this, before = card->Hooks.FormShow] {
    // The handler found in the hook is captured before being replaced and still runs first, so
    // several tabs can share FormShow. Dropping this call would cut off whoever registered
    // earlier.
    if (before) before();
    pcReqv->setCurrentWidget(tReq);
    // Called directly because setCurrentWidget emits nothing when the page is already current, and
    // the tool bars and splitter sizes must be set even then.
    pcReqvChange();
  };
  card->Hooks.LoadRequisites = [this] { LoadRequisites(); };
  card->Hooks.SaveRequisites = [this] { btnSaveCodesClick(); };
  card->Hooks.LoadBanks = [this] { LoadBanks(); };
  // Tag 2 makes the card's own save request store the shown account and not add another one.
  card->Hooks.SaveBank = [this] { newBangButtonClick(2); };
  card->Hooks.Requisites = [this] {
    // Hands the card what the rows hold now, including edits not saved yet. The structure below is
    // filled by position, so the order of the values must follow the members of
    // ClientMainInfo::TRequisites.
    const CRq::TRequisiteValues v = RequisiteValues();
    return std::optional<ClientMainInfo::TRequisites>(ClientMainInfo::TRequisites{
        v.KPP, v.OKPO, v.PFR, v.OKOPF, v.OGNR, v.OKATO, v.FSS, v.OKSF, v.FOSM6, v.OKVED, v.RegOrg, v.IssueDate,
        v.SerialNumber});
  };
  try {
    bangGrid->LoadColumnWidths(layoutFile());
  } catch (const TAppError&) {
    // No stored widths: the defaults stay.
  }
  // The widths the user drags are kept for the next card.
  connect(bangGrid->View()->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    // The header also reports widths changed by code or by layout. A pressed mouse button marks a
    // drag by the user; without this test the other changes would be written to the file as well.
    if (QApplication::mouseButtons() == Qt::NoButton) return;
    try {
      bangGrid->SaveColumnWidths(layoutFile());
    } catch (const TAppError&) {
      // A folder we may not write to keeps the old widths.
    }
  });
}

// There is nothing to free by hand: the widgets and the query have Qt parents that delete them.
TClientRequisites::~TClientRequisites() = default;

// Loading and saving both take the path from here, so they cannot drift apart.
QString TClientRequisites::layoutFile() const {
  return TGrid::LayoutFile(m_card->ProgramDir, QStringLiteral("bangGrid"));
}

// Makes one row for each entry of Fields() and appends it to RequisiteRows in the same order.
// LoadRequisites and RequisiteValues pair the two lists by index, so a row inserted anywhere else
// would shift the values after it into the wrong fields.
void TClientRequisites::buildRequisites() {
  tReq = new QWidget(pcReqv);
  tReq->setObjectName(QStringLiteral("tReq"));
  auto* layout = new QVBoxLayout(tReq);
  layout->setContentsMargins(0, 0, 0, 0);
  cxVerticalGrid2 = new TPropertyGrid(tReq);
  cxVerticalGrid2->setObjectName(QStringLiteral("cxVerticalGrid2"));
  cxVerticalGrid2->SetHeaderWidth(240);
  layout->addWidget(cxVerticalGrid2);
  TPropertyRow* category = cxVerticalGrid2->AddCategory(QStringLiteral("codesCategory"),
                                                        QStringLiteral("Коды и регистрация"));
  for (const CRq::TRequisiteField& f : CRq::Fields()) {
    const QString name = QString::fromLatin1(f.Row);
    // A row is a plain line unless its name asks for more. The two names compared below must match
    // those in Fields(), or the row silently falls back to a line.
    TEditorKind kind = TEditorKind::Line;
    if (name == QLatin1String("issueDateRow")) kind = TEditorKind::Date;
    if (name == QLatin1String("codesNoteRow")) kind = TEditorKind::Memo;
    RequisiteRows << cxVerticalGrid2->AddRow(name, QString::fromUtf8(f.Caption), kind, category);
  }
  // Editing the note does not set CodesChanged; the other rows do.
  connect(cxVerticalGrid2, &TPropertyGrid::changed, this, [this](TPropertyRow* row) {
    if (row->objectName() != QLatin1String("codesNoteRow")) m_card->CodesChanged = true;
  });
  pcReqv->addTab(tReq, QStringLiteral("Реквизиты"));
}

// Builds both halves of the bank page: the edit rows go into a tab of pcReqv, the account list
// into the lower splitter pane. The list is therefore outside the tab and has to be shown and
// hidden separately by pcReqvChange.
void TClientRequisites::buildBanks() {
  tBank = new QWidget(pcReqv);
  tBank->setObjectName(QStringLiteral("tBank"));
  auto* layout = new QVBoxLayout(tBank);
  layout->setContentsMargins(0, 0, 0, 0);
  bangVerticalGrid = new TPropertyGrid(tBank);
  bangVerticalGrid->setObjectName(QStringLiteral("bangVerticalGrid"));
  bangVerticalGrid->SetHeaderWidth(200);
  layout->addWidget(bangVerticalGrid);
  TPropertyGrid* g = bangVerticalGrid;
  TPropertyRow* category = g->AddCategory(QStringLiteral("bangCategory"), QStringLiteral("Банк"));
  const auto row = [&](const char* name, const QString& caption, TEditorKind kind) {
    return g->AddRow(QString::fromLatin1(name), caption, kind, category);
  };
  using K = TEditorKind;
  bangNameRow = row("bangNameRow", QStringLiteral("Название"), K::Line);
  bangCityRow = row("bangCityRow", QStringLiteral("Город"), K::EditCombo);
  bangCityRow->Hint = QString::number(ClientBanks::kCityList);
  TConnection* db = &m_card->Db();
  // The function captures the connection and reads the city list when the row asks for it, so
  // values added later can appear without rebuilding the card.
  bangCityRow->SetItemsSource([db] { return ClientMainInfo::ListValues(*db, QString::number(ClientBanks::kCityList)); });
  bangBranchRow = row("bangBranchRow", QStringLiteral("Филиал"), K::Line);
  bangBIKRow = row("bangBIKRow", QStringLiteral("БИК"), K::Line);
  bangAccountRow = row("bangAccountRow", QStringLiteral("Расчетный счет"), K::Line);
  bangFaceAccountRow = row("bangFaceAccountRow", QStringLiteral("Лицевой счет"), K::Line);
  bangKorAccountRow = row("bangKorAccountRow", QStringLiteral("Кор. счет"), K::Line);
  bangNoteRow = row("bangNoteRow", QStringLiteral("Комментарий"), K::Memo);
  bangUseForDoc = row("bangUseForDoc", QStringLiteral("По умолчанию"), K::FixedCombo);
  bangUseForDoc->SetItems({ClientBanks::kNo, ClientBanks::kYes});
  // Gives the row a definite value before an account is loaded; LoadBanks returns to the same one.
  bangUseForDoc->SetValue(ClientBanks::kNo);
  bangGRKCRow = row("bangGRKCRow", QStringLiteral("ГРКЦ"), K::Line);
  // Hidden from the user, yet ShowCurrentBank fills it and BankRows reads it. That way the stored
  // value travels through a save instead of being replaced by an empty one.
  bangGRKCRow->SetRowVisible(false);
  connect(g, &TPropertyGrid::changed, this, [this](TPropertyRow* r) {
    // The default-account choice is left out, so changing it alone does not set BankChanged.
    if (r != bangUseForDoc) m_card->BankChanged = true;
  });
  pcReqv->addTab(tBank, QStringLiteral("Банк"));

  RzPanel2 = new QWidget(RzSizePanel1);
  RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
  auto* panel = new QVBoxLayout(RzPanel2);
  panel->setContentsMargins(0, 0, 0, 0);
  bangQuery = new TDataSet(db, this);
  bangGrid = new TGrid(RzPanel2);
  bangGrid->setObjectName(QStringLiteral("bangGrid"));
  bangGrid->View()->setObjectName(QStringLiteral("cxGridDBTableView1"));
  bangGrid->SetDataSet(bangQuery);
  bangGrid->SetFilterRowVisible(true);
  // Lets eventFilter see the Delete key while the list has the focus.
  bangGrid->View()->installEventFilter(this);
  panel->addWidget(bangGrid);
  RzSizePanel1->addWidget(RzPanel2);
  RzPanel2->hide();
  connect(bangGrid, &TGrid::CurrentRowChanged, this, [this] {
    // While reopenBanks runs, the current row may move several times. Those moves are ignored, and
    // its callers show the final row themselves.
    if (!m_showing) ShowCurrentBank();
  });
}

// ---------------------------------------------------------------------------
// Requisites

CRq::TRequisiteValues TClientRequisites::RequisiteValues() const {
  // Each table entry holds a pointer to a member, so one loop fills the whole structure. Dates are
  // turned into text by DateText, the counterpart of ReadDate in LoadRequisites.
  CRq::TRequisiteValues v;
  const auto& fields = CRq::Fields();
  for (int i = 0; i < int(fields.size()); ++i) {
    TPropertyRow* row = RequisiteRows[i];
    v.*(fields[i].Field) = row->Kind() == TEditorKind::Date ? OtherParams::DateText(row->Value().toDate())
                                                              : row->Text();
  }
  return v;
}

// There are three outcomes. With Tag 0 nothing is read and the default values in v empty the rows;
// with a stored client its values are shown; when the read finds nothing the rows stay untouched.
void TClientRequisites::LoadRequisites() {
  const auto& fields = CRq::Fields();
  CRq::TRequisiteValues v;
  if (m_card->Tag != 0 && !CRq::Load(m_card->Db(), m_card->Tag, v)) return;  // the rows keep what they showed
  for (int i = 0; i < int(fields.size()); ++i) {
    TPropertyRow* row = RequisiteRows[i];
    const QString text = v.*(fields[i].Field);
    if (row->Kind() == TEditorKind::Date) row->SetValue(OtherParams::ReadDate(text));
    else row->SetValue(text);
  }
}

// Saves in a fixed order: take over the open editor, check that the client exists, check the
// rights, write, then read back. Also serves as the card's SaveRequisites hook, so its messages
// can appear without a click on the button.
void TClientRequisites::btnSaveCodesClick() {
  // Text still being typed lives in the editor; without this step RequisiteValues would read the
  // row's previous value.
  cxVerticalGrid2->CommitEdit();
  m_card->setFocus();
  m_card->CodesChanged = false;
  const TSession& session = m_session;
  // The test for 0 comes first and spares a query for a card that was never stored. ClientExists
  // covers a client deleted while the card was open.
  if (m_card->Tag == 0 || !ClientMainInfo::ClientExists(m_card->Db(), m_card->Tag)) {
    TUtility::Info(kSaveClientFirst);
    return;
  }
  if (!ClientMainInfo::CanEditClient(m_card->Db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  const CRq::TSaveResult result = CRq::Save(m_card->Db(), session, m_card->Tag, RequisiteValues());
  // Save reports refusal and absence on its own, so both are handled again here although they were
  // checked above: the state may have changed in between.
  if (result == CRq::TSaveResult::Refused) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (result == CRq::TSaveResult::Missing) {
    TUtility::Info(kSaveClientFirst);
    return;
  }
  // Reading back makes the rows show what the database now holds.
  LoadRequisites();
  // The host may leave this callback empty, and then no list is refreshed.
  if (const auto& reload = m_card->Host().ReloadClientListCurrentMode) {
    try {
      reload();
    } catch (const std::exception& e) {
      // Saved already: the list shows the change the next time it is read.
      Log::Write(QStringLiteral("Список клиентов не обновлен после сохранения"), e.what());
    }
  }
}

// Lets the card repeat its page change instead of loading the rows directly. CodesChanged is
// cleared last, so nothing raised during that step stays behind.
void TClientRequisites::btnResetCodesClick() {
  m_card->setFocus();
  m_card->pageControlChange();
  m_card->CodesChanged = false;
}

// Switches everything that depends on the current page: the list, the two tool bars and the pane
// heights. Runs on a tab change and on each show of the card.
void TClientRequisites::pcReqvChange() {
  const bool bank = pcReqv->currentWidget() == tBank;
  RzPanel2->setVisible(bank);
  RzToolbar6->setVisible(!bank);
  bangToolbar->setVisible(bank);
  const int upper = bank ? kUpperBank : kUpperRequisites;
  // With a splitter 600 high the bank page asks for 220 and 380, the requisites page for 330 and
  // 270. When it is lower than the upper pane, say 200 for banks, the difference of -20 becomes 0.
  RzSizePanel1->setSizes({upper, qMax(0, RzSizePanel1->height() - upper)});
}

// ---------------------------------------------------------------------------
// Bank accounts

void TClientRequisites::reopenBanks(qint64 current) {
  // Held until the row is chosen, so that the list's signal does not load accounts halfway
  // through.
  m_showing = true;
  bangQuery->SQL = ClientBanks::ListSql();
  bangQuery->Params = {m_card->Tag};
  bangQuery->Open();
  for (const TBankColumn& c : kBankColumns) bangGrid->SetCaption(QString::fromLatin1(c.Field), QString::fromUtf8(c.Caption));
  // Runs after Open because the field list comes from the opened query. A field stays visible if
  // its name equals one in kBankColumns, ignoring case: F_BIK would match f_BIK, while f_Id
  // matches none.
  for (int i = 0; i < bangQuery->FieldCount(); ++i) {
    const QString field = bangQuery->Field(i).Name;
    bool shown = false;
    for (const TBankColumn& c : kBankColumns) shown = shown || field.compare(QLatin1String(c.Field), Qt::CaseInsensitive) == 0;
    bangGrid->SetColumnVisible(field, shown);
  }
  bangGrid->SetKeyField(QStringLiteral("f_Id"));
  // Returns to the wanted account or falls back to the first row. With 17 the list stays on 17 if
  // it is found; with 0, or after a failed search, row 0 is taken; an empty list gets no current
  // row.
  if (!(current != 0 && bangGrid->LocateKey(current)) && bangGrid->RowCount() > 0) bangGrid->SetCurrentRow(0);
  m_showing = false;
}

// Empties the rows before showing an account, because ShowCurrentBank leaves them alone when the
// list is empty. Without that, the account of an earlier list would remain on screen.
void TClientRequisites::LoadBanks() {
  reopenBanks(0);
  for (TPropertyRow* r : {bangNameRow, bangCityRow, bangBranchRow, bangGRKCRow, bangFaceAccountRow, bangBIKRow,
                          bangAccountRow, bangKorAccountRow, bangNoteRow})
    r->SetValue(QString());
  bangUseForDoc->SetValue(ClientBanks::kNo);
  // Forgets the earlier account too, since BankRows takes its id from here.
  m_shown = ClientBanks::TBank();
  ShowCurrentBank();
}

// Uses the list only for the key and reads the account itself from the database, so the rows get
// fields that the list does not show. If the key is no longer among the client's accounts, the
// rows and m_shown keep what they had.
void TClientRequisites::ShowCurrentBank() {
  if (!bangQuery->Active() || bangQuery->IsEmpty()) return;
  const qint64 key = bangGrid->CurrentKey().toLongLong();
  for (const ClientBanks::TBank& b : ClientBanks::Load(m_card->Db(), m_card->Tag)) {
    if (b.Id != key) continue;
    // This copy is what newBangButtonClick later hands to Save beside the edited values.
    m_shown = b;
    bangNameRow->SetValue(b.Name);
    bangCityRow->SetValue(b.City);
    bangBranchRow->SetValue(b.Branch);
    bangBIKRow->SetValue(b.BIK);
    bangAccountRow->SetValue(b.Account);
    bangKorAccountRow->SetValue(b.KorAccount);
    bangNoteRow->SetValue(b.Note);
    bangFaceAccountRow->SetValue(b.FaceAccount);
    bangGRKCRow->SetValue(b.GRKC);
    bangUseForDoc->SetValue(b.UseForDoc);
    break;
  }
  // Cleared after the rows are filled, so that filling them cannot count as an edit.
  m_card->BankChanged = false;
}

// Mirrors ShowCurrentBank field by field; a row added there must be read here too, or its value is
// lost on saving. The id has no row and comes from m_shown.
ClientBanks::TBank TClientRequisites::BankRows() const {
  ClientBanks::TBank b;
  b.Id = m_shown.Id;
  b.Name = bangNameRow->Text();
  b.City = bangCityRow->Text();
  b.Branch = bangBranchRow->Text();
  b.GRKC = bangGRKCRow->Text();
  b.BIK = bangBIKRow->Text();
  b.Account = bangAccountRow->Text();
  b.KorAccount = bangKorAccountRow->Text();
  b.FaceAccount = bangFaceAccountRow->Text();
  b.Note = bangNoteRow->Text();
  b.UseForDoc = bangUseForDoc->Text();
  return b;
}

// Tag 1 adds a new account without storing the edited rows; other values save the rows. Either way
// the list is reopened on the resulting id and the account is read back.
void TClientRequisites::newBangButtonClick(int tag) {
  bangVerticalGrid->CommitEdit();
  m_card->setFocus();
  m_card->BankChanged = false;
  const TSession& session = m_session;
  // Accounts belong to a stored client: a card not saved yet has no number.
  if (m_card->Tag == 0 || !ClientMainInfo::ClientExists(m_card->Db(), m_card->Tag)) {
    TUtility::Info(kSaveClientFirst);
    return;
  }
  // Guests are refused before the rights of the client are looked up.
  if (session.IsGuest() || !ClientMainInfo::CanEditClient(m_card->Db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  qint64 id = 0;
  if (tag == 1) {
    id = ClientBanks::Add(m_card->Db(), m_card->Tag);
    m_card->StampUpdateDate(Seams::Now());
  } else {
    ClientBanks::TBank now = BankRows();
    if (now.Name.isEmpty()) bangNameRow->SetValue(ClientBanks::kNewBank);
    // With an empty list there is no account to overwrite, whatever id m_shown still holds, so 0
    // is passed.
    if (bangQuery->IsEmpty()) now.Id = 0;
    // Save is not a member: the compiler finds it in ClientBanks through the type of its TBank
    // arguments. It gets both the new values and those shown before, and an id of 0 in return
    // means refusal.
    id = Save(m_card->Db(), session, m_card->Tag, now, m_shown);
    if (id == 0) {
      TUtility::Warning(kNoRightsText);
      return;
    }
  }
  reopenBanks(id);
  // Needed because the row signal was silenced during the reopening.
  ShowCurrentBank();
}

// Serves both the button and the Delete key. A guest gets no message at all, and the rights are
// checked after the question, just before the deletion.
void TClientRequisites::deleteBangButtonClick() {
  const TSession& session = m_session;
  if (session.IsGuest()) return;
  if (!bangQuery->Active() || bangQuery->IsEmpty()) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  if (!ClientMainInfo::CanEditClient(m_card->Db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  ClientBanks::Delete(m_card->Db(), session, m_card->Tag, bangGrid->CurrentKey().toLongLong());
  // The deleted account cannot be located again, so the list starts over from its first row.
  LoadBanks();
}

// The INN in the main rows is a precondition only; the lookup itself receives the client number.
// The accounts are loaded again afterwards even if no lookup is set, since a found bank is stored
// outside this class.
void TClientRequisites::RzToolButton19Click() {
  if (m_card->MainINNRow->Text().isEmpty()) {
    TUtility::Info(QStringLiteral("Не указан ИНН!"));
    return;
  }
  if (BankLookup) BankLookup(m_card->Tag);
  LoadBanks();
}

// Turns the release of Delete in the account list into the same call as the button and consumes
// the event. The filter sits on the list view alone, so Delete in the edit rows keeps its usual
// meaning.
bool TClientRequisites::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bangGrid->View() && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    Guarded([this] { deleteBangButtonClick(); });
    return true;
  }
  return QObject::eventFilter(watched, event);
}
