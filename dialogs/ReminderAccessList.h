#pragma once
#include <QtGlobal>

class QListWidget;
class TConnection;
struct TSession;

// The user list of the reminder editor, shared by the calendar, the card's
// reminders and the list of open reminders.
namespace ReminderAccessList {

// "Выделить всех", then every user. mode 0 (new reminder): all ticked when
// the user shows his reminders to all users; mode 1: the users the reminder
// is shared with.
void Fill(QListWidget* list, int mode, qint64 reminder, TConnection& db, const TSession& session);
// Shares the reminder with the ticked users of such a list and no others.
void Save(QListWidget* list, qint64 reminder, qint64 client, TConnection& db);

}  // namespace ReminderAccessList
