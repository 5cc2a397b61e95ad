/*
 * Edits the rights of users on one folder in a grid and saves them for that folder and its
 * subfolders. Tag must be set before showing, because FormShow reads the subtree and the stored
 * rights by it. Saving turns the grid back into a list of rights, gathers the subtree again and
 * passes both to ClientAccess, whose progress calls drive the bar and the status text. The window
 * closes only when the save succeeds.
 */
#include "TfmFoldersAccess.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "TConnection.h"
#include "TSession.h"
#include "TUtility.h"
#include "UsersAdmin.h"

namespace {
// These values index the grid's columns and must keep the order of the header labels set in the
// constructor.
enum Column { UserColumn = 0, EditColumn = 1, ViewColumn = 2 };

// The item has no owner until setItem gives it to the table. Its flags allow ticking but not
// editing of text.
QTableWidgetItem* checkItem(bool checked) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}
}  // namespace

TfmFoldersAccess::TfmFoldersAccess(TConnection* connection, TSession& session, QWidget* parent)
    : QDialog(parent), m_connection(connection), m_session(session) {
  setObjectName(QStringLiteral("fmFoldersAccess"));
  setWindowTitle(QStringLiteral("Доступ к папке"));
  setModal(true);

  auto* layout = new QVBoxLayout(this);
  grid = new QTableWidget(0, 3, this);
  grid->setObjectName(QStringLiteral("grid"));
  grid->setHorizontalHeaderLabels(
      {QStringLiteral("Пользователь"), QStringLiteral("Редактировать"), QStringLiteral("Просмотр")});
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setSectionResizeMode(UserColumn, QHeaderView::Stretch);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(grid, 1);

  auto* row = new QHBoxLayout;
  btnSave = new QPushButton(QStringLiteral("Сохранить"), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  // Keeps Enter from pressing either button, so rights are saved only on a deliberate click.
  btnSave->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  row->addStretch();
  row->addWidget(btnSave);
  row->addWidget(btnCancel);
  layout->addLayout(row);

  progressBar = new QProgressBar(this);
  progressBar->setObjectName(QStringLiteral("progressBar"));
  statusLabel = new QLabel(this);
  statusLabel->setObjectName(QStringLiteral("statusLabel"));
  layout->addWidget(progressBar);
  layout->addWidget(statusLabel);

  connect(btnSave, &QPushButton::clicked, this, &TfmFoldersAccess::btnSaveClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(480, 360);
}

void TfmFoldersAccess::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfmFoldersAccess::FormShow() {
  // Dropping all rows first also deletes their items, so ticks left from an earlier showing do not
  // survive.
  grid->setRowCount(0);
  progressBar->reset();
  statusLabel->clear();
  m_folders = ClientAccess::FolderWithSubfolders(*m_connection, Tag);
  FolderList = ClientAccess::IdList(m_folders);
  // The ticks come from the rights of the folder Tag alone; the subfolders' own rights are not
  // shown.
  const QVector<TFolderRight> rights = ClientAccess::ReadFolderRights(*m_connection, Tag);
  grid->setRowCount(int(rights.size()));
  for (int r = 0; r < rights.size(); ++r) {
    auto* user = new QTableWidgetItem(rights[r].Login);
    user->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    // The user's id travels with the login cell, and Rights reads it back from there, so no
    // separate list has to match the rows.
    user->setData(Qt::UserRole, rights[r].User);
    grid->setItem(r, UserColumn, user);
    grid->setItem(r, EditColumn, checkItem(rights[r].Edit));
    grid->setItem(r, ViewColumn, checkItem(rights[r].View));
  }
}

// Needs an item in all three cells of every row, as FormShow makes them, because item() gives null
// for an empty cell. The two ticks are read independently: Edit on with View off is returned just
// so.
QVector<TFolderRight> TfmFoldersAccess::Rights() const {
  QVector<TFolderRight> rights;
  for (int r = 0; r < grid->rowCount(); ++r) {
    TFolderRight right;
    right.User = grid->item(r, UserColumn)->data(Qt::UserRole).toInt();
    right.Login = grid->item(r, UserColumn)->text();
    right.Edit = grid->item(r, EditColumn)->checkState() == Qt::Checked;
    right.View = grid->item(r, ViewColumn)->checkState() == Qt::Checked;
    rights << right;
  }
  return rights;
}

void TfmFoldersAccess::setStatus(const QString& text) {
  statusLabel->setText(text);
  // The save runs on the window's own thread, so the label is repainted only if events are
  // processed here. User input is held back, which keeps a second click on the save button from
  // starting a save inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfmFoldersAccess::btnSaveClick() {
  // Checked before anything is read or written; a refusal leaves the window open.
  if (const QString refusal = UsersAdmin::CheckAdmin(m_session); !refusal.isEmpty()) {
    TUtility::Warning(refusal);
    return;
  }
  const QVector<TFolderRight> rights = Rights();
  // The subtree as it is now: folders may have been added since the window opened.
  m_folders = ClientAccess::FolderWithSubfolders(*m_connection, Tag);
  FolderList = ClientAccess::IdList(m_folders);

  setStatus(QStringLiteral("Сохраняем права доступа для папок."));
  // A maximum of 0 would turn the bar into a busy indicator, so an empty grid gives 1.
  progressBar->setMaximum(std::max(1, int(rights.size())));
  progressBar->setValue(0);
  // The folder rows and the clients' openings are saved together.
  bool first = true;
  const TGrantResult r = ClientAccess::SaveFolderAccess(*m_connection, m_folders, rights, [&](int done, int total) {
    if (first) {
      first = false;
      setStatus(QStringLiteral("Устанавливаем права доступа для клиентов."));
    }
    // The total replaces the user count set above, and must do so before the value, since
    // QProgressBar ignores values beyond its maximum. With 4 users and a total of 200, step 50
    // would be dropped while the maximum was still 4.
    progressBar->setMaximum(std::max(1, total));
    progressBar->setValue(done);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
  // On failure the window stays open with its ticks, so the save can be tried again.
  if (!r.Ok()) {
    statusLabel->clear();
    TUtility::Warning(r.NothingSavedText());
    return;
  }
  statusLabel->setText(QStringLiteral("Права доступа установлены."));
  progressBar->reset();
  accept();
}

void TfmFoldersAccess::ApplyToClient(int folder, qint64 client) {
  // Works from the stored rights and the given folder, not from Tag or the grid, so the window
  // need not have been shown.
  ClientAccess::ApplyToClient(*m_connection, folder, client);
}
