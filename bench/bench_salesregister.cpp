// The page "Продажи/Документы" over a large database: 100,000 clients,
// 100,000 sales (20,000 in the chosen year) with 300,000 lines, 150,000
// payments and 50,000 documents; and the monthly copy of 1,000 template
// sales. For an administrator and a user; each figure is the first of its kind
// in a fresh process.
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "SalesRegister.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include <QComboBox>
#include <QCheckBox>
#include <QToolButton>
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainSalesPage.h"
#include "TSession.h"

namespace {
// A control of the main window's sales page, found by its name.
template <typename T>
T* salesControl(TMainForm& f, const char* name) {
  // The lookup matches both the type T and the object name below DocsTabSheet. A control that is
  // renamed or of another type ends the process through qFatal, so callers use the result without
  // checking it for null.
  T* c = f.DocsTabSheet->findChild<T*>(QString::fromLatin1(name));
  if (!c) qFatal("no control %s on the sales page", name);
  return c;
}
}  // namespace


namespace {

// Sale i is given to client kFirstClient + i * 7, so the numbers run from 1000 and 1007 up to
// 700993 and have to agree with the numbers FillClients starts from.
constexpr qint64 kFirstClient = 1000;

void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  // The rights rows below and the second login both name user 2, so this row is expected to get
  // that id.
  c.Exec(QStringLiteral("INSERT INTO Users (f_Login, f_Access) VALUES ('user', 'пользователь')"));
  Bench::TClients clients;
  clients.FirstNumber = kFirstClient;
  Bench::FillClients(c, clients);
  // The user sees a tenth of the clients.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 2, 1 "
                        "FROM Clients WHERE f_Id % 10 = 0"));
  // Remainder 1 keeps the administrator's clients apart from the user's: f_Id 20 goes to user 2,
  // f_Id 21 to user 1.
  c.Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) SELECT f_InternalId, 1, 1 "
                        "FROM Clients WHERE f_Id % 10 = 1"));
  // The dates outside 2025 span 1,400 days from here and end on 31 October 2024, so none strays
  // into the chosen year. The 2025 sales fall on 73 days, because i % 365 of a multiple of five is
  // again a multiple of five.
  const QDate first(2021, 1, 1);
  for (int i = 0; i < 100000; ++i) {
    // Every fifth sale falls into 2025.
    const QDate date = i % 5 == 0 ? QDate(2025, 1, 1).addDays(i % 365) : first.addDays(i % 1400);
    // The last value is true for the first 1,000 sales only; these are the templates that the
    // monthly copy at the end expects to find.
    c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_SummToGrid, f_dept, f_payment, "
                          "f_SummExpenses, f_SummRetabl, f_user, f_docmatr) VALUES (@0, @1, @2, @3, @4, 10, 90, 5, 95, 1, @5)"),
           {kFirstClient + (i % 100000) * 7, i % 50, QDateTime(date, QTime(0, 0)), i % 10,
            QStringLiteral("100.00"), i < 1000});
    // The id is read before the next insert, as the lines, payments and document below would each
    // replace the last inserted id.
    const qint64 sale = c.LastInsertId();
    for (int l = 0; l < 3; ++l)
      c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Size, f_Price, f_TotalSumm) VALUES (@0, 'Услуга', 1, 33, 33)"),
             {sale});
    if (i % 2 == 0) c.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) VALUES (@0, @1, 50)"), {sale, date});
    if (i % 4 == 0) c.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) VALUES (@0, @1, 40)"), {sale, date});
    // Even sales get a document, which gives 500 of the 1,000 templates one. Its date is stored as
    // text: sale 10 falls on "11.01.2025".
    if (i % 2 == 0)
      c.Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName, f_ClientName) VALUES "
                            "(@0, @1, @2, 'Счет', 'Клиент')"),
             {sale, QString::number(i), date.toString(QStringLiteral("dd.MM.yyyy"))});
  }
  c.Exec(QStringLiteral("INSERT INTO DocUserNomer (Doc, Nomer) VALUES ('Счет', '1')"));
  t.Commit();
}

// One step, the first of its kind in this process: wall time in ms.
double best(const std::function<void()>& job, int = 1) { return Bench::TimeMs(job); }

