/*
 * Lists the user accounts and lets an administrator add, edit and delete them, give a new user
 * access to the existing clients and switch the list of logins at sign-in. Adding and editing
 * share one editor window: the account is put into it, the dialog is run, and the result goes to
 * UsersAdmin, whose error text is empty on success. Refresh rereads the table after changes and
 * keeps the selection by user id, not by row.
 */
#include "TUsersForm.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TSession.h"
#include "TUtility.h"
#include "TuserEditorForm.h"
#include "UsersAdmin.h"
#include "HelpKey.h"

TUsersForm::TUsersForm(TConnection* connection, TSession& session, QWidget* parent) : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("UsersForm"));
  setWindowTitle(QStringLiteral("Пользователи"));

  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  addButton = new QPushButton(QStringLiteral("Добавить "), this);
  addButton->setObjectName(QStringLiteral("addButton"));
  // Both buttons share addButtonClick, which tells them apart by this property: 1 adds and 2
  // edits.
  addButton->setProperty("Tag", 1);
  editButton = new QPushButton(QStringLiteral("Редактировать"), this);
  editButton->setObjectName(QStringLiteral("editButton"));
  editButton->setProperty("Tag", 2);
  deleteButton = new QPushButton(QStringLiteral("Удалить "), this);
  deleteButton->setObjectName(QStringLiteral("deleteButton"));
  helpButton = new QPushButton(QStringLiteral("?"), this);
  helpButton->setObjectName(QStringLiteral("helpButton"));
  HelpKey::Set(helpButton, QStringLiteral("UserList"));
  for (QPushButton* b : {addButton, editButton, deleteButton, helpButton}) {
    b->setAutoDefault(false);
    bar->addWidget(b);
  }
  bar->addStretch();
  layout->addLayout(bar);

  showLogins = new QCheckBox(QStringLiteral("Показывать список логинов при входе в систему"), this);
  showLogins->setObjectName(QStringLiteral("showLogins"));
  layout->addWidget(showLogins);

  // The dataset and the model are children of the window, so Qt deletes them with it.
  m_users = new TDataSet(connection, this);
  m_model = new TDataSetModel(m_users, this);
  // The key field lets SelectedUserId and SelectUser work with ids although the f_Id column is
  // hidden from the user.
  m_model->SetKeyField(QStringLiteral("f_Id"));
  m_model->SetCaption(QStringLiteral("f_Login"), QStringLiteral("Логин"));
  m_model->SetCaption(QStringLiteral("f_Access"), QStringLiteral("Права доступа"));
  grid = new QTableView(this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setModel(m_model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(grid, 1);

  for (const QString& text :
       {QStringLiteral("При нажатии на кнопку \"Редактировать\", при выделенном пользователе в таблице, открывается "
                       "форма редактирования учётной записи. На этой форме Вы можете:"),
        QStringLiteral("1. Назначить имя, пароль и права доступа;"),
        QStringLiteral("2. Назначить вкладки, доступные для пользователей.")}) {
    auto* note = new QLabel(text, this);
    note->setWordWrap(true);
    layout->addWidget(note);
  }

  statusLabel = new QLabel(this);
  statusLabel->setObjectName(QStringLiteral("statusLabel"));
  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("progressBar"));
  statusLabel->hide();
  progressBar->hide();
  layout->addWidget(statusLabel);
  layout->addWidget(progressBar);

  // One editor serves every add and edit, so SetAccount must come before each exec to replace the
  // previous account.
  Editor = new TuserEditorForm(connection, this);

  connect(addButton, &QPushButton::clicked, this, &TUsersForm::addButtonClick);
  connect(editButton, &QPushButton::clicked, this, &TUsersForm::addButtonClick);
  connect(deleteButton, &QPushButton::clicked, this, &TUsersForm::deleteButtonClick);
  connect(helpButton, &QPushButton::clicked, this, &TUsersForm::helpButtonClick);
  connect(showLogins, &QCheckBox::clicked, this, &TUsersForm::showLoginsClick);
  // The grid has no Tag property, so a double click could not go through addButtonClick: the
  // missing value would read as 0 and open the editor for a new user.
  connect(grid, &QTableView::doubleClicked, this, [this] { AddOrEdit(2); });
  resize(520, 420);
}

TUsersForm::~TUsersForm() = default;

void TUsersForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Refresh();
}

void TUsersForm::Refresh() {
  // The id is taken before the query is reopened, because the rows are replaced. On the first show
  // nothing is selected and it is 0.
  const int keep = SelectedUserId();
  // No password column: the list never carries the stored hashes.
  m_users->SQL = QStringLiteral("SELECT f_Id, f_Login, f_Access FROM Users ORDER BY f_Id");
  m_users->Open();
  // The column is looked up and hidden after Open, once the fields of the query are known.
  grid->setColumnHidden(m_model->FieldColumn(QStringLiteral("f_Id")), true);
  SelectUser(keep);
  // The box is being set to the stored value, which must not look like a change made by the user.
  const QSignalBlocker block(showLogins);
  showLogins->setChecked(UsersAdmin::ShowLoginsChecked(*m_connection));
}

int TUsersForm::RowCount() const { return m_model->rowCount(); }

// Returns 0 when no row is current, and callers treat 0 as no user.
int TUsersForm::SelectedUserId() const {
  const QModelIndex current = grid->currentIndex();
  if (!current.isValid()) return 0;
  return m_model->Key(current.row()).toInt();
}

