/*
 * Runs the client card: a toolbar, a set of tabs and a contact summary around one client, whose
 * number is Tag (0 for a new one). OpenClient first lets pageControlChanging ask about unsaved
 * edits, then sets Tag and has pageControlChange load the visible tab, either by a method here or
 * through a function in Hooks. Edits set a changed flag per tab; the flags count only for
 * m_shownPage, the tab loaded last, and are cleared by each load. Saving the main data goes
 * through SaveInfo, which checks rights and existence, and then saveMain, which writes.
 */
#include "TclientEditorForm.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientAccess.h"
#include "ClientAddressesTab.h"
#include "ClientCardExcel.h"
#include "ClientCardHost.h"
#include "ClientCardTabs.h"
#include "ClientOtherParamsTab.h"
#include "ClientRequisitesTab.h"
#include "ClientRegistry.h"
#include "Collections.h"
#include "Errors.h"
#include "THoverHelp.h"
#include "ProgramFolder.h"
#include "ApplyRights.h"
#include "Seams.h"
#include "TConnection.h"
#include "TLoadAdressToIndex.h"
#include "TLoadBankBIK.h"
#include "TLoadClientINN.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TSideTabWidget.h"
#include "TClientAccessTab.h"
#include "TClientContactsTab.h"
#include "TClientFilesTab.h"
#include "TClientNoteTab.h"
#include "TClientRelationsTab.h"
#include "TClientRemindersTab.h"
#include "TClientSalesTab.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmTabSettings.h"

namespace CMI = ClientMainInfo;

namespace {

// Calls f only when it is set, so an unassigned hook or host callback does nothing instead of
// throwing std::bad_function_call.
template <typename... Args, typename F>
void call(const F& f, Args&&... args) {
  if (f) f(std::forward<Args>(args)...);
}

const QString kLeaveQuestion = QStringLiteral("Сохранить изменения?");
const QString kRemindersCaption = QStringLiteral("Напоминания");

}  // namespace

TclientEditorForm::TclientEditorForm(TConnection* connection, TSession& session, QWidget* parent)
    : QWidget(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("clientEditorForm"));
  // A DefaultProgramDir that is set wins over the program's default folder. The result is where
  // the tab settings file is read and written.
  ProgramDir = DefaultProgramDir.isEmpty() ? ProgramFolder::DefaultDir() : DefaultProgramDir;
  // Object names that SetEditable looks up among the card's children. They must match
  // setObjectName to the letter: a name that fits no widget is skipped without notice.
  EditingControls = {QStringLiteral("userList"),      QStringLiteral("allowEditList"),  QStringLiteral("namesList"),
                     QStringLiteral("saveInfoButton"), QStringLiteral("saveAddressBtn"), QStringLiteral("contactToolbar"),
                     QStringLiteral("infoToolbar"),   QStringLiteral("bangToolbar"),    QStringLiteral("relPlanCheck"),
                     QStringLiteral("RzToolbar1"),    QStringLiteral("fileAddButton"),  QStringLiteral("RzToolButton16"),
                     QStringLiteral("fileDeleteButton"), QStringLiteral("DocCreate"),   QStringLiteral("DocEdit"),
                     QStringLiteral("DocDelete"),     QStringLiteral("RzToolbar3"),     QStringLiteral("RzToolbar5")};
  // Row names that SetComboStyle looks up in the same way. The last two rows are not built by
  // buildInfoPage.
  ReferenceComboRows = {QStringLiteral("typeRow"), QStringLiteral("activityRow"), QStringLiteral("numEmployeeRow"),
                        QStringLiteral("howKnowRow"), QStringLiteral("contactPostRow"), QStringLiteral("bangCityRow")};

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  // The toolbar has to come before the pages: buildInfoPage connects the button in the taxpayer
  // number row to RzToolButton18, which must exist by then.
  buildToolbar();
  layout->addWidget(RzToolbar7);
  buildPages();
  layout->addWidget(pageControl, 1);

  plLoadLabel = new QLabel(QStringLiteral("Загрузка данных по клиенту..."), this);
  plLoadLabel->setObjectName(QStringLiteral("plLoadLabel"));
  static_cast<QLabel*>(plLoadLabel)->setAlignment(Qt::AlignCenter);
  plLoadLabel->hide();
  layout->addWidget(plLoadLabel);

  buildSummary();
  layout->addWidget(butPan);

  Label2 = new QLabel(QStringLiteral("Для поиска по части текста в фильтре по столбцам, сначала введите знак процента %, "
                                     "далее без пробела укажите необходимый фрагмент для поиска."),
                      this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->setWordWrap(true);
  Label2->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
  layout->addWidget(Label2);

  // The tabs built on the card's hooks.
  new TClientOtherParams(this, m_session);
  auto* requisites = new TClientRequisites(this, m_session);
  auto* addresses = new TClientAddressesTab(this, m_session);
  // The taxpayer number is read from its row at the moment of the call, so the lookup gets what
  // the row holds then, saved or not.
  requisites->BankLookup = [this](qint64 client) {
    m_lookups.Bank().AddClientBank(MainINNRow->Text(), client, m_connection);
  };
  addresses->IndexLookup = [this](const QString& index, ClientAddresses::TAddress& found) {
    return m_lookups.Address().Ask(index, found);
  };

  // InstallHoverHints works through m_hover, so the object has to be made before that call.
  m_hover = new THoverHelp(this);
  // Host() is asked when a hint is shown, not now: CreateInTab, for one, sets the host only after
  // this constructor has finished.
  m_hover->ShowTopic = [this](int topic, bool) { call(Host().ShowQuickHelp, topic); };
  InstallHoverHints();
  new TClientContactsTab(this, m_session);
  new TClientRelationsTab(this, m_session);
  new TClientSalesTab(this, m_session);
  Hooks.ExportCard = [this] { ClientCardExcel::Export(this, Tag); };
  new TClientRemindersTab(this, m_session);
  new TClientFilesTab(this, m_session);
  new TClientNoteTab(this, m_session);
  new TClientAccessTab(this, m_session);

  // The company lookup by taxpayer number into this client; the client is
  // opened again afterwards, so that every tab shows what was loaded.
  Hooks.LoadByInn = [this] {
    // A new client has no record yet to load into, and a card that may not be edited must not be
    // changed by a lookup either.
    if (Tag == 0 || !m_editable) return;
    m_lookups.Company().LoadClient(MainINNRow->Text(), Tag, m_connection);
    OpenClient(Tag);
  };
}

