/*
 * Maintains the user's own organisations and their banks, with tabs for requisites, employees and
 * program users. The requisite pages are built from two field tables, and m_edits maps a column
 * name to its edit, so loading and saving are loops over that map. Choosing an organisation runs
 * LoadUserInfo, which fills the edits and records the id in m_shownId; SaveUserInfo writes back to
 * that id. Commands that change data first pass refuseUnlessAdmin, then call OwnOrganisations or a
 * lookup and reopen the list concerned. FormShow loads everything when the window is shown.
 */
#include "TfrmReqnBank.h"
#include "CardToolButton.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientCardHost.h"
#include "Errors.h"
#include "GridColumns.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TLoadAdressToIndex.h"
#include "TLoadBankBIK.h"
#include "TLoadClientINN.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUsersForm.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmUserBank.h"
#include "TfrmSotrudnik.h"
#include "ApplyRights.h"
#include "HelpKey.h"

namespace OO = OwnOrganisations;

namespace {

const TGridColumns kOrgColumns = {{"f_name", "Наименование"}, {"f_current", "Использовать в документах"}};
const TGridColumns kBankColumns = {
    {"f_Name", "Наименование"}, {"f_Filial", "Филиал"}, {"f_City", "Город"}, {"f_UseToDoc", "По умолчанию"}};

// The requisite edits: column, caption, group box ("" none). An index row
// gets the address lookup button beside it.
struct TOrgField {
  // The database field; it is also the key in m_edits and in the values loaded and saved, so it
  // has to be unique across both tables. Captions such as "Индекс" repeat and could not serve as
  // keys.
  const char* Column;
  const char* Caption;
  const char* Group;
};
// The order here is the order of the rows within a form. Two names steer buildPages: f_usingName
// becomes a combo box, and a column ending in "Index" gets the lookup button and must be named
// after its address column plus that ending.
const TOrgField kMainFields[] = {
    {"f_Name", "Полное наименование", ""},
    {"f_shortName", "Краткое наименование", ""},
    {"f_usingName", "В документах", ""},
    {"f_Phone", "Телефон", ""},
    {"f_Fax", "Факс", ""},
    {"f_email", "e-mail", ""},
    {"f_Address", "Физический адрес", ""},
    {"f_AddressIndex", "Индекс", ""},
    {"f_AddressYr", "Юридический адрес", ""},
    {"f_AddressYrIndex", "Индекс", ""},
    {"f_AddressKor", "Для корреспонденции", ""},
    {"f_AddressKorIndex", "Индекс", ""},
    {"f_RukFIO", "ФИО руководителя", ""},
    {"f_RukFIORod", "ФИО рук. в род.п.", ""},
    {"f_RukPost", "Должность", ""},
    {"f_BuhFIO", "ФИО", "Гл. бухгалтер"},
    {"f_BuhFIORod", "ФИО в род.п.", "Гл. бухгалтер"},
    {"f_BuhPost", "Должность", "Гл. бухгалтер"},
    {"f_PodpisFIO", "ФИО", "Подписывающее лицо"},
    {"f_PodpisFIORod", "ФИО в род.п.", "Подписывающее лицо"},
    {"f_PodpisPost", "Должность", "Подписывающее лицо"},
    {"f_osnovanie", "Основание", ""},
};
const TOrgField kRecvFields[] = {
    {"f_INN", "ИНН", ""},         {"f_KPP", "КПП", ""},           {"f_OKPO", "ОКПО", ""},
    {"f_OKATO", "ОКАТО", ""},     {"f_PFR", "ПФР", ""},           {"f_FSS", "ФСС", ""},
    {"f_OKOPF", "ОКОПФ", ""},     {"f_OKSF", "ОКСФ", ""},         {"f_OGNR", "ОГРН", ""},
    {"f_FOSM6", "ФОСМ6", ""},     {"f_OKVED", "ОКВЭД", ""},       {"f_RegOrg", "Рег. орган", ""},
    {"f_IssueDate", "Дата выдачи", ""}, {"f_SerialNumber", "Серия, номер", ""},
};

}  // namespace

