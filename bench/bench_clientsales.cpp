// The client card's "Продажи и документы" on a big client: 5,000 sales,
// 10,000 documents, 20,000 payments and 10 sale parameter types with a value
// on every sale. Times the opening of the tab (both lists, the parameter
// columns, the sums) and "Карточка клиента (Excel)" (the reload of the list
// and the workbook written). Each figure is the first of its kind in a fresh
// process; offscreen.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "ClientCardExcel.h"
#include "ClientCardTabs.h"
#include "ClientSales.h"
#include "TDataSet.h"
#include "DatabaseFactory.h"
#include "TClientSalesTab.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TclientEditorForm.h"

namespace {

// The f_InternalId of the one client: fill() hangs the sales on it, and main() opens the card and
// runs the statements with it.
constexpr qint64 kClient = 777;

// Builds the whole data set for one client in a single transaction: parameter types first, because
// the sales loop needs their ids, then the sales with their documents, payments and parameter
// values.
void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (@0, 'ООО «Клиент»', 'Клиент')"),
         {kClient});
  // Parallel arrays: values[i] is the id of the single list value that belongs to the parameter
  // type types[i].
  std::vector<qint64> types, values;
  for (int i = 0; i < 10; ++i) {
    // Type and value are tied by the list number: type i uses list 5000 + i, and the value
    // inserted below carries the same number in f_Collection.
    c.Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, f_ValueType) "
                          "VALUES (@0, '2', @1, 1, 'String')"),
           {QStringLiteral("Параметр %1").arg(i), 5000 + i});
    types.push_back(c.LastInsertId());
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"),
           {5000 + i, QStringLiteral("значение %1").arg(i)});
    values.push_back(c.LastInsertId());
  }
  for (int s = 0; s < 5000; ++s) {
    // Dates repeat after 2,000 days, so sale 2000 falls on the same day as sale 0, 2020-01-01.
    // Sales and payments store the ISO form, documents dd.MM.yyyy.
    const QString date = QDate(2020, 1, 1).addDays(s % 2000).toString(Qt::ISODate);
    // The amounts agree with the payments below: four payments of 100 make the 400 in f_payment,
    // and 1000 less 400 leaves the 600 in f_dept.
    c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_Summ, f_SummToGrid, f_dept, f_payment, "
                          "f_StatusText, f_user, f_CloseState) VALUES (@0, @1, @2, 1000, '1000.00', 600, 400, 'Открыта', 1, 0)"),
           {kClient, s + 1, date});
    // Read before the inserts below, which would replace the last insert id; documents, payments
    // and parameter values all refer to it.
    const qint64 sale = c.LastInsertId();
    // Numbers run on across sales: sale 0 has documents 1 and 2, sale 4999 has 9999 and 10000. The
    // second document is dated a day after the first, except where the 2,000-day cycle wraps.
    for (int d = 0; d < 2; ++d)
      c.Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName, f_ClientName, f_Status) "
                            "VALUES (@0, @1, @2, 'Счет', 'Клиент', '0')"),
             {sale, QString::number(s * 2 + d + 1), QDate(2020, 1, 1).addDays((s + d) % 2000).toString(QStringLiteral("dd.MM.yyyy"))});
    for (int p = 0; p < 4; ++p)
      c.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) VALUES (@0, @1, 100)"), {sale, date});
    // What is stored is the id of the list value written as text, not the value's own text. This
    // makes 50,000 rows in OtherList.
    for (int i = 0; i < 10; ++i)
      c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
             {types[i], sale, QString::number(values[i])});
  }
  t.Commit();
}

// Answers the save dialog with one file, replacing it, and opens nothing.
class BenchPrompter : public TPrompter {
public:
  // Set before the export starts, since SaveFileName returns it whatever name or filter is
  // proposed.
  QString File;
  void Info(const QString&) override {}
  void Warning(const QString&) override {}
  // Nobody sees a dialog offscreen, so an error text goes to stderr.
  void Error(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
  // Answers yes to a question unless its text contains "Открыть"; changing that wording in the
  // program would change the answer given here.
  bool AskYesNo(const QString& text, const QString& = {}) override { return !text.contains(QStringLiteral("Открыть")); }
  bool AskOkCancel(const QString&) override { return true; }
  int AskYesNoCancel(const QString&) override { return -1; }
  bool InputQuery(const QString&, const QString&, QString&) override { return false; }
  QString OpenFileName(const QString&, const QString&, const QString&) override { return {}; }
  QString SaveFileName(const QString&, const QString&, const QString&) override { return File; }
  QString ExistingDirectory(const QString&, const QString&) override { return {}; }
};

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication is constructed, because that is when Qt chooses its platform
  // plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // The parent fills the database once and passes its path on. A child opens that same file, not a
  // copy, and keeps its workbook in a temporary folder of its own.
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("base.ovdb"));
    fill(base);
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  const QString path = Bench::ChildArgs(argc, argv).value(0);
  TSession& s = Bench::Session();
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;
  TclientEditorForm::DefaultProgramDir = dir.path();
  BenchPrompter prompter;
  prompter.File = dir.filePath(QStringLiteral("card.xlsx"));
  // The prompter is a local object, so the pointer is cleared again further down, before main()
  // ends.
  TPrompter::SetInstance(&prompter);

  TConnection c(path);
  c.Open();
  int rows = 0;
  {
    TclientEditorForm card(&c, Bench::Session());
    card.show();
    card.OpenClient(int(kClient));
    // The client is opened beforehand, outside the timing. Only the switch to the tab is timed,
    // and the tab must not be current already, as QTabWidget ignores a switch to the same page.
    const double open = Bench::TimeMs([&] { card.pageControl->setCurrentIndex(ClientCardTabs::kSales); });
    // Taken from the loaded grid, so the sales count in the report is what was really shown; the
    // other counts in that label are fixed text.
    rows = TClientSalesTab::Of(&card)->DocGrid->RowCount();
    Bench::Emit(QStringLiteral("opening \"Продажи и документы\" (%1 sales, 10,000 documents, 20,000 payments, 10 parameters)")
                    .arg(rows),
                open, 300);
    Bench::Emit(QStringLiteral("\"Карточка клиента (Excel)\" with the 5,000 sales"),
                Bench::TimeMs([&] { ClientCardExcel::Export(&card, kClient); }), 1000);
  }
  TPrompter::SetInstance(nullptr);
  // The statements alone, for comparison (after the tab: the pages are warm).
  TDataSet q(&c);
  Bench::Emit(QStringLiteral("  of which the statement: sales list"), Bench::TimeMs([&] {
                // Building the SQL text is timed together with running it, here and for the
                // documents.
                q.SQL = ClientSales::SalesListSql(c, s);
                q.Params = {kClient};
                q.Open();
              }),
              0);
  Bench::Emit(QStringLiteral("  of which the statement: documents list"), Bench::TimeMs([&] {
                q.SQL = ClientSales::DocsListSql(s, kClient);
                q.Open();
              }),
              0);
  return 0;
}
