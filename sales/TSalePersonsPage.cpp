// The persons working on a sale on the sale editor's page "Исполнители".
#include <QAction>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Collections.h"
#include "CardToolButton.h"
#include "Errors.h"
#include "SaleExtras.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TKeyHook.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TcontactEditorForm.h"
#include "TfmSaleEditor.h"
#include "TSalePersonsPage.h"
#include "HelpKey.h"

namespace {

// One layout serves both lists. f_name is no column of SaleContacts: it is the alias of the
// subquery in OpenPersons, and the two must keep the same name.
const std::vector<TColumn> kPersonColumns = {{"f_name", "Полное имя", true}};

}  // namespace

// Builds the two halves of the page with one helper, the client's side above ours. The helper
// writes the new widgets into the members it is given, so the signals can be connected only after
// both calls.
TSalePersonsPage::TSalePersonsPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  auto* col = new QVBoxLayout(page);
  // The toolbar, buttons, menu, query and grid come in as references to members, still null at
  // this point, and are filled here. A wrong member in a call would leave one side's pointer null
  // and overwrite the other's.
  const auto side = [&](const char* label, const char* labelName, const char* toolbarName, QWidget*& toolbar,
                        QToolButton*& add, const char* addName, QToolButton*& del, const char* delName,
                        QToolButton*& view, const char* viewName, const char* helpName, QPointer<QMenu>& menu,
                        const char* menuName, TDataSet*& query, TGrid*& grid, const char* gridName) {
    auto* caption = new QLabel(QString::fromUtf8(label), page);
    caption->setObjectName(QString::fromLatin1(labelName));
    col->addWidget(caption);
    toolbar = new QWidget(page);
    toolbar->setObjectName(QString::fromLatin1(toolbarName));
    auto* bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(0, 0, 0, 0);
    add = MakeToolButton(toolbar, addName, QStringLiteral("Добавить"));
    // The menu is a child of its button and is destroyed with it; the member is a QPointer, which
    // then reads as null.
    menu = new QMenu(add);
    menu->setObjectName(QString::fromLatin1(menuName));
    add->setMenu(menu);
    // A press opens the menu at once, so the button has no click handler of its own. Adding runs
    // through the menu's items, which BuildPersonMenus creates.
    add->setPopupMode(QToolButton::InstantPopup);
    del = MakeToolButton(toolbar, delName, QStringLiteral("Удалить"));
    view = MakeToolButton(toolbar, viewName, QStringLiteral("Просмотр"));
    QToolButton* help = MakeToolButton(toolbar, helpName, QStringLiteral("?"));
    HelpKey::Set(help, QStringLiteral("SaleExecute"));
    for (QToolButton* b : {add, del, view}) bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(help);
    col->addWidget(toolbar);
    query = new TDataSet(m_db, this);
    grid = new TGrid(page);
    grid->setObjectName(QString::fromLatin1(gridName));
    grid->SetDataSet(query);
    // The key is the row's id in SaleContacts, not the contact's id. CurrentKey and LocateKey work
    // with it, and viewPerson has to look the contact up from it.
    grid->SetKeyField(QStringLiteral("f_id"));
    addEmptyText(grid);
    col->addWidget(grid, 1);
  };
  side("   Со стороны клиента", "RzLabel1", "facesPanel", facesPanel, RzToolButton1, "RzToolButton1", deleteUserBtn,
       "deleteUserBtn", BtnView, "BtnView", "RzToolButton12", facesMenu, "facesMenu", facesQuery, cxGridDBTableView4,
       "cxGridDBTableView4");
  side("   С нашей стороны", "RzLabel3", "RzToolbar5", RzToolbar5, RzToolButton2, "RzToolButton2", RzToolButton3,
       "RzToolButton3", BtnView1, "BtnView1", "RzToolButton13", ourFacesMenu, "ourFacesMenu", ourFaceQuery,
       cxGridDBTableView5, "cxGridDBTableView5");

  ExecContactCard = [](TcontactEditorForm& card) { return card.exec(); };
  connect(deleteUserBtn, &QToolButton::clicked, this, &TSalePersonsPage::deleteUserBtnClick);
  connect(RzToolButton3, &QToolButton::clicked, this, &TSalePersonsPage::RzToolButton3Click);
  connect(BtnView, &QToolButton::clicked, this, &TSalePersonsPage::BtnViewClick);
  connect(BtnView1, &QToolButton::clicked, this, &TSalePersonsPage::BtnView1Click);
  // A double click views the person.
  connect(cxGridDBTableView4->View(), &QAbstractItemView::doubleClicked, this, &TSalePersonsPage::BtnViewClick);
  connect(cxGridDBTableView5->View(), &QAbstractItemView::doubleClicked, this, &TSalePersonsPage::BtnView1Click);
}

