#pragma once
#include <QString>

class TConnection;
struct TSession;

// The free note of a client (Clients.f_Note, the card's "Примечание" tab).
namespace ClientNote {

inline const QString kHistoryKind = QStringLiteral("Клиент");
inline const QString kSaveClientFirstText = QStringLiteral("Сначала необходимо сохранить сведения о клиенте");

// "Для клиента "<name>" Изменен примечание на "<note>"".
QString HistoryText(const QString& clientName, const QString& note);

enum class TSaveResult { Saved, Refused, NoClient };
// Stores the note (apostrophes as double quotes; text gets the stored form),
// with a history line when it differs from the stored note, and stamps the
// client. A client not saved yet (0 or gone) gives NoClient. Throws TDbError.
TSaveResult Save(TConnection& db, const TSession& session, qint64 client, QString& text);
bool MayChange(TConnection& db, const TSession& session, qint64 client);

}  // namespace ClientNote
