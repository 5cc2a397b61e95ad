// Saving a sale with 1,000 lines into "Оплачено с отгрузкой" (1,000 stock
// updates and the history), and the row work of an opening (the sale row, the
// paid sum and the debt) of a sale with 200 payments. Each run a fresh process,
// each on a fresh copy of the filled database file.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace {

qint64 fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (777, 'ООО «Клиент»')"));
  c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState) VALUES (777, 1, '2026-01-10', 0)"));
  const qint64 sale = c.LastInsertId();
  for (int i = 0; i < 1000; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Products (f_Name, f_FactQ) VALUES (@0, 100000)"), {QStringLiteral("Товар %1").arg(i)});
    c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_SizeInt, f_TotalSummFloat) VALUES (@0, @1, 3, 30)"),
           {sale, c.LastInsertId()});
  }
  for (int i = 0; i < 200; ++i) c.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Summ) VALUES (@0, 10)"), {sale});
  t.Commit();
  return sale;
}

// One run: a fresh copy of the filled file, then the job timed once (ms).
double median(const QString& base, const QString& work, const std::function<void(TConnection&)>& job) {
  QFile::remove(work);
  QFile::copy(base, work);
  TConnection c(work);
  c.Open();
  return Bench::TimeMs([&] { job(c); });
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("base.ovdb"));
    const qint64 sale = fill(base);
    return Bench::RunAndReport({base, QString::number(sale)}, Bench::Runs());
  }
  const QString base = args.value(0);
  const QString work = dir.filePath(QStringLiteral("work.ovdb"));
  const qint64 sale = args.value(1).toLongLong();
  TSession admin;
  admin.UserId = 1;
  admin.UserAccess = kRoleAdmin;

  const double save = median(base, work, [&](TConnection& c) {
    SaleStore::TSaleInput in;
    in.ClientId = 777;
    in.Number = QStringLiteral("1");
    in.Date = QStringLiteral("10.01.2026");
    in.Summ = 30000;
    in.StatusCode = 6;
    if (!SaleStore::SaveSale(c, admin, sale, in).Saved) std::fprintf(stderr, "not saved\n");
  });
  const double open = median(base, work, [&](TConnection& c) {
    TDataSet q(&c);
    q.SQL = QStringLiteral("SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Currency) AS f_CurrencyName "
                           "FROM Sales WHERE f_Id = @0");
    q.Params = {sale};
    q.Open();
    TDataSet lines(&c);
    lines.SQL = QStringLiteral("SELECT *, (SELECT f_factq FROM Products p WHERE p.f_id = sp.f_Product) AS f_fact "
                               "FROM SaleProducts sp WHERE f_Sale = @0");
    lines.Params = {sale};
    lines.Open();
    SaleStore::StoredTotals(c, sale);
    SaleStore::Debt(c, sale, 30000);
    SaleStore::StoreDebt(c, sale);
  });
  Bench::Emit(QStringLiteral("save into \"Оплачено с отгрузкой\", 1,000 lines"), save, 200);
  Bench::Emit(QStringLiteral("opening rows (sale, 1,000 lines, 200 payments, debt)"), open, 300);
  return 0;
}