TclientEditorForm::~TclientEditorForm() {
}

// The pointer is not tested: the connection must not be null and must outlive the card.
TConnection& TclientEditorForm::db() const { return *m_connection; }

void TclientEditorForm::buildToolbar() {
  RzToolbar7 = new TToolBar(this);
  RzToolbar7->setObjectName(QStringLiteral("RzToolbar7"));
  saveInfoButton = AddToolButton(RzToolbar7, "saveInfoButton", QStringLiteral("Сохранить изменения"));
  btnClientPrint = AddToolButton(RzToolbar7, "btnClientPrint", QStringLiteral("Карточка клиента (Excel)"));
  RzToolButton20 = AddToolButton(RzToolbar7, "RzToolButton20", QStringLiteral("Печать"));
  cxButton1 = AddToolButton(RzToolbar7, "cxButton1", QStringLiteral("Настройка вкладок"));
  BtnClose = AddToolButton(RzToolbar7, "BtnClose", QStringLiteral("Закрыть"));
  RzToolbar7->addSeparator();
  RzToolButton15 = AddToolButton(RzToolbar7, "RzToolButton15", QStringLiteral("Новый клиент"));
  RzToolButton18 = AddToolButton(RzToolbar7, "RzToolButton18", QStringLiteral("Загрузить по ИНН"));
  connect(saveInfoButton, &QToolButton::clicked, this, &TclientEditorForm::saveInfoButtonClick);
  // The hook is looked up at each click, so it may be assigned after the toolbar is built, as the
  // constructor does with ExportCard. The print and taxpayer number buttons work the same way.
  connect(btnClientPrint, &QToolButton::clicked, this, [this] { call(Hooks.ExportCard); });
  connect(RzToolButton20, &QToolButton::clicked, this, [this] { call(Hooks.PrintCard); });
  connect(cxButton1, &QToolButton::clicked, this, &TclientEditorForm::cxButton1Click);
  connect(BtnClose, &QToolButton::clicked, this, &TclientEditorForm::BtnCloseClick);
  connect(RzToolButton15, &QToolButton::clicked, this, &TclientEditorForm::RzToolButton15Click);
  connect(RzToolButton18, &QToolButton::clicked, this, [this] { call(Hooks.LoadByInn); });
}

// Builds one tab: an outer page with an optional row of help buttons and, below it, a body for the
// contents. The index addresses the tab description, m_pages, m_pageBodies and the position in
// pageControl alike, so pages must be added in ascending order without gaps. The outer page is
// returned, whereas Page() gives out the body.
QWidget* TclientEditorForm::addPage(int index) {
  const ClientCardTabs::TTabInfo& tab = ClientCardTabs::Tabs()[index];
  auto* page = new QWidget(pageControl);
  page->setObjectName(QString::fromLatin1(tab.Name));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(2, 2, 2, 2);
  // Help buttons of the tab, at its top right.
  if (!tab.HelpKeys.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const QString& key : tab.HelpKeys) {
      auto* help = new QToolButton(page);
      help->setObjectName(QStringLiteral("helpButton") + key);
      help->setText(QStringLiteral("?"));
      help->setProperty("Hint", key);
      help->setToolTip(QStringLiteral("Справка"));
      // The key is captured by value, so each button keeps its own one after the loop has moved
      // on.
      connect(help, &QToolButton::clicked, this, [this, key] { call(Host().ShowButtonHelp, key); });
      row->addWidget(help);
    }
    layout->addLayout(row);
  }
  auto* body = new QWidget(page);
  body->setObjectName(QString::fromLatin1(tab.Name) + QStringLiteral("Body"));
  auto* bodyLayout = new QVBoxLayout(body);
  bodyLayout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(body, 1);
  pageControl->addTab(page, QString::fromUtf8(tab.Caption));
  m_pages[index] = page;
  m_pageBodies[index] = body;
  return page;
}

void TclientEditorForm::buildPages() {
  pageControl = new TSideTabWidget(this);
  pageControl->setObjectName(QStringLiteral("pageControl"));
  // Adding the pages from 0 upwards makes every tab position equal to its ClientCardTabs constant,
  // which calls such as setTabVisible rely on.
  for (int i = 0; i < ClientCardTabs::kPageCount; ++i) addPage(i);
  InfoTabSheet = m_pages[ClientCardTabs::kInfo];
  adressesTabSheet = m_pages[ClientCardTabs::kAddresses];
  contactTabSheet = m_pages[ClientCardTabs::kContacts];
  relationTabSheet = m_pages[ClientCardTabs::kRelations];
  SalesTabSheet = m_pages[ClientCardTabs::kSales];
  bangTabSheet = m_pages[ClientCardTabs::kBanks];
  ReminderTabSheet = m_pages[ClientCardTabs::kReminders];
  filesTabSheet = m_pages[ClientCardTabs::kFiles];
  noteTabSheet = m_pages[ClientCardTabs::kNote];
  OtherTabSheet = m_pages[ClientCardTabs::kOther];
  usersTabSheet = m_pages[ClientCardTabs::kAccess];
  // This tab stays hidden; the other parameters are loaded together with the main information in
  // pageControlChange.
  pageControl->setTabVisible(ClientCardTabs::kOther, false);

  buildInfoPage();

  noteMemo = new QPlainTextEdit(m_pageBodies[ClientCardTabs::kNote]);
  noteMemo->setObjectName(QStringLiteral("noteMemo"));
  m_pageBodies[ClientCardTabs::kNote]->layout()->addWidget(noteMemo);
  // textChanged is also emitted when LoadNote fills the memo, so m_loadingNote keeps a load from
  // counting as an edit.
  connect(noteMemo, &QPlainTextEdit::textChanged, this, [this] {
    if (!m_loadingNote) NoteChanged = true;
  });

  // Connected last on purpose: QTabWidget already emits currentChanged when the first tab is
  // added, and a load at that moment would meet rows and a memo that do not exist yet.
  connect(pageControl, &QTabWidget::currentChanged, this, &TclientEditorForm::onCurrentChanged);
}