// Reads both lists with one statement whose %1 is the test of the side: "<> 1" for the client's,
// "= 1" for ours. A row with NULL in f_isOur passes neither test and so shows in neither list. The
// sale comes from the editor's Tag, so this must run again when the Tag changes.
void TSalePersonsPage::OpenPersons() {
  const QString sql = QStringLiteral(
      "SELECT *, (SELECT f_FullName FROM Contacts WHERE Contacts.f_Id = SaleContacts.f_contact) AS f_name "
      "FROM SaleContacts WHERE f_sale = @0 AND f_isOur %1 ORDER BY f_id");
  facesQuery->SQL = sql.arg(QStringLiteral("<> 1"));
  facesQuery->Params = {m_editor.Tag};
  facesQuery->Open();
  ourFaceQuery->SQL = sql.arg(QStringLiteral("= 1"));
  ourFaceQuery->Params = {m_editor.Tag};
  ourFaceQuery->Open();
  layoutColumns(cxGridDBTableView4, kPersonColumns);
  layoutColumns(cxGridDBTableView5, kPersonColumns);
}

// The client id also picks the menu: 0 fills ours, any other value the client's. A call with 0
// therefore leaves the client's menu as it was, and emptying that one takes ClearClientMenu.
void TSalePersonsPage::BuildPersonMenus(qint64 clientId) {
  QMenu* menu = clientId ? facesMenu : ourFacesMenu;
  if (!menu) return;  // taken away by the rights of a guest
  // Without this a second call would add the same people again; the old items and their
  // connections go with it.
  menu->clear();
  for (const SaleExtras::TPerson& p : SaleExtras::PersonChoices(*m_db, clientId)) {
    QAction* item = menu->addAction(p.Name);
    item->setData(p.ContactId);
    // Copied for the handler, which runs long after the loop's p is gone.
    const qint64 contact = p.ContactId;
    if (clientId)
      connect(item, &QAction::triggered, this, [this, contact] { AddFace_Click(contact); });
    else
      connect(item, &QAction::triggered, this, [this, contact] { AddOurFace_Click(contact); });
  }
}

// The new row's key is kept over the rereading, so that the added person can be made current in
// the fresh list.
void TSalePersonsPage::AddFace_Click(qint64 contactId) {
  if (!m_editor.RequireChange()) return;
  const qint64 row = SaleExtras::AddPerson(*m_db, m_session, m_editor.Tag, contactId, false);
  OpenPersons();
  cxGridDBTableView4->LocateKey(row);
}

// As AddFace_Click, but the last argument marks the person as ours, and the row is then sought in
// our grid.
void TSalePersonsPage::AddOurFace_Click(qint64 contactId) {
  if (!m_editor.RequireChange()) return;
  const qint64 row = SaleExtras::AddPerson(*m_db, m_session, m_editor.Tag, contactId, true);
  OpenPersons();
  cxGridDBTableView5->LocateKey(row);
}

// Shared by both delete buttons. The right to change is checked first, then that a row is current,
// and the question comes last, so nobody confirms a deletion that cannot start.
void TSalePersonsPage::deletePerson(TGrid* grid, TDataSet* query) {
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  const QVariant current = grid->CurrentKey();
  if (query->IsEmpty() || !current.isValid()) {
    ask.Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  SaleExtras::DeletePerson(*m_db, m_session, current.toLongLong());
  OpenPersons();
}

void TSalePersonsPage::deleteUserBtnClick() { deletePerson(cxGridDBTableView4, facesQuery); }

void TSalePersonsPage::RzToolButton3Click() { deletePerson(cxGridDBTableView5, ourFaceQuery); }

// Needs no right to change the sale, but does nothing for a guest. ourSide must match the grid
// passed in, as it decides where the row is sought afterwards.
void TSalePersonsPage::viewPerson(TGrid* grid, TDataSet* query, bool ourSide) {
  if (m_session.IsGuest()) return;
  const QVariant current = grid->CurrentKey();
  if (query->IsEmpty() || !current.isValid()) return;
  // The contact is read afresh by the row's key. An empty value turns into 0, and then no card
  // opens.
  const qint64 contact =
      m_db->Scalar(QStringLiteral("SELECT f_contact FROM SaleContacts WHERE f_id = @0"), {current}).toLongLong();
  if (!contact) return;
  TcontactEditorForm card(m_db, m_session, &m_editor);
  card.Tag = int(contact);
  card.OpenHelpStart = [this] { return m_editor.ShowHelpStart(); };
  // The card lives on the stack, so whatever replaces ExecContactCard must be finished with it on
  // return. The result is ignored: the lists are reread even after a cancelled card.
  ExecContactCard(card);
  // The name may have changed.
  OpenPersons();
  (ourSide ? cxGridDBTableView5 : cxGridDBTableView4)->LocateKey(current);
}

void TSalePersonsPage::BtnViewClick() { viewPerson(cxGridDBTableView4, facesQuery, false); }

void TSalePersonsPage::BtnView1Click() { viewPerson(cxGridDBTableView5, ourFaceQuery, true); }

void TSalePersonsPage::ClearClientMenu() {
  if (facesMenu) facesMenu->clear();
}

// The view buttons are left out because looking at a person changes nothing in the sale.
QList<QWidget*> TSalePersonsPage::Commands() const { return {RzToolButton1, deleteUserBtn, RzToolButton2, RzToolButton3}; }