// The order of building matters: the organisations grid is connected to LoadUserInfo, which uses
// the edits and usingNameCombo made by buildPages. The data sets are first opened in FormShow,
// when all of these exist.
TfrmReqnBank::TfrmReqnBank(TConnection* connection, TSession& session, QWidget* parent) : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("frmReqnBank"));
  setWindowTitle(QStringLiteral("Реквизиты и банки"));
  // It fits a 1024 × 768 screen, and a smaller one.
  QSize size(1000, 680);
  // The bound works on width and height separately: a free area of 800 × 600 gives 776 × 552,
  // while one of 1280 × 1000 leaves 1000 × 680 as it is.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() - QSize(24, 48));
  resize(size);
  auto* outer = new QHBoxLayout(this);
  auto* split = new QSplitter(Qt::Horizontal, this);
  outer->addWidget(split);
  auto* lists = new QWidget(split);
  auto* listsLayout = new QVBoxLayout(lists);
  listsLayout->setContentsMargins(0, 0, 0, 0);
  buildOrganisations(lists);
  buildBanks(lists);
  split->addWidget(lists);
  Requisits = new QTabWidget(split);
  Requisits->setObjectName(QStringLiteral("Requisits"));
  split->addWidget(Requisits);
  split->setStretchFactor(1, 2);
  buildPages();
  // One dialog serves both adding and editing a bank, so its inputs must be cleared or filled
  // before it is shown.
  UserBankDialog = new TfmUserBank(this);
  // The users page is the window "Пользователи" of the settings.
  connect(Requisits, &QTabWidget::currentChanged, this, [this] {
    setWindowTitle(Requisits->currentWidget() == UsersPage ? QStringLiteral("Пользователи")
                                                           : QStringLiteral("Реквизиты и банки"));
  });
}