void TclientEditorForm::buildInfoPage() {
  QWidget* body = m_pageBodies[ClientCardTabs::kInfo];
  infoToolbar = new TToolBar(body);
  infoToolbar->setObjectName(QStringLiteral("infoToolbar"));
  resetInfoButton = AddToolButton(infoToolbar, "resetInfoButton", QStringLiteral("Отменить "));
  connect(resetInfoButton, &QToolButton::clicked, this, &TclientEditorForm::resetInfoButtonClick);
  body->layout()->addWidget(infoToolbar);

  infoVerticalGrid = new TPropertyGrid(body);
  infoVerticalGrid->setObjectName(QStringLiteral("infoVerticalGrid"));
  infoVerticalGrid->SetHeaderWidth(304);
  body->layout()->addWidget(infoVerticalGrid);
  TPropertyGrid* g = infoVerticalGrid;
  using K = TEditorKind;
  mainCategory = g->AddCategory(QStringLiteral("mainCategory"), QStringLiteral("Основные"));
  // Adds a row to the main category. The name given here is the one by which ReferenceComboRows
  // refers to the row.
  const auto row = [&](const char* name, const QString& caption, K kind) {
    return g->AddRow(QString::fromLatin1(name), caption, kind, mainCategory);
  };
  nameRow = row("nameRow", QStringLiteral("Полное наименование (ФИО)"), K::Memo);
  nameRow->SetMemoHeight(33);
  shortNameRow = row("shortNameRow", QStringLiteral("Краткое наименование (фамилия инициалы)"), K::Line);
  clientFilialRow = row("clientFilialRow", QStringLiteral("Название филиала"), K::Line);
  // The row is hidden but still filled by fillRows and read by MainInfo, so a stored branch name
  // survives a save of the card.
  clientFilialRow->SetRowVisible(false);
  NameUseForDocRow = row("NameUseForDocRow", QStringLiteral("Использовать в документах"), K::FixedCombo);
  NameUseForDocRow->SetItems({CMI::kFullNameChoice, CMI::kShortNameChoice});
  MainINNRow = row("MainINNRow", QStringLiteral("ИНН"), K::Line);
  QToolButton* innButton = MainINNRow->AddButton(QStringLiteral("Загрузить по ИНН"));
  innButton->setObjectName(QStringLiteral("MainINNRowButton"));
  // Passes the click on to the toolbar button. QAbstractButton::click does nothing on a disabled
  // button, so this one is blocked whenever the toolbar button is.
  connect(innButton, &QToolButton::clicked, RzToolButton18, &QToolButton::click);
  clientPhoneRow = row("clientPhoneRow", QStringLiteral("Телефон"), K::Link);
  clientPhoneRow->LinkPrefix = QStringLiteral("tel:");
  clientFaxRow = row("clientFaxRow", QStringLiteral("Факс"), K::Line);
  webRow = row("webRow", QStringLiteral("Web адрес"), K::Link);
  webRow->LinkPrefix = QStringLiteral("https://");
  EMailRow = row("EMailRow", QStringLiteral("E-Mail"), K::Link);
  EMailRow->LinkPrefix = QStringLiteral("mailto:");
  createDateRow = row("createDateRow", QStringLiteral("Дата создания"), K::Date);
  typeRow = row("typeRow", QStringLiteral("Тип"), K::EditCombo);
  // Hint carries the number of the reference list as text; the items source below hands it to
  // ListValues.
  typeRow->Hint = QString::number(CMI::kTypeList);
  activityRow = row("activityRow", QStringLiteral("Вид деятельности"), K::EditCombo);
  activityRow->Hint = QString::number(CMI::kActivityList);
  numEmployeeRow = row("numEmployeeRow", QStringLiteral("Количество сотрудников"), K::EditCombo);
  numEmployeeRow->Hint = QString::number(CMI::kNumEmployeeList);
  howKnowRow = row("howKnowRow", QStringLiteral("Откуда узнали"), K::EditCombo);
  howKnowRow->Hint = QString::number(CMI::kHowKnowList);
  // Each source captures its own row pointer by value and reads Hint only when it is called, so
  // the four rows share one lambda but ask for different lists.
  for (TPropertyRow* r : {typeRow, activityRow, numEmployeeRow, howKnowRow})
    r->SetItemsSource([this, r] { return CMI::ListValues(db(), r->Hint); });
  dopInfoRow = row("dopInfoRow", QStringLiteral("Дополнительная информация"), K::Memo);
  VladelecRow = row("VladelecRow", QStringLiteral("Создан пользователем"), K::FixedCombo);
  VladelecRow->SetItemsSource([this] { return CMI::UserLogins(db()); });
  // Setting the row from code may raise this signal too. That is why fillRows and SetNewClientRows
  // clear the flag after they set the owner.
  connect(VladelecRow, &TPropertyRow::valueChanged, this, [this] { m_vladelecEdited = true; });
  InstagramRow = row("InstagramRow", QStringLiteral("Instagram"), K::Link);
  VKontakteRow = row("VKontakteRow", QStringLiteral("VKontakte"), K::Link);
  FacebookRow = row("FacebookRow", QStringLiteral("Facebook"), K::Link);
  odnoklassnikiRow = row("odnoklassnikiRow", QStringLiteral("Одноклассники"), K::Link);
  for (TPropertyRow* r : {InstagramRow, VKontakteRow, FacebookRow, odnoklassnikiRow})
    r->LinkPrefix = QStringLiteral("https://");
  otherCategory = g->AddCategory(QStringLiteral("otherCategory"), QStringLiteral("Дополнительные параметры"));

  connect(g, &TPropertyGrid::changed, this, &TclientEditorForm::onRowChanged);
  // Keeps the short name in step with the full name until the short one has a text of its own.
  connect(nameRow, &TPropertyRow::valueChanged, this, &TclientEditorForm::nameRowEditPropertiesEditValueChanged);
}

