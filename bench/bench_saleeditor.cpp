// The sale editor's window on a big sale: 1,000 lines, 200 payments, 100
// documents, 100 relations, 20 extra parameter values, 50 expenses and 20
// persons. Times the opening (the window made and its whole opening sequence), the
// "Сохранить и закрыть" into "Оплачено с отгрузкой" (1,000 stock updates and
// the history) and one added payment with its refresh of the list and the
// debt (goal 200 ms, as a save). Each run a fresh process on a fresh copy of
// the filled database file, each job checked to have done its work; offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TGrid.h"
#include "TNumberEdit.h"
#include "TSession.h"
#include "TfmPayEditor.h"
#include "TfmSaleEditor.h"
#include "TSalePaysPage.h"

namespace {

// The parent fills one database file and passes its path and the sale's id to child processes as
// arguments. A child runs three jobs, opening, saving and adding a payment, each through median(),
// which replaces the working file with a new copy, so that no job sees the changes of the one
// before. Each job builds its own editor, stops its timer and only then checks its result with
// expect(). A failed check does not stop the run: the figures are still emitted, and the exit code
// becomes 1.
qint64 fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (777, 'ООО «Клиент»')"));
  // f_Summ equals the lines' total, 1,000 × 30 = 30,000. The sale starts with f_CloseState 0, so
  // the later check for 6 can pass only if the save changed it.
  c.Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_Summ) "
                        "VALUES (777, 1, '2026-01-10', 0, 30000)"));
  const qint64 sale = c.LastInsertId();
  for (int i = 0; i < 1000; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Products (f_Name, f_FactQ) VALUES (@0, 100000)"), {QStringLiteral("Товар %1").arg(i)});
    // The LastInsertId in the parameters is read before this insert runs, so it is still the id of
    // the product just added. With 100,000 in stock and 3 per line, a line takes only a small part
    // of it.
    c.Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_SizeInt, f_TotalSummFloat) "
                          "VALUES (@0, @1, @2, 3, 30)"),
           {sale, c.LastInsertId(), QStringLiteral("Товар %1").arg(i)});
  }
  c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (20, 'Наличные')"));
  // Kept in a variable because the payments' own inserts would change LastInsertId.
  const qint64 method = c.LastInsertId();
  for (int i = 0; i < 200; ++i)
    c.Exec(QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ, f_Method, f_Note) VALUES (@0, '2026-01-11', 10, @1, 'оплата')"),
           {sale, method});
  for (int i = 0; i < 100; ++i) {
    c.Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate) VALUES (@0, @1, '10.01.2026')"),
           {sale, QString::number(i + 1)});
    c.Exec(QStringLiteral("INSERT INTO Relations (f_Client, f_Sale, f_Date, f_Note) VALUES (777, @0, '2026-01-10', 'звонок')"),
           {sale});
  }
  for (int i = 0; i < 20; ++i) {
    c.Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_Collection, f_isCollection, f_ValueType) "
                          "VALUES (@0, '2', @1, 1, 'String')"),
           {QStringLiteral("Параметр %1").arg(i), 5000 + i});
    // Saved now, as the CollectionValue insert that follows moves LastInsertId on. The OtherList
    // row needs both ids: this one as f_Type, and the value's id, as text, in f_Value. For i = 3
    // the parameter and its value meet in collection 5003.
    const qint64 type = c.LastInsertId();
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, 'значение')"), {5000 + i});
    // The f_Client column receives the sale's id here, not the client's 777.
    c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
           {type, sale, QString::number(c.LastInsertId())});
    c.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (777, @0)"), {QStringLiteral("Контакт %1").arg(i)});
    c.Exec(QStringLiteral("INSERT INTO SaleContacts (f_sale, f_contact) VALUES (@0, @1)"), {sale, c.LastInsertId()});
  }
  for (int i = 0; i < 50; ++i)
    c.Exec(QStringLiteral("INSERT INTO SaleExpenses (f_Sale, f_client, f_type, f_summ) VALUES (@0, 777, 0, 5)"), {sale});
  t.Commit();
  return sale;
}

// Once set it stays set, so one failed check in any job decides the exit code of the whole child.
bool gFailed = false;
void expect(bool done, const char* what) {
  if (done) return;
  gFailed = true;
  std::fprintf(stderr, "not done: %s\n", what);
}

