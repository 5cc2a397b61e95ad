/*
 * Shows the business's own employees in a grid and lets an administrator add, edit or delete them.
 * The constructor builds the buttons, the query and the grid but loads nothing: the list fills on
 * the first Reopen, and the buttons follow the user's rights once ApplyRights is called. Adding
 * and editing both run through openCard, deleting goes to OwnOrganisations, and each path ends in
 * Reopen so that the grid shows what the database holds.
 */
#include "TfrmSotrudnik.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientCardHost.h"
#include "Errors.h"
#include "GridColumns.h"
#include "OwnOrganisations.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TcontactEditorForm.h"
#include "HelpKey.h"

namespace OO = OwnOrganisations;

namespace {
// Reopen and the constructor share this table. The key f_Id is deliberately absent: the grid finds
// rows by it, but it has no caption here.
const TGridColumns kStaffColumns = {{"f_fullname", "ФИО"},
                               {"f_ValueDol", "Должность"},
                               {"f_EMail", "Электронная почта"},
                               {"f_login", "Логин доступа в программу"}};
}

TfrmSotrudnik::TfrmSotrudnik(TConnection* connection, TSession& session, QWidget* parent) : QWidget(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("frmSotrudnik"));
  setWindowTitle(QStringLiteral("Сотрудники"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  const auto button = [&](const char* name, const QString& caption) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    bar->addWidget(b);
    return b;
  };
  addOurFaceBtn = button("addOurFaceBtn", QStringLiteral("Добавить "));
  editOutFaceBtn = button("editOutFaceBtn", QStringLiteral("Редактировать "));
  deleteOurFaceBtn = button("deleteOurFaceBtn", QStringLiteral("Удалить "));
  bar->addStretch(1);
  RzToolButton4 = button("RzToolButton4", QStringLiteral("?"));
  HelpKey::Set(RzToolButton4, QStringLiteral("Emploee"));
  layout->addLayout(bar);
  ourFaceQuery = new TDataSet(&db(), this);
  ourFaceQuery->setObjectName(QStringLiteral("ourFaceQuery"));
  grid = new TGrid(this);
  grid->setObjectName(QStringLiteral("ourFaceGrid"));
  grid->SetDataSet(ourFaceQuery);
  grid->SetKeyField(QStringLiteral("f_Id"));
  grid->SetFilterRowVisible(true);
  SetGridCaptions(grid, kStaffColumns);
  layout->addWidget(grid, 1);

  connect(addOurFaceBtn, &QToolButton::clicked, this, &TfrmSotrudnik::addOurFaceBtnClick);
  connect(editOutFaceBtn, &QToolButton::clicked, this, &TfrmSotrudnik::editOutFaceBtnClick);
  connect(deleteOurFaceBtn, &QToolButton::clicked, this, &TfrmSotrudnik::deleteOurFaceBtnClick);
  // The host is looked up at the click, so one set after construction is used; without a help
  // function the button does nothing.
  connect(RzToolButton4, &QToolButton::clicked, this, [this] {
    if (Host().ShowButtonHelp) Host().ShowButtonHelp(QStringLiteral("Emploee"));
  });
}

TConnection& TfrmSotrudnik::db() const { return *m_connection; }

void TfrmSotrudnik::ApplyRights() {
  const bool admin = m_session.IsAdmin();
  for (QToolButton* b : {addOurFaceBtn, editOutFaceBtn, deleteOurFaceBtn}) b->setEnabled(admin);
}

// The key is taken before Open, while the old rows are still there to read it from.
void TfrmSotrudnik::Reopen() {
  const QVariant key = grid->CurrentKey();
  ourFaceQuery->SQL = OO::EmployeeListSql();
  ourFaceQuery->Params.clear();
  ourFaceQuery->Open();
  ShowOnlyColumns(grid, kStaffColumns);
  // Without an old key, or when its row is gone, as after a deletion, the first displayed row
  // becomes current. SourceRow turns its displayed position into the data set's row.
  if (!(key.isValid() && grid->LocateKey(key)) && grid->RowCount() > 0)
    grid->SetCurrentRow(grid->Model()->SourceRow(0));
}

// Returns true when the command must stop, after showing the reason. The handlers ask this
// themselves and do not rely on disabled buttons.
bool TfrmSotrudnik::refuseUnlessAdmin() {
  const QString refusal = OO::CheckAdmin(m_session);
  if (refusal.isEmpty()) return false;
  TUtility::Warning(refusal);
  return true;
}

// Tag carries the id both ways: 0 asks for a new employee, and after exec it holds the saved one.
// If 0 comes back as 57, the grid moves to 57; if it stays 0, Reopen's choice of row stands.
void TfrmSotrudnik::openCard(int id) {
  TcontactEditorForm card(&db(), m_session, window());
  card.Tag = id;
  card.OpenHelpStart = Host().ShowHelpStart;
  card.exec();
  const int saved = card.Tag;
  Reopen();
  if (id == 0 && saved != 0) grid->LocateKey(QVariant(qint64(saved)));
}

void TfrmSotrudnik::addOurFaceBtnClick() {
  if (refuseUnlessAdmin()) return;
  openCard(0);
}

void TfrmSotrudnik::editOutFaceBtnClick() {
  if (refuseUnlessAdmin()) return;
  // An invalid key would convert to 0, which openCard takes as a request for a new employee.
  if (grid->RowCount() == 0 || !grid->CurrentKey().isValid()) return;
  openCard(grid->CurrentKey().toInt());
}

void TfrmSotrudnik::deleteOurFaceBtnClick() {
  if (refuseUnlessAdmin()) return;
  if (grid->RowCount() == 0 || !grid->CurrentKey().isValid()) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранный контакт?"))) return;
  try {
    OO::DeleteEmployee(db(), m_session, grid->CurrentKey().toLongLong());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // Runs after a failed deletion too, since the list may have changed meanwhile.
  Reopen();
}