void TclientEditorForm::buildSummary() {
  butPan = new QWidget(this);
  butPan->setObjectName(QStringLiteral("butPan"));
  auto* l = new QHBoxLayout(butPan);
  l->setContentsMargins(0, 0, 0, 0);
  // The object names count from 1 while the array counts from 0: butPanLabels[0] is
  // "butPanLabel1". ContactSummary fills the labels in this order.
  for (int i = 0; i < int(butPanLabels.size()); ++i) {
    butPanLabels[i] = new QLabel(butPan);
    butPanLabels[i]->setObjectName(QStringLiteral("butPanLabel%1").arg(i + 1));
    l->addWidget(butPanLabels[i]);
  }
  butPan->hide();
}

// Returns the body that a tab's contents go into, or nullptr for an index outside 0 to kPageCount
// - 1, such as -1.
QWidget* TclientEditorForm::Page(int index) const {
  return index >= 0 && index < ClientCardTabs::kPageCount ? m_pageBodies[index] : nullptr;
}

void TclientEditorForm::InstallHoverHints() { m_hover->Install(this, ClientCardTabs::HoverTopics()); }

void TclientEditorForm::runHook(const std::function<void()>& hook) { call(hook); }

void TclientEditorForm::showTopic(int topic) {
  if (Host().ShowQuickHelp) Host().ShowQuickHelp(topic);
}

void TclientEditorForm::onRowChanged(TPropertyRow*) {
  // Every row of "Основные" (the extra parameters too) is an edit the user
  // may lose: each one marks the tab changed.
  InfoChanged = true;
}

// ---------------------------------------------------------------------------
// Opening, showing, tabs

bool TclientEditorForm::OpenClient(int id) {
  // Opens the client in the tab that is current, or starts a new one for id 0. Returns false when
  // the user chose to stay with unsaved edits; Tag and the loaded data then remain those of the
  // earlier client.
  const TSession& session = m_session;
  const bool canEdit = CMI::CanEditClient(db(), session, id);
  bool allow = true;
  // Must run while Tag and m_editable still describe the client being left: a save made here
  // writes to Tag.
  pageControlChanging(allow);
  if (allow) {
    Tag = id;
    // The callback renames the list entry of the previous client, so it must not outlive the
    // change of Tag.
    TreeNode = nullptr;
    // Run whichever tab is current, because saveMain asks Hooks.Requisites on every save of the
    // main data, even if the bank tab was never opened.
    runHook(Hooks.LoadBanks);
    runHook(Hooks.LoadRequisites);
    pageControlChange();
    if (isHidden()) {
      m_opening = true;  // the show reloads nothing: the client is loaded
      show();
      m_opening = false;
    }
    // The right to edit an existing client does not apply to a new one, so id 0 passes true.
    // SetEditable can still refuse, for instance for a guest.
    SetEditable(id == 0 ? true : canEdit);
    SetComboStyle(Collections::MayChangeCollections(session));
    // The title is cleared first and set only for a real name. An empty name or the text "0"
    // counts as none, so the previous client's name does not linger.
    call(Host().SetClientInfo, QString());
    const QString name = CMI::ClientName(db(), id);
    if (!name.isEmpty() && name != QLatin1String("0")) call(Host().SetClientInfo, name);
  }
  // Both work from Tag, so after a refusal they refresh the client that is still open.
  ShowReminderCount();
  ContactSummary();
  return allow;
}

void TclientEditorForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window brought back from the task bar is not a new show of the card.
  if (!event->spontaneous()) FormShow();
}

void TclientEditorForm::FormShow() {
  // Covers a show that did not start in OpenClient. Qt has already cleared the hidden state when
  // the show event arrives, so OpenClient does not call show() a second time.
  if (!m_opening) OpenClient(Tag);
  ApplyTabSettings();
  applyRights();
  // A button whose hook is not set would do nothing when clicked, so it is greyed out.
  btnClientPrint->setEnabled(bool(Hooks.ExportCard));
  RzToolButton20->setEnabled(bool(Hooks.PrintCard));
  RzToolButton18->setEnabled(bool(Hooks.LoadByInn));
  runHook(Hooks.FormShow);
}

void TclientEditorForm::applyRights() {
  const TSession& s = m_session;
  for (const ClientCardTabs::TTabInfo& tab : ClientCardTabs::Tabs()) {
    if (!tab.Right) continue;
    // Right points to a flag of the session that takes access away: true disables the tab, false
    // enables it. A tab without such a flag was skipped above.
    pageControl->setTabEnabled(tab.Index, !(s.*(tab.Right)));
  }
  // This flag restricts as well, whatever its name suggests: when it is true, the main data cannot
  // be edited. SetEditable reads it in the same sense.
  if (s.CanMainClient) {
    infoToolbar->setEnabled(false);
    infoVerticalGrid->setEnabled(false);
  }
  if (s.CanDopClient)
    for (const char* name : {"btnAddOtherType", "btnDeleteOtherType", "editOtherBtn"})
      if (auto* w = findChild<QWidget*>(QString::fromLatin1(name))) w->setEnabled(false);
  RoleRights::Apply(this, QStringLiteral("card"), s);
}

