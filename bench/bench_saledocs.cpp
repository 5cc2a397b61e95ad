// Creating a document for a sale of 200 lines: the snapshot of the parties
// and totals, the 200 document lines, the counter's advance and the history
// line, in one transaction (the preview is not counted). Each run a fresh
// process with a database of its own.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "SaleDocs.h"
#include "TConnection.h"
#include "TSession.h"

// The parent process only calls Bench::RunAndReport; the child builds a database with one client,
// one sale and its 200 lines, then times SaleDocs::Create on it. The rows are committed before the
// timing starts, and their ids go into the call through the sale, contact and bank variables. The
// header's number is asked of SaleDocs::Proposal beforehand, so that this query stays outside the
// measured call.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport({}, Bench::Runs());
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TSession admin;
  admin.UserId = 1;
  admin.UserAccess = kRoleAdmin;
  admin.AutoNumberDocs = true;
  // Declared outside the block below, because the transaction ends with that block while the ids
  // are still needed by the timed call.
  qint64 sale = 0, contact = 0, bank = 0, ownBank = 0;
  {
    TTransaction t(c);
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (777, 'ООО «Клиент»', 'Клиент')"));
    c.Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_current, f_RukFIO) VALUES ('ООО «Мы»', 1, 'Петров Петр Петрович')"));
    c.Exec(QStringLiteral("INSERT INTO UserBanks (f_Name, f_UseToDoc) VALUES ('Наш банк', 1)"));
    // Each id has to be read straight after its own insert, since the next insert replaces what
    // LastInsertId returns.
    ownBank = c.LastInsertId();
    c.Exec(QStringLiteral("INSERT INTO Bangs (f_Client, f_Name) VALUES (777, 'Банк клиента')"));
    bank = c.LastInsertId();
    c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (777, 'Сидоров Иван Ильич')"));
    contact = c.LastInsertId();
    // The index 11 and the name 'Счет' must agree with h.DocType and h.TypeName below, and the
    // DocUserNomer row uses the same name.
    c.Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName) VALUES (11, 'Счет')"));
    c.Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Счет', '1')"));
    c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date) VALUES (777, 1, '2026-01-10')"));
    sale = c.LastInsertId();
    for (int i = 0; i < 200; ++i)
      c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Price, f_PriceFloat, f_Size, f_SizeInt, "
                            "f_Units, f_TotalSumm, f_TotalSummFloat) VALUES (@0, @1, '10', 10, '3', 3, 'шт', '30', 30)"),
             {sale, QStringLiteral("Товар %1").arg(i)});
    t.Commit();
  }
  SaleDocs::THeader h;
  h.Date = QStringLiteral("10.01.2026");
  h.TypeName = QStringLiteral("Счет");
  h.DocType = QStringLiteral("11");
  SaleDocs::TChoice choice{ownBank, bank, contact};
  SaleDocs::TFigures f;
  f.SaleNumber = QStringLiteral("1");
  f.TotalText = QStringLiteral("6,000.00");
  // The same amount as TotalText, and the sum of the lines: 200 lines of 3 × 10 = 30 give 6,000.
  f.Total = 6000;
  h.Number = SaleDocs::Proposal(c, h.TypeName);
  Bench::Measure(QStringLiteral("create a document of a sale with 200 lines"), 100,
                 [&] { SaleDocs::Create(c, admin, sale, 777, h, choice, f, true); });
  return 0;
}
