// The Excel imports against their goals, each run in a fresh process on a
// fresh copy of the database: 10,000 clients from .xlsx through 12 linked fields (4 of them
// reference lists) with contact, relation and owner (3 s); 10,000 products,
// half of them updating the catalogue by identifier (2 s); reading a
// 10,000 x 10 .xls (1.5 s); a goods list of 1,000 rows (1 s). Each figure
// includes reading the workbook; the figures are wall time, as a user waits.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "ExcelImport.h"
#include "TConnection.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "TXlsxWriter.h"

using namespace ExcelImport;

namespace {

// Size of the client, product and .xls parts. The .xls format ends at 65,536 rows per sheet, so
// this cannot grow beyond that.
constexpr int kRows = 10000;
constexpr int kSpecRows = 1000;

// In a run: the database copied afresh, then the job timed once (seconds).
double once(const std::function<void()> &prepare, const std::function<void()> &run) {
  // The preparation stays outside the timing, so copying the database does not count towards the
  // goal.
  prepare();
  // TimeMs gives milliseconds, while the goals here are in seconds.
  return Bench::TimeMs(run) / 1000.0;
}

// The unit is passed explicitly because the figure and the goal are both in seconds.
void report(const char *what, double seconds, double goal) {
  Bench::Emit(QString::fromUtf8(what), seconds, goal, QStringLiteral("s"));
}

// Ends the process with code 1 on an error or an incomplete import. The check runs inside the
// timed job, before report() is entered, so a failed import never yields a figure. Done has to
// count updated rows as well as new ones, since the products part expects all 10,000.
void check(const TResult &r, int rows) {
  if (!r.Error.isEmpty() || r.Done != rows) {
    std::fprintf(stderr, "import failed: %d rows, %s\n", r.Done,
                 qPrintable(r.Error));
    std::exit(1);
  }
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  // bench_excelimport [clients|products|xls|spec]: one part only. The bench
  // makes the database and the workbooks, then runs itself once per run for
  // the imports (the child is given the folder).
  const bool child = Bench::IsChild(argc, argv);
  const QStringList args = Bench::ChildArgs(argc, argv);
  // The parent's arguments start with the part name, the child's with the folder followed by the
  // part. For "products" the parent reads argument 0 and the child argument 1.
  const QString only = args.value(child ? 1 : 0);
  // An empty part name selects all four parts.
  auto wanted = [&](const char *part) {
    return only.isEmpty() || only == QLatin1String(part);
  };
  QTemporaryDir tempDir;
  // In a child this is the parent's folder, where the base database and the workbooks already lie.
  const QDir dir(child ? args.value(0) : tempDir.path());
  const QString base = dir.filePath(QStringLiteral("base.ovdb"));
  if (!child) {
    DatabaseFactory::CreateDatabase(base, QStringLiteral("admin"));
    TConnection c(base);
    c.Open();
    TTransaction t(c);
    // Creates user0 to user19. The client workbook names user0 to user24, so 2,000 of its 10,000
    // rows have an owner who is not in this table.
    for (int i = 0; i < 20; ++i)
      c.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES (@0, "
                            "'пользователь')"),
             {QStringLiteral("user%1").arg(i)});
    // The four reference lists that the client workbook draws on, with values 0 to 49 each. The
    // workbook uses 0 to 59, so in each of these columns 1,660 rows carry a value that is not in
    // the list yet.
    for (int list : {10, 1, 15, 4})
      for (int i = 0; i < 50; ++i)
        c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, "
                              "f_Value) VALUES (@0, @1)"),
               {list, QStringLiteral("Значение %1-%2").arg(list).arg(i)});
    // Only even identifiers are stored, ID-0 to ID-19998. The product workbook has ID-0 to ID-9999
    // and so meets 5,000 of them; the goods list has ID-1 to ID-1000 and meets 500.
    for (int i = 0; i < kRows; ++i)
      c.Exec(QStringLiteral("INSERT INTO Products (f_Name, f_IdentNum, "
                            "f_Group, f_Price) VALUES (@0, @1, 0, 1)"),
             {QStringLiteral("Товар %1").arg(i),
              QStringLiteral("ID-%1").arg(i * 2)});
    t.Commit();
  }
  const QString work = dir.filePath(QStringLiteral("work.ovdb"));
  // QFile::copy does not overwrite an existing file, so the work database left by an earlier part
  // or run has to be removed first.
  auto fresh = [&] {
    QFile::remove(work);
    QFile::copy(base, work);
  };
  // The imports receive this session as an argument, with the rights to change reference lists and
  // the stock set.
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;
  s.MayChangeCollections = true;
  s.CanSklad = true;

  // Clients.
  if (wanted("clients")) {
    // The path is worked out in both processes: the parent writes the workbook there, the child
    // reads it.
    const QString clients = dir.filePath(QStringLiteral("clients.xlsx"));
    if (!child) {
      TXlsxWriter w(clients);
      w.AddSheet(QStringLiteral("Клиенты"));
      for (int r = 0; r < kRows; ++r) {
        // The order of the values must match the column numbers in the links below. The numeric
        // columns are doubles, which hold ten-digit numbers exactly.
        const QVariantList row{
            QStringLiteral("ООО «Клиент %1»").arg(r),
            QStringLiteral("Клиент %1").arg(r),
            7700000000.0 + r,
            770001001.0,
            QStringLiteral("+7 495 000-%1").arg(r),
            QStringLiteral("c%1@example.ru").arg(r),
            QStringLiteral("www.c%1.ru").arg(r),
            QDateTime(QDate(2020, 1, 1).addDays(r % 1000), QTime(0, 0)),
            QStringLiteral("Значение 10-%1").arg(r % 60),
            QStringLiteral("Значение 1-%1").arg(r % 60),
            QStringLiteral("Значение 15-%1").arg(r % 60),
            QStringLiteral("Значение 4-%1").arg(r % 60),
            QStringLiteral("Иванов Иван %1").arg(r),
            QStringLiteral("Первый звонок"),
            QStringLiteral("user%1").arg(r % 25)};
        // Rows and columns count from 0 here, while the links count columns from 1: "ИНН:3" is the
        // value at index 2. There is no heading row, so data starts at row 0.
        for (int c = 0; c < row.size(); ++c)
          w.WriteValue(r, c, row[c]);
      }
      w.Close();
    }
    // Pairs of field name and column. The first twelve are the client's own fields, the last three
    // the contact, the relation and the owner.
    const QStringList links{"Полное наименование:1",
                            "Краткое наименование:2",
                            "ИНН:3",
                            "КПП:4",
                            "Телефон:5",
                            "E-Mail:6",
                            "Web адрес:7",
                            "Дата создания:8",
                            "Тип:9",
                            "Вид деятельности:10",
                            "Откуда узнали:11",
                            "Страна (юридический адрес):12",
                            "Контактное лицо:13",
                            "Отношения:14",
                            "Пользователь:15"};
    // Only a child measures; the parent has done its share once the workbook is written.
    if (child)
    report("10,000 clients, 12 fields, contact, relation, owner (.xlsx)",
           once(fresh,
                [&] {
                  // Opened inside the job because the preparation replaces the file first; a
                  // connection made earlier would not belong to the fresh copy. Opening it is
                  // therefore part of the figure.
                  TConnection c(work);
                  c.Open();
                  check(ImportClients(
                            c, s, 0,
                            ReadLinked(TXlsxReader::ReadSheet(clients), links)),
                        kRows);
                }),
           3.0);
  }

  // Products: every other identifier is in the catalogue.
  if (wanted("products")) {
    const QString products = dir.filePath(QStringLiteral("products.xlsx"));
    if (!child) {
      TXlsxWriter w(products);
      w.AddSheet(QStringLiteral("Товары"));
      for (int r = 0; r < kRows; ++r) {
        // With neither a heading row nor links, the columns can be told apart only by position, so
        // their order must stay as it is.
        const QVariantList row{QStringLiteral("Изделие %1").arg(r),
                               QStringLiteral("ID-%1").arg(r),
                               QStringLiteral("шт"),
                               100.5,
                               80.0,
                               90.0,
                               91.0,
                               92.0,
                               93.0,
                               110.0,
                               95.0,
                               QStringLiteral("Описание %1").arg(r),
                               1.0,
                               double(r % 100)};
        for (int c = 0; c < row.size(); ++c)
          w.WriteValue(r, c, row[c]);
      }
      w.Close();
    }
    if (child)
    report("10,000 products, half of them updates (.xlsx)",
           once(fresh,
                [&] {
                  TConnection c(work);
                  c.Open();
                  check(ImportProducts(
                            c, s, 0,
                            ReadProducts(TXlsxReader::ReadSheet(products))),
                        kRows);
                }),
           2.0);
  }

  // A 10,000 x 10 .xls made by xlwt.
  if (wanted("xls")) {
    const QString xls = dir.filePath(QStringLiteral("big.xls"));
    QProcess p;
    if (!child) {
    // The script is filled in through QString::arg, which replaces %1 and %2 but leaves Python's
    // %d and "c % 2" alone. Even columns hold text and odd ones numbers: row 2, column 1 is 2 *
    // 1.5 + 1 = 4.
    p.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import xlwt\nwb = xlwt.Workbook(encoding='utf-8')\nws "
                        "= wb.add_sheet('Лист1')\n"
                        "for r in range(%1):\n  for c in range(10):\n"
                        "    ws.write(r, c, 'Текст %d' % r if c % 2 == 0 else "
                        "r * 1.5 + c)\n"
                        "wb.save(r'%2')\n")
             .arg(kRows)
             .arg(xls)});
    // Waits up to two minutes. A false result also covers a Python that could not be started;
    // either way the bench stops before a run begins.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
      std::fprintf(stderr, "xlwt failed: %s\n",
                   p.readAllStandardError().constData());
      return 1;
    }
    }
    // No database is involved, so the preparation is empty.
    if (child)
    report("reading a 10,000 x 10 .xls",
           once([] {},
                [&] {
                  const TXlsxSheet sheet = TXlsxReader::ReadSheet(xls);
                  // A short read ends the process instead of reporting a time that is too good.
                  if (sheet.LastRowCount() != kRows)
                    std::exit(1);
                }),
           1.5);
  }

  // A goods list of 1,000 rows, half of the codes new to the catalogue.
  if (wanted("spec")) {
    const QString spec = dir.filePath(QStringLiteral("spec.xlsx"));
    if (!child) {
      TXlsxWriter w(spec);
      w.AddSheet(QStringLiteral("Спецификация"));
      const QStringList head{"Код",        "Наименование", "Цена",
                             "Количество", "Сумма",        "Ед"};
      // Unlike the other workbooks this one has a heading in row 0, so the goods start at row 1.
      for (int c = 0; c < head.size(); ++c)
        w.WriteString(0, c, head[c]);
      for (int r = 1; r <= kSpecRows; ++r) {
        // The fifth value, under "Сумма", is an invalid QVariant: the file carries a price and a
        // quantity but no sum.
        const QVariantList row{QStringLiteral("ID-%1").arg(r),
                               QStringLiteral("Позиция %1").arg(r),
                               10.0 + r,
                               2.0,
                               QVariant(),
                               QStringLiteral("шт")};
        for (int c = 0; c < row.size(); ++c)
          w.WriteValue(r, c, row[c]);
      }
      w.Close();
    }
    if (child)
    report("a goods list of 1,000 rows (.xlsx)",
           once(fresh,
                [&] {
                  TConnection c(work);
                  c.Open();
                  // The goods need a sale to belong to. It is added to the fresh copy within the
                  // timed job, and its id is read straight after the insert.
                  c.Exec(QStringLiteral(
                      "INSERT INTO Sales (f_Client, f_Number) VALUES (1, 1)"));
                  const qint64 sale = c.LastInsertId();
                  check(ImportGoodsList(
                            c, s, sale, ReadTable(TXlsxReader::ReadSheet(spec)),
                            {"Код", "Наименование", "Цена", "Количество",
                             "Сумма", "Ед"}),
                        kSpecRows);
                }),
           1.0);
  }
  // Reached after the wanted workbooks are written. The folder goes first and the part second, the
  // order in which the child reads them.
  if (!child) return Bench::RunAndReport({dir.path(), only}, Bench::Runs(3));
  return 0;
}