void TclientEditorForm::onCurrentChanged(int index) {
  // Qt reports the change after the tab has already switched, so a refusal has to switch back. For
  // example, going from tab 0 to tab 2 and refusing leaves m_shownPage at 0; setCurrentIndex(0)
  // then emits the signal again, and m_switching makes that nested call return here.
  if (m_switching || index == m_shownPage) return;
  bool allow = true;
  pageControlChanging(allow);
  if (!allow) {
    m_switching = true;
    pageControl->setCurrentIndex(m_shownPage);
    m_switching = false;
    return;
  }
  pageControlChange();
}

void TclientEditorForm::pageControlChanging(bool& AllowChange) {
  // Asks about unsaved edits before the shown tab or client is left, and clears AllowChange when
  // the user wants to stay. It does not load anything: a caller that goes on must call
  // pageControlChange itself.
  AllowChange = true;
  // Whoever could type into the card is asked: a guest or a user who may not
  // edit this client had read-only editors.
  if (m_session.IsGuest() || !m_editable) return;
  struct TCheck {
    bool* Flag;
    int Page;
    std::function<void()> Save;
  };
  // Ties each changed flag to the tab it belongs to and to the way that tab is saved. The bank tab
  // has two entries, one for the requisites and one for the bank accounts form. A new kind of edit
  // needs an entry here and a place in HasUnsavedChanges and pageControlChange.
  const TCheck checks[] = {
      {&InfoChanged, ClientCardTabs::kInfo, [this] { SaveInfo(0); }},
      {&AddressChanged, ClientCardTabs::kAddresses, Hooks.SaveAddresses},
      {&ContactChanged, ClientCardTabs::kContacts, Hooks.SaveContact},
      {&CodesChanged, ClientCardTabs::kBanks, Hooks.SaveRequisites},
      {&BankChanged, ClientCardTabs::kBanks, Hooks.SaveBank},
      {&RelationChanged, ClientCardTabs::kRelations, Hooks.SaveRelation},
      {&RemindChanged, ClientCardTabs::kReminders, Hooks.SaveReminder},
      {&NoteChanged, ClientCardTabs::kNote, Hooks.SaveNote},
  };
  for (const TCheck& c : checks) {
    // Only the tab being left can hold edits worth asking about, since the flags are cleared
    // whenever a tab is loaded.
    if (!*c.Flag || c.Page != m_shownPage) continue;
    // A positive answer saves and leaves, a negative one leaves without saving, and 0 stays on the
    // tab.
    const int answer = TUtility::AskYesNoCancel(kLeaveQuestion);
    if (answer > 0) {
      // The focus moving to the card commits the cell being edited.
      infoVerticalGrid->CommitEdit();
      setFocus();
      try {
        call(c.Save);
      } catch (const TAppError& e) {
        TPrompter::Instance().Error(e.Text());
      }
      break;
    }
    if (answer < 0) break;
    AllowChange = false;
  }
}

bool TclientEditorForm::HasUnsavedChanges() const {
  return InfoChanged || ContactChanged || AddressChanged || CodesChanged || BankChanged || RelationChanged ||
         RemindChanged || NoteChanged;
}

bool TclientEditorForm::AskSaveBeforeClose() {
  // With nothing changed the card may close without a question. Otherwise the rules for leaving a
  // tab decide, and true means that closing may go on.
  if (!HasUnsavedChanges()) return true;
  bool allow = true;
  pageControlChanging(allow);
  return allow;
}

void TclientEditorForm::pageControlChange() {
  // Loads the tab that is current now and makes it the shown one. All changed flags are dropped
  // here, so unsaved edits must have been dealt with by pageControlChanging beforehand.
  m_shownPage = pageControl->currentIndex();
  InfoChanged = ContactChanged = AddressChanged = CodesChanged = BankChanged = RelationChanged = SaleChanged =
      RemindChanged = NoteChanged = false;
  call(Host().ShowSaveChange, false);
  switch (m_shownPage) {
    case ClientCardTabs::kInfo:
      // The main rows come first and the extra parameters after them, as both are shown on this
      // tab. Filling rows can raise the grid's changed signal, which sets InfoChanged; the reset
      // at the end of this method undoes that.
      LoadMainInfo();
      runHook(Hooks.LoadOtherParams);
      call(Host().ShowSaveChange, true);
      break;
    case ClientCardTabs::kAddresses:
      runHook(Hooks.LoadAddresses);
      break;
    case ClientCardTabs::kContacts:
      runHook(Hooks.LoadContacts);
      break;
    case ClientCardTabs::kRelations:
      runHook(Hooks.LoadRelations);
      break;
    case ClientCardTabs::kSales:
      runHook(Hooks.LoadSales);
      break;
    case ClientCardTabs::kBanks:
      runHook(Hooks.LoadBanks);
      runHook(Hooks.LoadRequisites);
      break;
    case ClientCardTabs::kReminders:
      runHook(Hooks.LoadReminders);
      break;
    case ClientCardTabs::kFiles:
      runHook(Hooks.LoadFiles);
      break;
    case ClientCardTabs::kNote:
      LoadNote();
      showTopic(ClientCardTabs::kNoteTopic);
      break;
    case ClientCardTabs::kOther:
      runHook(Hooks.LoadOtherParams);
      break;
    case ClientCardTabs::kAccess:
      runHook(Hooks.LoadAccess);
      showTopic(ClientCardTabs::kAccessTopic);
      break;
    default:
      break;
  }
  // A loader only fills its tab: nothing is changed yet.
  InfoChanged = ContactChanged = AddressChanged = CodesChanged = BankChanged = RelationChanged = RemindChanged =
      NoteChanged = false;
}

