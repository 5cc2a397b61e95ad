// The lines of a sale of 1,000 lines: adding, editing and deleting one line
// (with its history line, movement row, the sale's totals and the lines list
// read again as the editor shows it), the discount over all lines, and
// deleting 500 selected lines. Each run a fresh process; in it each job is
// the median of five, each on a fresh copy of the filled database file, and
// each checked to have done its work (a line more or less, the totals moved).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>
#include <algorithm>
#include <cmath>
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

int lineCount(TConnection& c, qint64 sale) {
  return c.Scalar(QStringLiteral("SELECT count(*) FROM SaleProducts WHERE f_Sale = @0"), {sale}).toInt();
}

bool gFailed = false;
void expect(bool done, const char* what) {
  if (done) return;
  gFailed = true;
  std::fprintf(stderr, "not done: %s\n", what);
}

// The job on a fresh copy of the filled file, `repeats` times (ms each); the
// median of them. Every copy is checked to hold the filled sale before the
// job, and `done` checks the job's result after it.
double median(const QString& base, const QString& work, qint64 sale, const std::function<void(TConnection&)>& job,
              const std::function<bool(TConnection&)>& done, const char* what, int repeats = 5) {
  QVector<double> times;
  for (int r = 0; r < repeats; ++r) {
    QFile::remove(work);
    const bool copied = QFile::copy(base, work);
    TConnection c(work);
    c.Open();
    expect(copied && lineCount(c, sale) == 1000, "a fresh copy of the sale of 1,000 lines");
    times << Bench::TimeMs([&] { job(c); });
    expect(done(c), what);
  }
  return Bench::Median(times);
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

  // The totals of the filled sale, to see that each change reached them.
  double before = 0;
  {
    TConnection c(base);
    c.Open();
    before = SaleLines::Totals(c, sale).Summ;
  }
  const auto totalsChanged = [&](TConnection& c) { return std::abs(SaleLines::Totals(c, sale).Summ - before) > 0.001; };

  const double add = median(
      base, work, sale,
      [&](TConnection& c) {
        SaleLines::AddLine(c, admin, sale, QStringLiteral("1"), input(product, 1000), 10);
        reread(c, sale);
      },
      [&](TConnection& c) { return lineCount(c, sale) == 1001 && totalsChanged(c); }, "a line added, the totals changed");
  const double edit = median(
      base, work, sale,
      [&](TConnection& c) {
        const qint64 line = lineIds(c, sale, 500).last().toLongLong();
        auto in = input(product, 499);
        in.Size = 4;
        in.SizeText = QStringLiteral("4");
        in.Summ = 40;
        in.NdsSumm = 7.2;
        in.Total = 47.2;
        SaleLines::EditLine(c, admin, sale, line, QStringLiteral("1"), in, 5);
        reread(c, sale);
      },
      [&](TConnection& c) {
        const qint64 line = lineIds(c, sale, 500).last().toLongLong();
        return c.Scalar(QStringLiteral("SELECT f_SizeInt FROM SaleProducts WHERE f_Id = @0"), {line}).toDouble() == 4 &&
               totalsChanged(c);
      },
      "the line edited, the totals changed");
  const double remove = median(
      base, work, sale,
      [&](TConnection& c) {
        SaleLines::DeleteLines(c, admin, sale, QStringLiteral("1"), lineIds(c, sale, 1));
        reread(c, sale);
      },
      [&](TConnection& c) { return lineCount(c, sale) == 999 && totalsChanged(c); }, "a line deleted, the totals changed");
  const double discount = median(
      base, work, sale,
      [&](TConnection& c) {
        SaleLines::ApplyDiscount(c, admin, sale, 7.5);
        reread(c, sale);
      },
      totalsChanged, "the discount in the totals");
  const double remove500 = median(
      base, work, sale,
      [&](TConnection& c) {
        SaleLines::DeleteLines(c, admin, sale, QStringLiteral("1"), lineIds(c, sale, 500));
        reread(c, sale);
      },
      [&](TConnection& c) { return lineCount(c, sale) == 500 && totalsChanged(c); }, "500 lines deleted, the totals changed");
  Bench::Emit(QStringLiteral("add one line to 1,000"), add, 100);
  Bench::Emit(QStringLiteral("edit one line of 1,000"), edit, 100);
  Bench::Emit(QStringLiteral("delete one line of 1,000"), remove, 100);
  Bench::Emit(QStringLiteral("discount over 1,000 lines"), discount, 300);
  Bench::Emit(QStringLiteral("delete 500 selected lines"), remove500, 1000);
  return gFailed ? 1 : 0;
}
