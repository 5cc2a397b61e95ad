// The lines of a sale of 1,000 lines: adding, editing and deleting one line
// (with its history line, movement row, the sale's totals and the lines list
// read again as the editor shows it), the discount over all lines, and
// deleting 500 selected lines. Each run a fresh process on a fresh copy of
// the filled database file.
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
#include "SaleLines.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"

namespace {

SaleLines::TLineInput input(qint64 product, int i) {
  SaleLines::TLineInput in;
  in.ProductId = product;
  in.Name = QStringLiteral("Товар %1").arg(i);
  in.Units = QStringLiteral("шт");
  in.Size = 3;
  in.SizeText = QStringLiteral("3");
  in.Price = 10;
  in.Summ = 30;
  in.Rate = 18;
  in.NdsSumm = 5.4;
  in.Total = 35.4;
  in.TypePrice = QStringLiteral("Цена продажи");
  return in;
}

qint64 fill(const QString& path, const TSession& admin, qint64& product) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (777, 'ООО «Клиент»')"));
  c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date) VALUES (777, 1, '2026-01-10')"));
  const qint64 sale = c.LastInsertId();
  for (int i = 0; i < 1000; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Products (f_Name, f_FactQ) VALUES (@0, 1000)"), {QStringLiteral("Товар %1").arg(i)});
    product = c.LastInsertId();
    SaleLines::AddLine(c, admin, sale, QStringLiteral("1"), input(product, i), 0);
  }
  t.Commit();
  return sale;
}

// The editor's lines list read again after a change, with the totals.
void reread(TConnection& c, qint64 sale) {
  TDataSet lines(&c);
  lines.SQL = QStringLiteral("SELECT *, (SELECT f_factq FROM Products p WHERE p.f_Id = sp.f_Product) AS f_fact "
                             "FROM SaleProducts sp WHERE f_Sale = @0");
  lines.Params = {sale};
  lines.Open();
  SaleLines::Totals(c, sale);
}

QVariantList lineIds(TConnection& c, qint64 sale, int count) {
  TDataSet q(&c);
  q.SQL = QStringLiteral("SELECT f_Id FROM SaleProducts WHERE f_Sale = @0 ORDER BY f_Id LIMIT @1");
  q.Params = {sale, count};
  q.Open();
  QVariantList ids;
  for (q.First(); !q.Eof(); q.Next()) ids << q.Value(0);
  return ids;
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
  TSession admin;
  admin.UserId = 1;
  admin.UserAccess = kRoleAdmin;
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("base.ovdb"));
    qint64 product = 0;
    const qint64 sale = fill(base, admin, product);
    return Bench::RunAndReport({base, QString::number(sale), QString::number(product)}, Bench::Runs());
  }
  const QString base = args.value(0);
  const QString work = dir.filePath(QStringLiteral("work.ovdb"));
  const qint64 sale = args.value(1).toLongLong();
  const qint64 product = args.value(2).toLongLong();

  const double add = median(base, work, [&](TConnection& c) {
    SaleLines::AddLine(c, admin, sale, QStringLiteral("1"), input(product, 1000), 10);
    reread(c, sale);
  });
  const double edit = median(base, work, [&](TConnection& c) {
    const qint64 line = lineIds(c, sale, 500).last().toLongLong();
    auto in = input(product, 499);
    in.Size = 4.5;
    in.SizeText = QStringLiteral("4.5");
    SaleLines::EditLine(c, admin, sale, line, QStringLiteral("1"), in, 5);
    reread(c, sale);
  });
  const double remove = median(base, work, [&](TConnection& c) {
    SaleLines::DeleteLines(c, admin, sale, QStringLiteral("1"), lineIds(c, sale, 1));
    reread(c, sale);
  });
  const double discount = median(base, work, [&](TConnection& c) {
    SaleLines::ApplyDiscount(c, admin, sale, 7.5);
    reread(c, sale);
  });
  const double remove500 = median(base, work, [&](TConnection& c) {
    SaleLines::DeleteLines(c, admin, sale, QStringLiteral("1"), lineIds(c, sale, 500));
    reread(c, sale);
  });
  Bench::Emit(QStringLiteral("add one line to 1,000"), add, 100);
  Bench::Emit(QStringLiteral("edit one line of 1,000"), edit, 100);
  Bench::Emit(QStringLiteral("delete one line of 1,000"), remove, 100);
  Bench::Emit(QStringLiteral("discount over 1,000 lines"), discount, 300);
  Bench::Emit(QStringLiteral("delete 500 selected lines"), remove500, 1000);
  return 0;
}