// An id that is not found selects the first row, for instance after the selected user was deleted.
// With ids 1, 4, 7, the id 4 selects row 1 and the id 9 selects row 0. An empty list is left
// without a selection.
void TUsersForm::SelectUser(int userId) {
  int row = 0;
  for (int r = 0; r < m_model->rowCount(); ++r)
    if (m_model->Key(r).toInt() == userId) row = r;
  if (m_model->rowCount() == 0) return;
  // The current cell is placed in the login column because f_Id is hidden. SelectedUserId reads
  // this current cell.
  grid->setCurrentIndex(m_model->index(row, m_model->FieldColumn(QStringLiteral("f_Login"))));
  grid->selectRow(row);
}

// Returns true when the command must stop, after the user has been told why.
bool TUsersForm::refuseUnlessAdmin() {
  const QString refusal = UsersAdmin::CheckAdmin(m_session);
  if (refusal.isEmpty()) return false;
  TUtility::Warning(refusal);
  return true;
}

void TUsersForm::addButtonClick() {
  // There is no sender when the slot is called directly and not by a signal; that counts as
  // adding.
  const QObject* s = sender();
  AddOrEdit(s ? s->property("Tag").toInt() : 1);
}

void TUsersForm::AddOrEdit(int tag) {
  if (refuseUnlessAdmin()) return;
  if (tag == 2)
    editUser();
  else
    addUser();
}

void TUsersForm::editUser() {
  if (RowCount() == 0 || SelectedUserId() == 0) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  const int id = SelectedUserId();
  Editor->SetConnection(m_connection);
  Editor->SetAccount(UsersAdmin::Load(*m_connection, id), UsersAdmin::IsLastAdmin(*m_connection, id));
  if (Editor->exec() != QDialog::Accepted) return;
  TUserAccount account = Editor->Account();
  const QString error = UsersAdmin::Save(*m_connection, m_session, account);
  // The list is reread before the error is looked at, so it shows what is stored whether or not
  // the save went through.
  Refresh();
  if (!error.isEmpty()) {
    TUtility::Warning(error);
    return;
  }
  TUtility::Info(QStringLiteral("Настройки доступа к вкладкам будут применены после перезапуска программы"));
}

void TUsersForm::addUser() {
  Editor->SetConnection(m_connection);
  Editor->SetAccount(TUserAccount::NewDefaults());
  if (Editor->exec() != QDialog::Accepted) return;
  TUserAccount account = Editor->Account();
  const QString error = UsersAdmin::Save(*m_connection, m_session, account);
  if (!error.isEmpty()) {
    TUtility::Warning(error);
    return;
  }
  // The new row has to be in the list before it can be selected. After a failed save neither
  // happens, and no access is offered.
  Refresh();
  SelectUser(account.Id);
  // The account is already saved at this point. Answering no, or a stopped run, leaves the user in
  // place and just ends the questions about access.
  if (!TUtility::AskYesNo(QStringLiteral("Разрешить новому пользователю просмотр данных по текущим клиентам?")))
    return;
  // Editing is offered once viewing has been granted in full: mode 1 runs first, and mode 2
  // follows on a second yes.
  if (!GrantAllClients(account.Id, 1).Ok()) return;
  if (TUtility::AskYesNo(QStringLiteral("Разрешить новому пользователю редактирование данных по текущим клиентам?")))
    GrantAllClients(account.Id, 2);
}

// Runs the grant while showing its progress and hides the bar and label again whatever the
// outcome. A stopped run is reported here, so callers need just test Ok.
TGrantResult TUsersForm::GrantAllClients(int userId, int mode) {
  statusLabel->setText(mode == 2 ? QStringLiteral("Разрешаем редактирование данных по клиентам.")
                                 : QStringLiteral("Открываем доступ к клиентам."));
  statusLabel->show();
  progressBar->show();
  const TGrantResult r = ClientAccess::GrantAllClients(*m_connection, userId, mode, [this](int done, int total) {
    // Keeps the range from becoming 0 to 0, which the bar would draw as endless activity when
    // there are no clients.
    progressBar->setMaximum(std::max(1, total));
    progressBar->setValue(done);
    // Lets the window repaint during the loop. Clicks and keys are held back, so no other command
    // can start from this window before the grant ends.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  progressBar->reset();
  progressBar->hide();
  statusLabel->hide();
  if (!r.Ok()) TUtility::Warning(r.StoppedText());
  return r;
}

void TUsersForm::deleteButtonClick() {
  if (refuseUnlessAdmin()) return;
  const int id = SelectedUserId();
  if (RowCount() == 0 || id == 0) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  // The last administrator is refused before the question is asked, so the user does not confirm
  // something that cannot be done.
  if (UsersAdmin::IsLastAdmin(*m_connection, id)) {
    TUtility::Info(UsersAdmin::LastAdminText());
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  const QString error = UsersAdmin::Delete(*m_connection, m_session, id);
  // The deleted id is no longer found, so the selection falls to the first row. After a failed
  // delete the same user stays selected.
  Refresh();
  if (!error.isEmpty()) TUtility::Warning(error);
}

// The click has already changed the box when this runs, so the new state is sent to be stored and
// has to be reversed on an error.
void TUsersForm::showLoginsClick() {
  const QString error = UsersAdmin::SetShowLoginsChecked(*m_connection, m_session, showLogins->isChecked());
  if (error.isEmpty()) return;
  // Refused: the box goes back to what is stored.
  const QSignalBlocker block(showLogins);
  showLogins->setChecked(UsersAdmin::ShowLoginsChecked(*m_connection));
  TUtility::Warning(error);
}

void TUsersForm::helpButtonClick() {
  // OpenHelp is tested first, since calling it when nothing is set would fail; the button then
  // does nothing. The key is the one attached to the button in the constructor.
  if (OpenHelp) OpenHelp(HelpKey::Of(helpButton));
}
