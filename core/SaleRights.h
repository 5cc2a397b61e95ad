#pragma once
#include <QtGlobal>

#include "Errors.h"

class TConnection;
struct TSession;

// Refused because the user may not change what he tried to change; the text
// is the program's rights message.
class TRightsError : public TAppError {
public:
  TRightsError();
};

// Who may change a sale and everything of it (lines, payments, expenses,
// persons, stages, documents, relations, parameters, files): a role that
// changes data (not "гость") and the edit right on the sale's client, i.e.
// the client is open to the user with ClientUsers.f_allowEdit set (or open to
// everybody). An administrator may change every sale. Viewing is not
// restricted here. The windows ask these to make an editor read-only and
// to disable its commands; the core routines that write check them again.
namespace SaleRights {

// May the session change the sales of the client (and open new ones)?
// Never for client 0, except for an administrator.
bool MayChangeClient(TConnection& db, const TSession& session, qint64 client);
// May the session change the sale? The client is the one the sale is stored
// with; a sale that does not exist may not be changed.
bool MayChangeSale(TConnection& db, const TSession& session, qint64 sale);

// The client stored with the sale (0 when the sale does not exist).
qint64 ClientOfSale(TConnection& db, qint64 sale);

// Throws TRightsError when the session may not.
void RequireSale(TConnection& db, const TSession& session, qint64 sale);

}  // namespace SaleRights
