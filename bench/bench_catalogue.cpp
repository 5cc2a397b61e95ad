// The product catalogue over 50,000 products in 1,000 folders with 200,000
// stock movements, 10,000 of them for one product: open the catalogue,
// switch folder, search by part of a name, open a product card, show the
// movements and totals of the busy product. Goal: 0.5 s per step, each the
// first of its kind in a fresh process.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TProductFolderView.h"
#include "TSession.h"
#include "TfmProductEditor.h"
#include "TfmProductTreeForm.h"

namespace {

constexpr int kProducts = 50000;
constexpr int kMovements = 200000;
// The first kBusy movements go to product 1; the other 190,000 are spread over the remaining
// products.
constexpr int kBusy = 10000;  // movements of product 1
constexpr int kSales = 5000;

// 10 top folders, 9 below each, 10 below each of those: 1,000 folders.
void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  // One transaction spans some 256,000 inserts; a commit for each row would make the filling far
  // slower.
  TTransaction t(c);
  // Folder ids are counted here rather than left to the database: 1 to 10 on top, 11 to 100 in the
  // middle, 101 to 1000 at the bottom. The products below rely on this unbroken range.
  int id = 0;
  QList<int> top, middle;
  for (int i = 0; i < 10; ++i) {
    c.Exec(QStringLiteral("INSERT INTO ProductTypes (f_Id, f_Name, f_Parent, f_Order) VALUES (@0, @1, 0, @2)"),
           {++id, QStringLiteral("Раздел %1").arg(i), i});
    top << id;
  }
  for (int p : top)
    for (int i = 0; i < 9; ++i) {
      c.Exec(QStringLiteral("INSERT INTO ProductTypes (f_Id, f_Name, f_Parent, f_Order) VALUES (@0, @1, @2, @3)"),
             {++id, QStringLiteral("Группа %1").arg(i), p, i});
      middle << id;
    }
  for (int p : middle)
    for (int i = 0; i < 10; ++i)
      c.Exec(QStringLiteral("INSERT INTO ProductTypes (f_Id, f_Name, f_Parent, f_Order) VALUES (@0, @1, @2, @3)"),
             {++id, QStringLiteral("Подгруппа %1").arg(i), p, i});
  for (int i = 0; i < 20; ++i)
    c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (18, @0)"), {QStringLiteral("ед%1").arg(i)});
  // Products use firstUnit to firstUnit + 19, which counts on the ids of this collection having no
  // gaps.
  const qint64 firstUnit = c.Scalar(QStringLiteral("SELECT MIN(f_Id) FROM CollectionValue WHERE f_Collection = 18")).toLongLong();
  // i % 1000 puts 50 products into each folder, upper levels included: i = 0 and i = 1000 both go
  // into folder 1.
  for (int i = 0; i < kProducts; ++i)
    c.Exec(QStringLiteral("INSERT INTO Products (f_Name, f_Group, f_Units, f_Price, f_PriceStart, f_PriceOpt, f_IdentNum, "
                          "f_NomNum, f_factq, f_reserv, f_Kvant, f_Note) VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8, 0, 1, @9)"),
           {QStringLiteral("Товар «Изделие %1»").arg(i), 1 + i % 1000, firstUnit + i % 20, 100.0 + i % 500, 80.0 + i % 400,
            90.0 + i % 450, QStringLiteral("ID-%1").arg(i), QStringLiteral("НН-%1").arg(i), double(i % 300),
            QStringLiteral("Описание товара %1").arg(i)});
  // State 3 is replaced by 0, so 1,000 of the 5,000 sales have state 0, 500 each have the other
  // states, and none has 3.
  for (int i = 0; i < kSales; ++i)
    c.Exec(QStringLiteral("INSERT INTO Sales (f_Number, f_CloseState, f_DateShipment) VALUES (@0, @1, '2026-01-15')"),
           {i + 1, i % 10 == 3 ? 0 : i % 10});
  for (int i = 0; i < kMovements; ++i) {
    // Past the busy product, i % 49999 gives products 2 to 50000, three or four movements each: i
    // = 10000 goes to product 10002.
    const int product = i < kBusy ? 1 : 2 + i % (kProducts - 1);
    // Sales repeat every 5,000 movements, so product 1 meets each sale twice.
    const int sale = 1 + i % kSales;
    c.Exec(QStringLiteral("INSERT INTO ProductOperations (f_date, f_prod, f_type, f_saleid, f_syscomment, f_sale, f_writeoff, "
                          "f_contrName, f_price, f_summ, f_shipping) VALUES ('2026-01-10 10:00:00', @0, 1, @1, @2, 2, 2, @3, 10, 20, 5)"),
           {product, sale, QString::number(sale), QStringLiteral("Клиент %1").arg(sale)});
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
  // Qt reads this when the application object is made, so it must be set before that; a platform
  // chosen by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // An argument names a database made by an earlier run, which is reused.
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  // In a child this is the path the parent passed on. All runs open that same file, not copies, so
  // a step that writes to it would change what later runs measure.
  const QString path = args.value(0, dir.filePath(QStringLiteral("bench.ovdb")));
  if (!Bench::IsChild(argc, argv)) {
    // An existing file is taken as it is: after a change to fill or its counts, a database named
    // on the command line has to be deleted to be filled anew.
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

  TfmProductTreeForm form(&c, Bench::Session());
  form.resize(1200, 800);
  // Building and resizing the form are already done, so this figure covers showing it only.
  const double open = best([&] {
    form.hide();
    form.show();
  });
  const int all = form.productQuery->RecordCount();
  form.folderTreeView->Root()->setExpanded(true);
  // The positions 3, 4 and 5 rely on the 10, 9 and 10 children per level that fill makes; child
  // returns null for a position that does not exist, and the next call would crash.
  QTreeWidgetItem* section = form.folderTreeView->Root()->child(3);
  section->setExpanded(true);
  QTreeWidgetItem* group = section->child(4);
  group->setExpanded(true);
  QTreeWidgetItem* sub = group->child(5);
  int inFolder = 0;
  // The parent group is selected first, untimed, because selecting the item that is already
  // current signals no change. The count is read inside the job, so any work it sets off is timed
  // too.
  const double folder = best([&] {
    form.folderTreeView->setCurrentItem(sub);
    inFolder = form.productQuery->RecordCount();
  }, [&] { form.folderTreeView->setCurrentItem(group); });
  int inRoot = 0;
  const double toRoot = best([&] {
    form.folderTreeView->setCurrentItem(form.folderTreeView->Root());
    inRoot = form.productQuery->RecordCount();
  }, [&] { form.folderTreeView->setCurrentItem(sub); });
  int found = 0;
  const double search = best([&] {
    // Apart from case, eleven names hold this text: number 4242 and numbers 42420 to 42429.
    form.txtFind(QStringLiteral("изделие 4242"));
    found = form.productQuery->RecordCount();
  });
  // Clears the search, so that the grid is no longer narrowed to the matches when the movements
  // step picks its rows.
  form.txtFind({});
  TfmProductEditor card(&c, Bench::Session());
  const double cardOpen = best([&] {
    // The product must be set before FormShow. That method is called directly, so the window is
    // not shown and no painting is in the figure.
    card.ProductId = 25000;
    card.FormShow();
  });
  // Leaves row 0 first, so that going to it in the timed step is a real change of row.
  form.productsGrid->SetCurrentRow(1);
  int movements = 0;
  const double ops = best([&] {
    form.productsGrid->SetCurrentRow(0);  // product 1: 10,000 movements
    // Read before the grid moves on, while the movements are still those of the busy product.
    movements = form.qProdCard->RecordCount();
    form.productsGrid->SetCurrentRow(1);
  });
  // The counts are part of the text by which RunChildren groups figures, so they have to come out
  // the same in every run.
  Bench::Emit(QStringLiteral("open catalogue, %1 rows").arg(all), open, 500);
  Bench::Emit(QStringLiteral("switch to a folder, %1 rows").arg(inFolder), folder, 500);
  Bench::Emit(QStringLiteral("back to the root, %1 rows").arg(inRoot), toRoot, 500);
  Bench::Emit(QStringLiteral("search, %1 rows").arg(found), search, 500);
  Bench::Emit(QStringLiteral("open product card"), cardOpen, 500);
  Bench::Emit(QStringLiteral("movements and totals of a product, %1 rows (and of another)").arg(movements), ops, 500);
  return 0;
}
