// The providers window over 2,000 providers and 100,000 stock movements, of
// which 20,000 are receipts from those providers: open the window, search by
// part of a name, move to another provider (which reopens its receipts).
// Goal: 0.3 s per step, each the first of its kind in a fresh process.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TSession.h"
#include "TfrmProviders.h"

namespace {

constexpr int kProviders = 2000;
constexpr int kProducts = 5000;
constexpr int kMovements = 100000;
// The first 20,000 movements become the receipts, which gives 10 to each of the 2,000 providers.
constexpr int kReceipts = 20000;

// All 107,000 rows go in under one transaction, so they are committed once and not one by one. The
// rows refer to each other by computed numbers, which counts on ids that start at 1 in a new
// database.
void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  for (int i = 0; i < kProviders; ++i)
    c.Exec(QStringLiteral("INSERT INTO Providers (f_provId, f_FullName, f_ShortName, f_Urad, f_Factad, f_Korad, f_Phone, "
                          "f_Email, f_Web) VALUES (@0, @1, @2, @3, @3, @3, @4, @5, @6)"),
           {QStringLiteral("P-%1").arg(i), QStringLiteral("ООО «Поставщик %1»").arg(i), QStringLiteral("Поставщик %1").arg(i),
            QStringLiteral("г. Москва, ул. Складская, д. %1").arg(i), QStringLiteral("+7 495 000-%1").arg(i),
            QStringLiteral("p%1@example.ru").arg(i), QStringLiteral("p%1.example.ru").arg(i)});
  for (int i = 0; i < kProducts; ++i)
    c.Exec(QStringLiteral("INSERT INTO Products (f_Name, f_factq) VALUES (@0, 100)"), {QStringLiteral("Товар %1").arg(i)});
  for (int i = 0; i < kMovements; ++i) {
    // Product ids run from 1 to 5,000 and repeat, so a product gets 20 movements, 4 of them
    // receipts.
    const int product = 1 + i % kProducts;
    if (i < kReceipts) {
      // Ids count from 1 but the names from 0, hence provider - 1 in the name below. For i = 2005
      // the provider is 6, stored as "Поставщик 5".
      const int provider = 1 + i % kProviders;
      c.Exec(QStringLiteral("INSERT INTO ProductOperations (f_date, f_prod, f_type, f_contr, f_contrName, f_contrType, "
                            "f_debtor, f_syscomment, f_price, f_summ, f_shipping) "
                            "VALUES ('2026-01-10', @0, 0, @1, @2, 'Поставщик', 5, @3, 10, 50, 105)"),
             {product, provider, QStringLiteral("ООО «Поставщик %1»").arg(provider - 1), QString::number(i)});
    } else {
      // The f_contr numbers 1 to 3,000 overlap the provider ids, so f_contr alone does not tell a
      // receipt from a sale; f_type and f_contrType do.
      c.Exec(QStringLiteral("INSERT INTO ProductOperations (f_date, f_prod, f_type, f_saleid, f_contr, f_contrName, "
                            "f_contrType, f_sale, f_price, f_summ, f_shipping) "
                            "VALUES ('2026-01-10', @0, 1, @1, @1, 'Клиент', 'Клиент', 2, 10, 20, 98)"),
             {product, 1 + i % 3000});
    }
  }
  t.Commit();
}

// One step, the first of its kind in this process: wall time in ms.
double best(const std::function<void()>& job, const std::function<void()>& before = {}) {
  // Preparation stays outside the measured time.
  if (before) before();
  return Bench::TimeMs(job);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // An argument names a database made by an earlier run, which is reused.
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  const QString path = args.value(0, dir.filePath(QStringLiteral("bench.ovdb")));
  if (!Bench::IsChild(argc, argv)) {
    // A named file that does not exist yet is filled and stays for the next run. The default one
    // lives in dir, which is removed only after the children have finished.
    if (!QFile::exists(path)) fill(path);
    return Bench::RunAndReport({path}, Bench::Runs());
  }
  TConnection c(path);
  c.Open();
  TSession s;
  s.UserAccess = kRoleAdmin;
  s.UserId = 1;
  s.LoggedIn = true;
  s.CanSklad = true;
  Bench::Session() = s;

  TfrmProviders form(&c, Bench::Session());
  form.resize(1200, 800);
  int all = 0;
  // Building the form is not timed, only showing it. The events are processed inside the job so
  // that painting counts too.
  const double open = best([&] {
    form.hide();
    form.show();
    all = form.ProviderQuery->RecordCount();
    QCoreApplication::processEvents();
  });
  int found = 0;
  // The typed text is lower case and the stored names are capitalised. Ignoring case, 12, 120 to
  // 129 and 1200 to 1299 make 111 names.
  const double search = best([&] {
    form.finderProv->setText(QStringLiteral("поставщик 12"));
    found = form.ProviderQuery->RecordCount();
    QCoreApplication::processEvents();
  }, [&] { form.finderProv->clear(); });
  // The full list has to be back before the next step, which goes to row 200.
  form.finderProv->clear();
  int receipts = 0;
  int row = 100;
  // The preparation adds 100 first, so the row chosen is 200. No mouse event is sent, so the click
  // handler is called directly.
  const double move = best([&] {
    form.provGrid->SetCurrentRow(row);
    form.provGridTableViewCellClick();
    receipts = form.QPrixod->RecordCount();
    QCoreApplication::processEvents();
  }, [&] { row += 100; });
  Bench::Emit(QStringLiteral("open providers window, %1 providers").arg(all), open, 300);
  Bench::Emit(QStringLiteral("search, %1 found").arg(found), search, 300);
  Bench::Emit(QStringLiteral("move to another provider with %1 receipts").arg(receipts), move, 300);
  return 0;
}