void TclientEditorForm::SetEditable(bool allowed) {
  const TSession& s = m_session;
  // The caller's permission is only the starting point: a guest or a session with CanMainClient
  // set gets a read-only card in any case.
  bool editable = allowed;
  if (s.IsGuest()) editable = false;
  if (s.CanMainClient) editable = false;
  // Kept for later decisions: pageControlChanging asks no question, and the lookup by taxpayer
  // number does nothing, while this is false.
  m_editable = editable;
  // findChildren is used because several widgets on different tabs may share a name, and all of
  // them have to follow.
  for (const QString& name : EditingControls)
    for (QWidget* w : findChildren<QWidget*>(name)) w->setEnabled(editable);
  infoVerticalGrid->SetReadOnly(!editable);
  noteMemo->setReadOnly(!editable);
  call(Host().EnableEditCommands, editable);
}

void TclientEditorForm::SetComboStyle(bool mayAddValues) {
  // Users who may extend the reference lists get an editable combo, the others one with fixed
  // choices. The rows are found by name, so those that belong to other tabs are switched too.
  const TEditorKind kind = mayAddValues ? TEditorKind::EditCombo : TEditorKind::FixedCombo;
  for (const QString& name : ReferenceComboRows)
    for (TPropertyRow* r : findChildren<TPropertyRow*>(name)) r->SetKind(kind);
}

void TclientEditorForm::ShowReminderCount() {
  const int count = CMI::OpenReminderCount(db(), m_session, Tag);
  QTabBar* bar = pageControl->tabBar();
  // With 3 open reminders the tab reads "Напоминания (3)" in red; with 0 it goes back to the plain
  // caption and the palette's text colour.
  if (count > 0 && Tag > 0) {
    pageControl->setTabText(ClientCardTabs::kReminders, kRemindersCaption + QStringLiteral(" (") + QString::number(count) +
                                            QLatin1Char(')'));
    bar->setTabTextColor(ClientCardTabs::kReminders, Qt::red);
  } else if (count == 0) {
    pageControl->setTabText(ClientCardTabs::kReminders, kRemindersCaption);
    bar->setTabTextColor(ClientCardTabs::kReminders, palette().color(QPalette::ButtonText));
  }
}

void TclientEditorForm::ApplyTabSettings() {
  const QString path = QDir(ProgramDir).filePath(ClientCardTabs::kSettingsFile);
  QList<int> hidden;
  try {
    hidden = ClientCardTabs::ReadHiddenTabs(path);
  } catch (const TFileError&) {
    // A folder we may not write to: every tab is shown.
  }
  // Hiding the current tab makes Qt select another one and emit currentChanged. The flag
  // suppresses that until all tabs are settled, and the old value is put back in case the flag was
  // already set by a caller.
  const bool wasSwitching = m_switching;
  m_switching = true;
  // Everything is shown first, so that a tab no longer listed as hidden comes back; kOther is then
  // hidden again whatever the file says.
  for (int i = 0; i < ClientCardTabs::kPageCount; ++i) pageControl->setTabVisible(i, true);
  pageControl->setTabVisible(ClientCardTabs::kOther, false);
  for (int n : hidden) pageControl->setTabVisible(n, false);
  m_switching = wasSwitching;
  // Remembered as the starting state of the tab settings dialog.
  m_hiddenTabs = hidden;
  // The tab on screen was hidden: show what the page control shows now.
  if (!m_switching && pageControl->currentIndex() != m_shownPage) pageControlChange();
}

void TclientEditorForm::SaveTabSettings(const QList<int>& hidden) {
  // Only writes the file. The tabs on screen follow when ApplyTabSettings reads it again.
  ClientCardTabs::WriteHiddenTabs(QDir(ProgramDir).filePath(ClientCardTabs::kSettingsFile), hidden);
}

void TclientEditorForm::LoadNote() {
  if (Tag != 0) {
    if (!CMI::ClientExists(db(), Tag)) return;
    const QVariant note = db().Scalar(QStringLiteral("SELECT f_Note FROM Clients WHERE f_InternalId = @0"), {Tag});
    // setPlainText emits textChanged before it returns, so the flag has to enclose the call;
    // otherwise opening a note would mark it as changed.
    m_loadingNote = true;
    noteMemo->setPlainText(note.isValid() ? note.toString() : QString());
    m_loadingNote = false;
  }
  NoteChanged = false;
}

// ---------------------------------------------------------------------------
// Main information

void TclientEditorForm::fillRows(const CMI::TMainInfo& info) {
  // The order matters: a change of nameRow may copy the full name into an empty short name.
  // Setting shortNameRow afterwards replaces such a copy with the loaded value, even an empty one.
  nameRow->SetValue(info.Name);
  MainINNRow->SetValue(info.INN);
  shortNameRow->SetValue(info.ShortName);
  NameUseForDocRow->SetValue(info.NameUseForDoc);
  createDateRow->SetValue(info.CreateDate);
  clientPhoneRow->SetValue(info.Phone);
  clientFaxRow->SetValue(info.Fax);
  clientFilialRow->SetValue(info.Filial);
  typeRow->SetValue(info.Type);
  activityRow->SetValue(info.Activity);
  numEmployeeRow->SetValue(info.NumEmployee);
  howKnowRow->SetValue(info.HowKnow);
  webRow->SetValue(info.Web);
  EMailRow->SetValue(info.EMail);
  InstagramRow->SetValue(info.Instagram);
  VKontakteRow->SetValue(info.VKontakte);
  FacebookRow->SetValue(info.Facebook);
  odnoklassnikiRow->SetValue(info.Odnoklassniki);
  dopInfoRow->SetValue(info.DopInfo);
  VladelecRow->SetValue(info.Vladelec);
  // The owner as loaded is kept for comparison in MainInfo. Both lines must follow SetValue on the
  // owner row, which may set m_vladelecEdited through valueChanged.
  m_loadedVladelec = info.Vladelec;
  m_vladelecEdited = false;
}