// One run: a fresh copy of the filled file, checked to hold the sale, then the
// job (which times itself and checks its own result).
double median(const QString& base, const QString& work, qint64 sale, const std::function<double(TConnection&)>& job) {
  // QFile::copy does not overwrite an existing file, so the copy left by the previous job must go
  // first. On the first job there is nothing to remove, and the result is ignored.
  QFile::remove(work);
  const bool copied = QFile::copy(base, work);
  TConnection c(work);
  c.Open();
  // Runs before the job starts its own timer, so the check is not part of the figure.
  expect(copied && c.Scalar(QStringLiteral("SELECT count(*) FROM SaleProducts WHERE f_Sale = @0"), {sale}).toInt() == 1000,
         "a fresh copy of the sale of 1,000 lines");
  return job(c);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication is constructed, as that is when Qt picks its platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("base.ovdb"));
    const qint64 sale = fill(base);
    // The directory with the base file is removed when dir is destroyed, which happens after
    // RunAndReport has returned, so the file is there for the children throughout.
    return Bench::RunAndReport({base, QString::number(sale)}, Bench::Runs());
  }
  const QString base = args.value(0);
  const QString work = dir.filePath(QStringLiteral("work.ovdb"));
  const qint64 sale = args.value(1).toLongLong();
  // A reference to the shared session: what is set here is what all three editors are given.
  TSession& s = Bench::Session();
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;

  // The window is made and shown as the sales list opens it: both are timed.
  const auto shown = [&](TfmSaleEditor& editor) {
    // The sale and client ids are set before show(), so the window already has them when it is
    // shown.
    editor.Tag = int(sale);
    editor.ClientId = 777;
    editor.show();
  };
  // The grid is looked up by its object name; if it is not found, the check gives false instead of
  // using a null pointer.
  const auto linesShown = [](TfmSaleEditor& editor) {
    auto* lines = editor.findChild<TGrid*>(QStringLiteral("cxGridDBTableView2"));
    return editor.isVisible() && lines && lines->RowCount() == 1000;
  };
  const double open = median(base, work, sale, [&](TConnection& c) {
    QElapsedTimer t;
    // Started before the constructor, so that making the window counts as well as showing it.
    t.start();
    TfmSaleEditor editor(&c, Bench::Session());
    shown(editor);
    const double ms = t.nsecsElapsed() / 1e6;
    expect(linesShown(editor), "the editor shown with its 1,000 lines");
    return ms;
  });
  const double save = median(base, work, sale, [&](TConnection& c) {
    TfmSaleEditor editor(&c, Bench::Session());
    shown(editor);
    // Chosen before the timer starts, so only the click on the save button is timed. The button is
    // R5, but the code expected in the database is 6.
    editor.findChild<QRadioButton*>(QStringLiteral("R5"))->setChecked(true);
    QElapsedTimer t;
    t.start();
    editor.btnOkClick();
    const double ms = t.nsecsElapsed() / 1e6;
    // Reads the stored row, not the window's state, so the save must have reached the database.
    expect(c.Scalar(QStringLiteral("SELECT f_CloseState FROM Sales WHERE f_Id = @0"), {sale}).toInt() == 6,
           "the sale saved as \"Оплачено с отгрузкой\"");
    return ms;
  });
  const double pay = median(base, work, sale, [&](TConnection& c) {
    TfmSaleEditor editor(&c, Bench::Session());
    shown(editor);
    // Replaces the running of the payment dialog, which would otherwise need a user: it shows the
    // dialog, enters 100, presses OK and hands back the result. It must be in place before
    // btnPayAddClick, and its time counts in the figure.
    editor.Pays().ExecPayDialog = [](TfmPayEditor& d) {
      d.show();
      d.textSumm->SetValue(100);
      d.btnOk_Click();
      return d.result();
    };
    QElapsedTimer t;
    t.start();
    editor.Pays().btnPayAddClick();
    const double ms = t.nsecsElapsed() / 1e6;
    // 200 filled payments plus one make 201. The filled ones are all of 10, so a sum of 100 can
    // match only the new one.
    expect(c.Scalar(QStringLiteral("SELECT count(*) FROM Pays WHERE f_Sale = @0"), {sale}).toInt() == 201 &&
               c.Scalar(QStringLiteral("SELECT count(*) FROM Pays WHERE f_Sale = @0 AND f_Summ = 100"), {sale}).toInt() == 1,
           "a payment of 100 added");
    return ms;
  });
  Bench::Emit(QStringLiteral("opening the editor on the sale (window made and shown)"), open, 300);
  Bench::Emit(QStringLiteral("\"Сохранить и закрыть\" into \"Оплачено с отгрузкой\", 1,000 lines"), save, 200);
  Bench::Emit(QStringLiteral("adding one payment to 200 (dialog, list, debt)"), pay, 200);
  return gFailed ? 1 : 0;
}
