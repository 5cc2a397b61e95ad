/*
 * Moves reminder sharing between the database and a checkable list. Fill writes one row per user
 * under a heading row, and Save reads the same rows back, so both depend on the heading staying at
 * row 0.
 */
#include "ReminderAccessList.h"

#include <QListWidget>

#include "Reminders.h"
#include "TConnection.h"
#include "TSession.h"

namespace ReminderAccessList {

void Fill(QListWidget* list, int mode, qint64 reminder, TConnection& db, const TSession& session) {
  const QVector<Reminders::TAccessItem> items = Reminders::AccessItems(db, session, mode, reminder);
  // Keeps handlers of the list's item changes from running while the rows are built.
  const QSignalBlocker quiet(list);
  list->clear();
  auto* all = new QListWidgetItem(QStringLiteral("Выделить всех"), list);
  all->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  all->setCheckState(mode == 0 && session.ShowRememberAllUsers ? Qt::Checked : Qt::Unchecked);
  for (const Reminders::TAccessItem& i : items) {
    auto* item = new QListWidgetItem(i.Login, list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(i.Checked ? Qt::Checked : Qt::Unchecked);
    // Save takes the id from this role; the login is only the visible text.
    item->setData(Qt::UserRole, i.UserId);
  }
}

void Save(QListWidget* list, qint64 reminder, qint64 client, TConnection& db) {
  QVector<Reminders::TAccessItem> items;
  // Starts at 1 because row 0 is "Выделить всех", which has no user id.
  for (int i = 1; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    Reminders::TAccessItem a;
    a.UserId = item->data(Qt::UserRole).toInt();
    a.Login = item->text();
    a.Checked = item->checkState() == Qt::Checked;
    items << a;
  }
  Reminders::SaveAccess(db, reminder, client, items);
}

}  // namespace ReminderAccessList
