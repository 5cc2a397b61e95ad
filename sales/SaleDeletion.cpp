#include "SaleDeletion.h"

#include "ClientSales.h"
#include "TSession.h"
#include "Tdata.h"

namespace SaleDeletion {

bool AskAndDelete(QWidget* /*parent*/, qint64 saleId) {
  if (!data) return false;
  return ClientSales::AskAndDeleteSale(data->adoConnection, TSession::Current(), saleId);
}

}  // namespace SaleDeletion