bool TfrmReqnBank::eventFilter(QObject* watched, QEvent* event) {
  // The users list is a dialog of its own, which would close itself on Esc.
  if (watched == UsersForm && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Esc closes this whole window, and returning true keeps the key from reaching the users list,
    // which would otherwise vanish from its page.
    reject();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

TfrmReqnBank::~TfrmReqnBank() = default;

TConnection& TfrmReqnBank::db() const { return *m_connection; }

// The employees page has its own host holder and must be given the same host. The parameter has
// been moved from by then, hence HostPtr().
void TfrmReqnBank::SetHost(TClientCardHostPtr host) {
  TClientCardHostHolder::SetHost(std::move(host));
  frmSotrudnik->SetHost(HostPtr());
}

// The parent must already have its layout, because the box is added through parent->layout(). The
// same holds for buildBanks, and the order of the two calls puts the organisations above the
// banks.
void TfrmReqnBank::buildOrganisations(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Организации"), parent);
  box->setObjectName(QStringLiteral("orgListPanel"));
  auto* layout = new QVBoxLayout(box);
  auto* bar = new QHBoxLayout;
  newOrgBtn = AddToolButton(box, bar, "newOrgBtn", QStringLiteral("Добавить "));
  deleteOrgName = AddToolButton(box, bar, "deleteOrgName", QStringLiteral("Удалить "));
  selectOrgBtn = AddToolButton(box, bar, "selectOrgBtn", QStringLiteral("Использовать данную организацию в документах"));
  bar->addStretch(1);
  orgHelpButton = AddToolButton(box, bar, "RzToolButton4", QStringLiteral("?"));
  HelpKey::Set(orgHelpButton, QStringLiteral("DataOrg"));
  layout->addLayout(bar);
  orgQuery = new TDataSet(&db(), this);
  orgQuery->setObjectName(QStringLiteral("orgQuery"));
  orgGrid = new TGrid(box);
  orgGrid->setObjectName(QStringLiteral("orgGrid"));
  orgGrid->View()->setObjectName(QStringLiteral("cxGridDBTableView4"));
  orgGrid->SetDataSet(orgQuery);
  orgGrid->SetKeyField(QStringLiteral("f_Id"));
  orgGrid->SetFilterRowVisible(true);
  SetGridCaptions(orgGrid, kOrgColumns);
  layout->addWidget(orgGrid, 1);
  parent->layout()->addWidget(box);

  connect(newOrgBtn, &QToolButton::clicked, this, &TfrmReqnBank::newOrgBtnClick);
  connect(deleteOrgName, &QToolButton::clicked, this, &TfrmReqnBank::deleteOrgNameClick);
  connect(selectOrgBtn, &QToolButton::clicked, this, &TfrmReqnBank::selectOrgBtnClick);
  connect(orgHelpButton, &QToolButton::clicked, this, [this] {
    if (Host().ShowButtonHelp) Host().ShowButtonHelp(QStringLiteral("DataOrg"));
  });
  // Whatever picks an organisation (click, keys, filter) shows its requisites.
  connect(orgGrid, &TGrid::CurrentRowChanged, this, [this] { LoadUserInfo(); });
  // Covers a click on the row that is already current, which need not raise a row change.
  connect(orgGrid->View(), &QAbstractItemView::clicked, this, [this] { LoadUserInfo(); });
  connect(orgGrid->View(), &QAbstractItemView::doubleClicked, this, [this] {
    // A guest's double click is ignored silently; another user without the admin right gets the
    // warning from selectOrgBtnClick.
    if (!m_session.IsGuest()) selectOrgBtnClick();
  });
}

void TfrmReqnBank::buildBanks(QWidget* parent) {
  auto* box = new QGroupBox(QStringLiteral("Банки"), parent);
  auto* layout = new QVBoxLayout(box);
  // The bank commands sit on one bar, which the rights table switches off for a guest.
  auto* commands = new QWidget(box);
  commands->setObjectName(QStringLiteral("RzToolbar4"));
  auto* bar = new QHBoxLayout(commands);
  bar->setContentsMargins(0, 0, 0, 0);
  btnAddUserBank = AddToolButton(commands, bar, "btnAddUserBank", QStringLiteral("Добавить "));
  btnEditUserBank = AddToolButton(commands, bar, "btnEditUserBank", QStringLiteral("Редактировать "));
  btnDeleteUserBank = AddToolButton(commands, bar, "btnDeleteUserBank", QStringLiteral("Удалить "));
  RzToolButton19 = AddToolButton(commands, bar, "RzToolButton19", QStringLiteral("Добавить банк по БИК"));
  bar->addStretch(1);
  layout->addWidget(commands);
  UserBankQuery = new TDataSet(&db(), this);
  UserBankQuery->setObjectName(QStringLiteral("UserBankQuery"));
  userBankGrid = new TGrid(box);
  userBankGrid->setObjectName(QStringLiteral("userBankGrid"));
  userBankGrid->SetDataSet(UserBankQuery);
  userBankGrid->SetKeyField(QStringLiteral("f_Id"));
  userBankGrid->SetFilterRowVisible(true);
  SetGridCaptions(userBankGrid, kBankColumns);
  layout->addWidget(userBankGrid, 1);
  parent->layout()->addWidget(box);

  connect(btnAddUserBank, &QToolButton::clicked, this, &TfrmReqnBank::btnAddUserBankClick);
  connect(btnEditUserBank, &QToolButton::clicked, this, &TfrmReqnBank::btnEditUserBankClick);
  connect(btnDeleteUserBank, &QToolButton::clicked, this, &TfrmReqnBank::btnDeleteUserBankClick);
  connect(RzToolButton19, &QToolButton::clicked, this, [this] {
    if (refuseUnlessAdmin()) return;
    m_lookups.Bank().AddOwnBank(&db());
    // Runs whatever the lookup did, so the list shows the banks as they are now stored.
    ReopenBanks();
  });
}

// Builds the four tabs. The page lambda makes an empty scrolling tab, and the fill lambda turns a
// field table into rows and adds the INN and save buttons, so both requisite pages have their own
// pair.
void TfrmReqnBank::buildPages() {
  const auto page = [this](const char* name, const QString& caption) {
    auto* scroll = new QScrollArea(Requisits);
    scroll->setObjectName(QString::fromLatin1(name));
    scroll->setWidgetResizable(true);
    auto* body = new QWidget(scroll);
    new QVBoxLayout(body);
    scroll->setWidget(body);
    Requisits->addTab(scroll, caption);
    return scroll;
  };
  const auto fill = [this](QScrollArea* scroll, const TOrgField* begin, const TOrgField* end) {
    QWidget* body = scroll->widget();
    auto* top = new QFormLayout;
    static_cast<QVBoxLayout*>(body->layout())->addLayout(top);
    // A group box is made when its name first occurs and is reused for later rows of that name.
    // The ungrouped form was added to the body first, so f_osnovanie, though last in the table,
    // still appears above the boxes.
    QHash<QString, QFormLayout*> groups;
    for (const TOrgField* f = begin; f != end; ++f) {
      const QString column = QString::fromLatin1(f->Column);
      const QString group = QString::fromUtf8(f->Group);
      QFormLayout* form = top;
      if (!group.isEmpty()) {
        if (!groups.contains(group)) {
          auto* box = new QGroupBox(group, body);
          groups.insert(group, new QFormLayout(box));
          body->layout()->addWidget(box);
        }
        form = groups.value(group);
      }
      // The choice is stored as a number and not as text, so it stays out of m_edits; LoadUserInfo
      // and SaveUserInfo handle it apart.
      if (column == QLatin1String("f_usingName")) {
        usingNameCombo = new QComboBox(body);
        usingNameCombo->setObjectName(QStringLiteral("usingNameCombo"));
        usingNameCombo->addItems({QStringLiteral("Полное наименование"), QStringLiteral("Краткое наименование")});
        form->addRow(QString::fromUtf8(f->Caption), usingNameCombo);
        continue;
      }
      auto* edit = new QLineEdit(body);
      // The prefix f_ is cut off: f_RukFIO gives the object name RukFIOEdit.
      edit->setObjectName(column.mid(2) + QStringLiteral("Edit"));
      m_edits.insert(column, edit);
      if (column.endsWith(QLatin1String("Index"))) {
        // The address lookup by index fills the address and its index.
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        auto* b = new QPushButton(QStringLiteral("Загрузить адрес по индексу"), body);
        b->setObjectName(QStringLiteral("cxButton%1").arg(indexButtons.size() + 1));
        const QString address = column.chopped(5);  // f_AddressYrIndex → f_AddressYr
        // The two names are captured by value because they are locals of the loop and the click
        // comes long after it. A lookup that returns false leaves both edits untouched; a
        // successful one fills them, and nothing is stored until the user saves.
        connect(b, &QPushButton::clicked, this, [this, column, address] {
          ClientAddresses::TAddress found;
          if (!m_lookups.Address().Ask(Edit(column)->text(), found)) return;
          Edit(address)->setText(found.FullAddress);
          Edit(column)->setText(found.Index);
        });
        row->addWidget(b);
        indexButtons << b;
        form->addRow(QString::fromUtf8(f->Caption), row);
      } else {
        form->addRow(QString::fromUtf8(f->Caption), edit);
      }
    }
    auto* bar = new QHBoxLayout;
    auto* inn = new QPushButton(QStringLiteral("Загрузить по ИНН"), body);
    // The number comes from the buttons made so far, so the first page has RzToolButton18_1 and
    // the second RzToolButton18_2.
    inn->setObjectName(QStringLiteral("RzToolButton18_%1").arg(innButtons.size() + 1));
    innButtons << inn;
    connect(inn, &QPushButton::clicked, this, [this] {
      if (refuseUnlessAdmin()) return;
      // The INN is read from the edit on the second page, whichever page's button was pressed,
      // since m_edits spans both.
      m_lookups.Company().LoadOwnOrganisation(Edit(QStringLiteral("f_INN"))->text(), QString::number(ShownOrganisation()),
                                          &db());
      ReopenOrganisations();
      // Needed because ReopenOrganisations blocks the grid's signals, so the edits would otherwise
      // keep their old texts.
      LoadUserInfo();
    });
    auto* save = new QPushButton(QStringLiteral("Сохранить"), body);
    // Object names must differ between the pages: the first call of fill finds the list empty and
    // takes BtnSave, the second takes BtnSave2.
    save->setObjectName(saveButtons.isEmpty() ? QStringLiteral("BtnSave") : QStringLiteral("BtnSave2"));
    saveButtons << save;
    connect(save, &QPushButton::clicked, this, &TfrmReqnBank::SaveUserInfo);
    bar->addWidget(inn);
    bar->addStretch(1);
    bar->addWidget(save);
    static_cast<QVBoxLayout*>(body->layout())->addLayout(bar);
    static_cast<QVBoxLayout*>(body->layout())->addStretch(1);
  };
  QScrollArea* main = page("MainR", QStringLiteral("Основное"));
  fill(main, std::begin(kMainFields), std::end(kMainFields));
  QScrollArea* recv = page("Recv", QStringLiteral("Реквизиты"));
  fill(recv, std::begin(kRecvFields), std::end(kRecvFields));
  MainR = main;
  Recv = recv;

  Employee = new QWidget(Requisits);
  Employee->setObjectName(QStringLiteral("Employee"));
  auto* employeeLayout = new QVBoxLayout(Employee);
  employeeLayout->setContentsMargins(0, 0, 0, 0);
  frmSotrudnik = new TfrmSotrudnik(&db(), m_session, Employee);
  employeeLayout->addWidget(frmSotrudnik);
  Requisits->addTab(Employee, QStringLiteral("Сотрудники"));

  UsersPage = new QWidget(Requisits);
  UsersPage->setObjectName(QStringLiteral("UsersPage"));
  auto* usersLayout = new QVBoxLayout(UsersPage);
  usersLayout->setContentsMargins(0, 0, 0, 0);
  UsersForm = new TUsersForm(&db(), m_session, UsersPage);
  // Qt::Widget turns the dialog into a plain child that sits in the tab and not in a window of its
  // own. Changing the flags can leave it hidden, so applyRights calls show() for an admin.
  UsersForm->setWindowFlags(Qt::Widget);
  UsersForm->installEventFilter(this);
  // The result tells the users list whether help was opened; without a host handler it is false.
  UsersForm->OpenHelp = [this](const QString& key) {
    if (!Host().ShowButtonHelp) return false;
    Host().ShowButtonHelp(key);
    return true;
  };
  usersLayout->addWidget(UsersForm);
  Requisits->addTab(UsersPage, QStringLiteral("Пользователи программы"));
}

void TfrmReqnBank::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Shows caused by the window system, such as restoring a minimised window, are skipped: a reload
  // then would overwrite requisites not yet saved.
  if (!event->spontaneous()) FormShow();
}

// LoadUserInfo comes last because it reads the current row of the organisations grid, and
// reopening that grid does not trigger it.
void TfrmReqnBank::FormShow() {
  applyRights();
  ReopenOrganisations();
  ReopenBanks();
  frmSotrudnik->Reopen();
  LoadUserInfo();
}

// Sets the controls by the admin right first; the role table is applied after that and so has the
// last word on the controls it names.
void TfrmReqnBank::applyRights() {
  const bool admin = m_session.IsAdmin();
  for (QWidget* w : std::initializer_list<QWidget*>{newOrgBtn, deleteOrgName, selectOrgBtn, btnAddUserBank,
                                                    btnEditUserBank, btnDeleteUserBank})
    w->setEnabled(admin);
  for (QPushButton* b : saveButtons + innButtons) b->setEnabled(admin);
  RzToolButton19->setEnabled(admin);
  frmSotrudnik->ApplyRights();
  Requisits->setTabVisible(Requisits->indexOf(UsersPage), admin);
  if (admin) UsersForm->show();
  // The main window's rows name controls of this window it owns; they are
  // here only once it is built.
  RoleRights::Apply(this, QStringLiteral("main"), m_session);
}

// True means the caller must stop; the user has then been told why. An empty text from CheckAdmin
// means permission. The handlers ask this themselves since disabled buttons do not cover every
// route: a double click in the grid reaches selectOrgBtnClick directly.
bool TfrmReqnBank::refuseUnlessAdmin() {
  const QString refusal = OO::CheckAdmin(m_session);
  if (refusal.isEmpty()) return false;
  TUtility::Warning(refusal);
  return true;
}

// Returns 0 when the grid is empty or has no valid current key, and the callers take 0 as no
// organisation.
qint64 TfrmReqnBank::currentOrg() const {
  return orgGrid->RowCount() > 0 && orgGrid->CurrentKey().isValid() ? orgGrid->CurrentKey().toLongLong() : 0;
}

qint64 TfrmReqnBank::currentBank() const {
  return userBankGrid->RowCount() > 0 && userBankGrid->CurrentKey().isValid()
             ? userBankGrid->CurrentKey().toLongLong()
             : 0;
}

// Keeps the selection by remembering the key before the query runs. Signals are blocked so that
// passing row changes do not reload the edits; a caller that may end on another organisation has
// to call LoadUserInfo afterwards.
void TfrmReqnBank::ReopenOrganisations() {
  const QVariant key = orgGrid->CurrentKey();
  const QSignalBlocker block(orgGrid);
  orgQuery->SQL = OO::ListSql();
  orgQuery->Open();
  ShowOnlyColumns(orgGrid, kOrgColumns);
  // If the old key is missing or no longer found, the first row on display is taken. SetCurrentRow
  // wants a row of the source, which can differ from the displayed one when the grid is filtered
  // or sorted, hence SourceRow(0).
  if (!(key.isValid() && orgGrid->LocateKey(key)) && orgGrid->RowCount() > 0)
    orgGrid->SetCurrentRow(orgGrid->Model()->SourceRow(0));
}

// Works like ReopenOrganisations but without blocking signals, as this window connects nothing to
// the bank grid's row changes.
void TfrmReqnBank::ReopenBanks() {
  const QVariant key = userBankGrid->CurrentKey();
  UserBankQuery->SQL = OO::BankListSql();
  UserBankQuery->Open();
  ShowOnlyColumns(userBankGrid, kBankColumns);
  if (!(key.isValid() && userBankGrid->LocateKey(key)) && userBankGrid->RowCount() > 0)
    userBankGrid->SetCurrentRow(userBankGrid->Model()->SourceRow(0));
}

// m_shownId ties the edits to the organisation they were read from. With no current row, or when
// the record cannot be loaded, it becomes 0 and the values are emptied, so the edits go blank and
// SaveUserInfo does nothing.
void TfrmReqnBank::LoadUserInfo() {
  OO::TValues values;
  m_shownId = currentOrg();
  if (m_shownId == 0 || !OO::Load(db(), m_shownId, values)) {
    m_shownId = 0;
    values.clear();
  }
  // A column absent from the values yields an empty text, so nothing of the previous organisation
  // remains in an edit.
  for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) it.value()->setText(values.value(it.key()).toString());
  // The value 1 selects the short name at index 1; 0, an empty value or another number selects the
  // full name at index 0.
  usingNameCombo->setCurrentIndex(values.value(QStringLiteral("f_usingName")).toInt() == 1 ? 1 : 0);
}

