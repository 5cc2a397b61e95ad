#include "SaleDeletion.h"

#include "ClientSales.h"
#include "TSession.h"

namespace SaleDeletion {

bool AskAndDelete(TConnection& db, qint64 saleId) {
  return ClientSales::AskAndDeleteSale(db, TSession::Current(), saleId);
}

}  // namespace SaleDeletion
