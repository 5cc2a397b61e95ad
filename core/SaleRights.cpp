/*
 * Decides whether a session may change a sale by finding the sale's client and looking for it in
 * Clients under the edit condition ClientVisibility gives for the session. Administrators pass
 * before anything is read. RequireSale turns a refusal into a TRightsError.
 */
#include "SaleRights.h"

#include "ClientRegistry.h"
#include "TConnection.h"
#include "TSession.h"

TRightsError::TRightsError() : TAppError(kNoRightsText) {}

namespace SaleRights {

bool MayChangeClient(TConnection& db, const TSession& session, qint64 client) {
  if (session.IsAdmin()) return true;
  if (client == 0 || !ClientVisibility::MayChange(session)) return false;
  return db
      .Scalar(QStringLiteral("SELECT 1 FROM Clients WHERE f_InternalId = @0 AND ") +
                  ClientVisibility::ClientEditCondition(session),
              {client})
      .isValid();
}

qint64 ClientOfSale(TConnection& db, qint64 sale) {
  return db.Scalar(QStringLiteral("SELECT f_Client FROM Sales WHERE f_Id = @0"), {sale}).toLongLong();
}

bool MayChangeSale(TConnection& db, const TSession& session, qint64 sale) {
  if (session.IsAdmin()) return true;
  if (!ClientVisibility::MayChange(session)) return false;
  // A sale that does not exist gives client 0, which MayChangeClient refuses.
  return MayChangeClient(db, session, ClientOfSale(db, sale));
}

void RequireSale(TConnection& db, const TSession& session, qint64 sale) {
  if (!MayChangeSale(db, session, sale)) throw TRightsError();
}

}  // namespace SaleRights