// Saves to m_shownId and not to the grid's current row, because the texts belong to the
// organisation last loaded. An error is shown and the edits keep what was typed, so the user can
// try again.
void TfrmReqnBank::SaveUserInfo() {
  if (refuseUnlessAdmin() || m_shownId == 0) return;
  OO::TValues values;
  for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it) values.insert(it.key(), it.value()->text());
  values.insert(QStringLiteral("f_usingName"), usingNameCombo->currentIndex() == 1 ? 1 : 0);
  try {
    if (OO::Save(db(), m_session, m_shownId, values) == OO::TOutcome::Missing) {
      // Deleted on another workstation meanwhile: show what is there now.
      ReopenOrganisations();
      LoadUserInfo();
      return;
    }
    ReopenOrganisations();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
}

void TfrmReqnBank::newOrgBtnClick() {
  if (refuseUnlessAdmin()) return;
  qint64 id = 0;
  try {
    OO::Add(db(), m_session, id);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    // After a failed insert there is no new id to go to, so the list and the edits stay as they
    // were.
    return;
  }
  ReopenOrganisations();
  // Reopening returns to the organisation selected before, so the new one has to be located
  // explicitly. LoadUserInfo follows in case that raises no row change.
  orgGrid->LocateKey(QVariant(id));
  LoadUserInfo();
}