CMI::TMainInfo TclientEditorForm::MainInfo() const {
  // Collects the rows as they stand. It commits nothing itself, so an open cell editor must be
  // committed first, as SaveInfo does.
  CMI::TMainInfo i;
  i.Name = nameRow->Text();
  i.ShortName = shortNameRow->Text();
  i.Filial = clientFilialRow->Text();
  i.NameUseForDoc = NameUseForDocRow->Text();
  i.INN = MainINNRow->Text();
  i.Phone = clientPhoneRow->Text();
  i.Fax = clientFaxRow->Text();
  i.Web = webRow->Text();
  i.EMail = EMailRow->Text();
  // An empty row gives an invalid QDate.
  i.CreateDate = createDateRow->Value().toDate();
  i.Type = typeRow->Text();
  i.Activity = activityRow->Text();
  i.NumEmployee = numEmployeeRow->Text();
  i.HowKnow = howKnowRow->Text();
  i.DopInfo = dopInfoRow->Text();
  // The owner as loaded unless the user changed its row: an empty owner
  // stays empty whatever the row's list offers.
  i.VladelecChanged = m_vladelecEdited && VladelecRow->Text() != m_loadedVladelec;
  // For example, with "u1" loaded, choosing "u2" gives VladelecChanged true and "u2"; choosing
  // "u1" again afterwards gives false and the loaded "u1".
  i.Vladelec = i.VladelecChanged ? VladelecRow->Text() : m_loadedVladelec;
  i.Instagram = InstagramRow->Text();
  i.VKontakte = VKontakteRow->Text();
  i.Facebook = FacebookRow->Text();
  i.Odnoklassniki = odnoklassnikiRow->Text();
  return i;
}

void TclientEditorForm::SetNewClientRows(const QString& name, const QString& ownerLogin) {
  nameRow->SetValue(name);
  shortNameRow->SetValue(name);
  VladelecRow->SetValue(ownerLogin);
  // The given login counts as loaded, so MainInfo hands it over for the new client without
  // reporting a change of owner.
  m_loadedVladelec = ownerLogin;
  m_vladelecEdited = false;
}

void TclientEditorForm::LoadMainInfo() {
  showTopic(ClientCardTabs::kMainInfoTopic);
  // The tabs stay disabled while the rows are being filled, so that nothing can be typed into data
  // about to be replaced.
  pageControl->setEnabled(false);
  plLoadLabel->show();
  // The load below blocks the event loop, so the label is painted at once; a normal update would
  // only come after the work was done.
  plLoadLabel->repaint();
  if (Tag != 0) {
    CMI::TMainInfo info;
    if (CMI::Load(db(), Tag, info)) {
      fillRows(info);
    } else {
      if (!TUtility::AskYesNo(QStringLiteral("Данный клиент не обнаружен в базе. Закрыть окно редактирования?")))
        return;  // the card stays disabled with its loading panel
      // The list is read again because it may still offer the client that was not found.
      close();
      call(Host().ReloadClientList);
    }
  } else {
    // Empty values go in first to clear what the previous client left, and the defaults of a new
    // client are then set on top.
    fillRows(CMI::TMainInfo());
    NameUseForDocRow->SetValue(CMI::kFullNameChoice);
    createDateRow->SetValue(Seams::Today());
  }
  pageControl->setEnabled(true);
  plLoadLabel->hide();
}

void TclientEditorForm::nameRowEditPropertiesEditValueChanged() {
  // Puts the text being typed into the rows before they are compared.
  infoVerticalGrid->CommitEdit();
  const QString shortName = CMI::FixQuotes(shortNameRow->Text());
  // With an empty short name, entering "Alpha" as the full name sets the short name to "Alpha" as
  // well. Changing the full name to "Beta" later leaves it alone, because it is then neither empty
  // nor the placeholder of a new client.
  if (shortName.isEmpty() || CMI::IsNewClientPlaceholder(shortName)) shortNameRow->SetValue(nameRow->Value());
}

bool TclientEditorForm::SaveInfo(int folderId) {
  // Saves the main data and returns true only when it was written. The folder matters only for a
  // new client; an existing one is passed on with 0.
  infoVerticalGrid->CommitEdit();
  setFocus();
  // The quotes are normalised in the rows themselves, so the card shows the same text that is
  // saved.
  nameRow->SetValue(CMI::FixQuotes(nameRow->Text()));
  shortNameRow->SetValue(CMI::FixQuotes(shortNameRow->Text()));
  const TSession& session = m_session;
  // The right is checked at the save itself and does not rely on the controls having been
  // disabled.
  if (!CMI::MaySaveMainInfo(db(), session, Tag)) {
    TUtility::Warning(kNoRightsText);
    return false;
  }
  if (Tag == 0) return saveMain(folderId);
  if (!CMI::ClientExists(db(), Tag)) {
    if (!TUtility::AskYesNo(QStringLiteral("Данная запись не обнаружена в базе. Создать новую запись?")))
      return false;
    // The record is gone but its data is still in the rows, so it is saved as a new client. The
    // second call checks the rights again for Tag 0 and then goes straight to saveMain, so the
    // recursion ends after one step.
    Tag = 0;
    return SaveInfo(0);
  }
  return saveMain(0);
}

