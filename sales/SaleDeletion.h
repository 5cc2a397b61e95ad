#pragma once
#include <QtGlobal>
class TConnection;
class TSession;

namespace SaleDeletion {
// Asks "Удаляемая продажа №… связана с клиентом …. Продолжить?"; on Yes writes the history line, deletes
// the sale and stamps the client's change date. True when the sale was deleted.
bool AskAndDelete(TConnection& db, const TSession& session, qint64 saleId);
}  // namespace SaleDeletion