void TfrmReqnBank::deleteOrgNameClick() {
  if (refuseUnlessAdmin()) return;
  // The last organisation in the list cannot be deleted: with one row or none the command ends
  // without a question.
  if (orgGrid->RowCount() <= 1 || currentOrg() == 0) return;
  if (!TUtility::AskYesNo(QStringLiteral("Подтвердите удаление организации."))) return;
  try {
    OO::Delete(db(), m_session, currentOrg());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // Runs after an error as well. After a successful delete the old key is not found, so the first
  // row is selected and its requisites are loaded.
  ReopenOrganisations();
  LoadUserInfo();
}

void TfrmReqnBank::selectOrgBtnClick() {
  if (refuseUnlessAdmin()) return;
  const qint64 id = currentOrg();
  if (id == 0) return;
  try {
    OO::SetCurrent(db(), m_session, id);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // The list is read again to show the new mark in f_current; the selection stays on the same key.
  ReopenOrganisations();
  LoadUserInfo();
}

void TfrmReqnBank::btnAddUserBankClick() {
  if (refuseUnlessAdmin()) return;
  // The shared dialog may still hold the bank entered or edited before.
  UserBankDialog->ClearInputs();
  if (UserBankDialog->exec() != QDialog::Accepted) return;
  qint64 id = 0;
  try {
    OO::AddBank(db(), m_session, UserBankDialog->Bank(), id);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  ReopenBanks();
  // ReopenBanks goes back to the bank selected before; this moves on to the new one.
  userBankGrid->LocateKey(QVariant(id));
}

void TfrmReqnBank::btnEditUserBankClick() {
  if (refuseUnlessAdmin()) return;
  const qint64 id = currentBank();
  if (id == 0) return;
  OO::TUserBank bank;
  // The bank is read from the database, since the grid shows just four of its columns. False means
  // it could not be loaded, for instance because it was deleted elsewhere, and the list is
  // refreshed in place of opening the dialog.
  if (!OO::LoadBank(db(), id, bank)) {
    ReopenBanks();
    return;
  }
  UserBankDialog->SetBank(bank);
  if (UserBankDialog->exec() != QDialog::Accepted) return;
  try {
    OO::EditBank(db(), m_session, id, UserBankDialog->Bank());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  ReopenBanks();
}

void TfrmReqnBank::btnDeleteUserBankClick() {
  if (refuseUnlessAdmin()) return;
  const qint64 id = currentBank();
  if (id == 0) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  try {
    OO::DeleteBank(db(), m_session, id);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // Refreshes after success and error alike; once the bank is gone, the selection falls to the
  // first row.
  ReopenBanks();
}
