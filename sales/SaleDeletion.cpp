/*
 * Hands the question and the deletion to ClientSales::AskAndDeleteSale and returns its answer.
 */
#include "SaleDeletion.h"

#include "ClientSales.h"
#include "TSession.h"

namespace SaleDeletion {

bool AskAndDelete(TConnection& db, const TSession& session, qint64 saleId) {
  return ClientSales::AskAndDeleteSale(db, session, saleId);
}

}  // namespace SaleDeletion