// The shared session is replaced as a whole, so nothing of the previous user stays in it. This has
// to come before the form is built, since the form is constructed from that session.
void logIn(int user, const QString& role) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = user;
  s.UserAccess = role;
  Bench::Session() = s;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt reads the platform when QApplication is constructed, so the default is set before it. A
  // value already in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  // The parent fills the file once and hands its path to the measuring processes. The temporary
  // folder lives until main returns, so the file outlasts them.
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("bench.ovdb"));
    fill(base);
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  const QString path = Bench::ChildArgs(argc, argv).value(0);
  TConnection db(path);
  db.Open();

  // Both roles share one process and one connection, the administrator first; the form is built
  // anew for each.
  for (const auto& [user, role] : {std::pair{1, kRoleAdmin}, std::pair{2, kRoleUser}}) {
    logIn(user, role);
    TMainForm form(Bench::Session());
    form.ProgramDir = dir.path();
    form.LoadClientRegistry(&db);
    form.show();
    // The dates are set outside the timed job, so the figure holds only the showing of the page.
    salesControl<TDateEdit>(form, "DocDateA")->setValue(QDate(2025, 1, 1));
    salesControl<TDateEdit>(form, "DocDateB")->setValue(QDate(2025, 12, 31));
    const double show = best([&] { form.SalesPage()->ShowSalesPage(); });
    Bench::Emit(QStringLiteral("showing \"Продажи/Документы\" for 2025 (%1: %2 sales, %3 documents, all sums)")
                    .arg(role)
                    .arg(form.SalesPage()->Sales()->RecordCount())
                    .arg(form.SalesPage()->Documents()->RecordCount()),
                show, 500);
    // The same year as on the page, so the three parts timed below can be set against the figure
    // for the whole page.
    SalesRegister::TFilter f;
    f.From = QDate(2025, 1, 1);
    f.To = QDate(2025, 12, 31);
    // The data set is local, so its opening and its release both fall into the measured time.
    const auto open = [&](const SalesRegister::TStatement& st) {
      TDataSet q(&db);
      q.SQL = st.Sql;
      q.Params = st.Params;
      q.Open();
    };
    Bench::Emit(QStringLiteral("  its part (%1): sales").arg(role),
                best([&] { open(SalesRegister::SalesStatement(Bench::Session(), f, form.ClientsPage()->SaleParamColumns())); }), 0);
    Bench::Emit(QStringLiteral("  its part (%1): documents").arg(role),
                best([&] { open(SalesRegister::DocsStatement(Bench::Session(), f)); }), 0);
    Bench::Emit(QStringLiteral("  its part (%1): sums").arg(role),
                best([&] { SalesRegister::PeriodSums(db, Bench::Session(), f); }), 0);
    // Setting the text sends no key event, so the search that a released key starts is left for
    // the timed step.
    salesControl<QLineEdit>(form, "docFilter")->setText(QStringLiteral("клиент 1"));
    const double key = best([&] {
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
      // sendEvent delivers the event before it returns, so the work of its handlers is inside the
      // measured time; a posted event would be handled only later.
      QApplication::sendEvent(salesControl<QLineEdit>(form, "docFilter"), &release);
    });
    Bench::Emit(QStringLiteral("a key released in the search (%1, %2 sales)").arg(role).arg(form.SalesPage()->Sales()->RecordCount()),
                key, 500);
    // Clearing the field sends no key event either, so the list is loaded again by hand and the
    // click is measured on the unfiltered sales.
    salesControl<QLineEdit>(form, "docFilter")->clear();
    form.SalesPage()->LoadSalesDocs();
    // A row in the middle of the list is made current before the clock runs; only the click
    // handler is timed.
    salesControl<TGrid>(form, "DocGrid2DBTableView1")->SetCurrentRow(salesControl<TGrid>(form, "DocGrid2DBTableView1")->RowCount() / 2);
    const double click = best([&] { form.SalesPage()->DocGrid2DBTableView1CellClick(); }, 20);
    Bench::Emit(QStringLiteral("a row click with the side card (%1)").arg(role), click, 100);
  }

  // The monthly copy: 1,000 templates, each with 3 lines and half with a document.
  const double copy = best(
      [&] {
        // Each run is handed the same file, so sales with a non-zero f_avtodoc are deleted before
        // copying. The delete counts in the measured time.
        db.Exec(QStringLiteral("DELETE FROM Sales WHERE f_avtodoc <> 0"));
        const MonthlyDocs::TResult r = MonthlyDocs::CreateMonthDocuments(db, QDate(2026, 3, 5));
        // A count other than 1,000 is printed but leaves the exit code at 0.
        if (r.Copied != 1000) std::printf("copied %d\n", r.Copied);
      },
      3);
  Bench::Emit(QStringLiteral("the monthly copy of 1,000 template sales"), copy, 2000);
  return 0;
}