bool TclientEditorForm::saveMain(int folderId) {
  const CMI::TMainInfo info = MainInfo();
  // The short name is preferred and the full name stands in when it is empty, the same rule as for
  // the caption of the card's own tab.
  if (TreeNode) TreeNode(info.ShortName.isEmpty() ? info.Name : info.ShortName);
  // The requisites are written in the same save as the main data. Without the hook the optional
  // stays empty and a null pointer is passed, meaning that there are none to write.
  std::optional<CMI::TRequisites> requisites;
  if (Hooks.Requisites) requisites = Hooks.Requisites();
  // Remembered now, because Tag receives the new number below and can no longer tell a new client
  // from an existing one.
  const bool created = Tag == 0;
  // SaveNew gets the address to report the new client's number through; for an existing client the
  // variable simply keeps Tag.
  qint64 number = Tag;
  const CMI::TSaveResult result =
      created ? CMI::SaveNew(db(), m_session, folderId, info, requisites ? &*requisites : nullptr, &number)
              : CMI::SaveExisting(db(), m_session, Tag, info, requisites ? &*requisites : nullptr);
  // Only a refusal is explained to the user here. Any result other than Saved ends the method with
  // Tag and InfoChanged untouched.
  if (result == CMI::TSaveResult::Refused) TUtility::Warning(kNoRightsText);
  if (result != CMI::TSaveResult::Saved) return false;
  // Tag has to be set before the hook runs, since a new client has no number until now. If the
  // hook throws, InfoChanged is still set and the edits go on counting as unsaved.
  Tag = int(number);
  runHook(Hooks.SaveOtherParams);
  InfoChanged = false;
  call(Host().SetClientInfo, CMI::ClientName(db(), Tag));
  // The client is already stored at this point, so trouble with refreshing the list must not make
  // the save look failed.
  try {
    if (created) call(Host().ShowClientInList, number);
    call(Host().ReloadClientListCurrentMode);
  } catch (...) {
    // The list shows the client the next time it is read.
  }
  return true;
}

void TclientEditorForm::StampUpdateDate(const QDateTime& when) { CMI::StampUpdateDate(db(), Tag, when); }

void TclientEditorForm::ContactSummary() {
  const CMI::TContactSummary s = CMI::LastContact(db(), Tag);
  if (!s.Found) return;
  // The order is that of butPanLabels. The loop below runs over the labels, so this array must
  // have at least as many entries as there are labels.
  const QString texts[] = {s.SecondName,
                           s.FirstName,
                           s.Patronymic,
                           s.Post,
                           s.EMail,
                           QStringLiteral("раб.т.:") + s.WorkPhone,
                           QStringLiteral("моб.т.:") + s.MobilePhone,
                           QStringLiteral("факс:") + s.Fax,
                           QStringLiteral("icq:") + s.ICQ};
  for (int i = 0; i < int(butPanLabels.size()); ++i) butPanLabels[i]->setText(texts[i]);
}

// ---------------------------------------------------------------------------
// Toolbar

void TclientEditorForm::saveInfoButtonClick() {
  // Moving the focus to one row and then to another makes it leave the edited row whichever that
  // was, even if it was one of these two.
  infoVerticalGrid->SetFocusedRow(nameRow);
  infoVerticalGrid->SetFocusedRow(shortNameRow);
  infoVerticalGrid->CommitEdit();
  // The wait window must be taken down again at the end, so an error of the save is caught and
  // shown in between rather than passed on.
  call(Host().ShowWait, true, QStringLiteral("Сохранение..."));
  try {
    SaveInfo(0);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  if (QWidget* page = ownTabPage()) {
    // ownTabPage has checked both parents: the first is the stack of pages inside the tab widget,
    // the second the tab widget itself.
    auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
    const QString caption = shortNameRow->Text().isEmpty() ? nameRow->Text() : shortNameRow->Text();
    tabs->setTabText(tabs->indexOf(page), caption);
  }
  call(Host().ShowWait, false, QStringLiteral("Сохранение..."));
}

// Opens the same client again. OpenClient asks about the edits first, and a negative answer drops
// them and reads the stored values.
void TclientEditorForm::resetInfoButtonClick() { OpenClient(Tag); }

QWidget* TclientEditorForm::ownTabPage() const {
  // QTabWidget keeps its pages in an internal QStackedWidget, so the tab widget is two levels
  // above the page. Any other nesting means that the card has no tab of its own, and the result is
  // nullptr.
  QWidget* page = parentWidget();
  if (!page || !qobject_cast<QStackedWidget*>(page->parentWidget())) return nullptr;
  return qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()) ? page : nullptr;
}

void TclientEditorForm::BtnCloseClick() {
  if (!TUtility::AskYesNo(QStringLiteral("Закрыть карточку клиента?"))) return;
  // The first question confirms the closing, this one protects unsaved edits; staying at either
  // leaves the card open.
  if (!AskSaveBeforeClose()) return;
  QWidget* page = ownTabPage();
  if (!page) {
    // A card without its own tab is not closed: the host is asked to toggle its quick view
    // instead.
    call(Host().ToggleQuickView);
    return;
  }
  close();
  // The tab goes once this click has been handled.
  QTimer::singleShot(100, page, [page] { page->deleteLater(); });
}

void TclientEditorForm::cxButton1Click() {
  TfmTabSettings dialog(this);
  dialog.SetHost(HostPtr());
  dialog.Card = this;
  // The dialog starts from the hidden tabs that ApplyTabSettings read last.
  dialog.SetChecked(m_hiddenTabs);
  dialog.exec();
}

void TclientEditorForm::RzToolButton15Click() { call(Host().NewClient); }

// Builds a page holding a card, adds it to the tab widget as the current tab and returns the card.
// The page belongs to mainPage, and the card to the page, so the caller must not delete the
// result.
TclientEditorForm* TclientEditorForm::CreateInTab(QTabWidget* mainPage, qint64 client, const QString& caption,
                                                  TSession& session, TConnection* connection,
                                                  TClientCardHostPtr host) {
  auto* page = new QWidget(mainPage);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* card = new TclientEditorForm(connection, session, page);
  // Host and client number must be set before the page is added: making it current can show the
  // card at once, and FormShow then opens Tag and calls the host.
  card->SetHost(std::move(host));
  card->Tag = int(client);
  layout->addWidget(card);
  card->pageControl->setCurrentIndex(ClientCardTabs::kInfo);
  mainPage->addTab(page, caption);
  mainPage->setCurrentWidget(page);
  // On screen the first show opened the client; otherwise open it now.
  if (!card->isVisible()) card->OpenClient(int(client));
  // Done last, once the rows are filled, so that the card starts on the client's name.
  card->infoVerticalGrid->SetFocusedRow(card->nameRow);
  return card;
}
