// The list grid over 100,000 client rows: reading the rows, opening the grid
// on them, the first paint, scrolling to the end, sorting by name, and the
// filter row (begins-with and contains), each timed on its own. The goal is
// under 0.5 s for each step.
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"

namespace {

// The names hold Cyrillic, hence fromUtf8. The steps in main() share one data set and one grid,
// and each starts from the sorting and filter the one before left, so their order is part of what
// is measured.
double step(const char* name, const std::function<void()>& work) {
  return Bench::Measure(QString::fromUtf8(name), 500, work);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Each run is a fresh process (with its own database of `rows` clients).
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport(Bench::ChildArgs(argc, argv), Bench::Runs());
  // A first argument such as 5000 gives a shorter trial; text that is no number becomes 0 and
  // leaves the table without added clients.
  const int rows = Bench::ChildArgs(argc, argv).value(0, QStringLiteral("100000")).toInt();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  // Two surnames start with a small letter, so sorting and filtering meet mixed case.
  static const char* const surnames[] = {"Иванов", "петров", "Сидоров", "ёлкин", "Кузнецов", "Смирнов",
                                         "Попов", "Васильев", "Зайцев", "Морозов", "Волков", "Соколов"};
  {
    TTransaction t(c);
    for (int i = 0; i < rows; ++i) {
      // The 64-bit product is needed: already at i = 2 it is 5308871522, beyond 32 bits. As
      // 1000003 is prime, k does not repeat for fewer rows than that. Row i = 1 gets k = 427799
      // and, with 427799 % 12 = 11, the surname "Соколов".
      const int k = int((quint64(i) * 2654435761u) % 1000003);  // a scrambled order of names
      c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_INN, f_Phone, f_EMail, "
                            "f_UrFullAddress, f_createDate, f_folder) VALUES (@0, @1, @2, @3, @4, @5, @6, @7, @8)"),
             {i + 1, QStringLiteral("ООО «%1 и партнёры %2»").arg(QString::fromUtf8(surnames[k % 12])).arg(k),
              QStringLiteral("%1 %2").arg(QString::fromUtf8(surnames[k % 12])).arg(k),
              QString::number(7700000000LL + k), QStringLiteral("+7 495 000-%1").arg(i % 10000),
              QStringLiteral("client%1@example.ru").arg(i),
              QStringLiteral("г. Москва, ул. Тверская, д. %1, офис %2").arg(i % 200).arg(i % 50),
              QStringLiteral("2024-01-%1 00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), i % 20});
    }
    t.Commit();
  }

  std::printf("%d client rows\n", rows);
  TDataSet ds(&c);
  ds.SQL = QStringLiteral("SELECT * FROM Clients");
  // Read before the grid exists, so that the next step times the grid's own work apart from the
  // database.
  step("read the rows (TDataSet::Open)", [&] { ds.Open(); });
  std::printf("  %d rows, %d fields\n", ds.RecordCount(), ds.FieldCount());

  // Declared after the data set it is given, and so destroyed before it. The filter row, multiple
  // selection and footer count are set up ahead of SetDataSet, which puts their cost into the
  // opening step.
  TGrid grid;
  grid.resize(1200, 800);
  grid.SetFilterRowVisible(true);
  grid.SetMultiSelect(true);
  grid.SetSummary(QStringLiteral("f_InternalId"), TGrid::TSummaryKind::Count);
  step("open the grid on them", [&] { grid.SetDataSet(&ds); });
  step("first paint", [&] {
    grid.show();
    QApplication::processEvents();
    // repaint() draws at once, where update() would only queue the drawing and let it fall outside
    // the timed step. The later steps end with it for the same reason.
    grid.View()->viewport()->repaint();
  });
  step("scroll to the end", [&] {
    grid.View()->scrollToBottom();
    grid.View()->viewport()->repaint();
  });
  step("sort by name", [&] {
    grid.SortBy(QStringLiteral("f_Name"));
    grid.View()->viewport()->repaint();
  });
  step("sort by name, descending", [&] {
    grid.SortBy(QStringLiteral("f_Name"), Qt::DescendingOrder);
    grid.View()->viewport()->repaint();
  });
  step("sort by creation date", [&] {
    grid.SortBy(QStringLiteral("f_createDate"));
    grid.View()->viewport()->repaint();
  });
  // The stored names begin "ООО «Иванов", so the typed letters differ in case and only a match
  // that ignores case finds them, about one row in twelve.
  step("filter row, begins with \"ооо «ИВ\"", [&] {
    grid.SetFilterText(QStringLiteral("f_Name"), QStringLiteral("ооо «ИВ"));
    grid.View()->viewport()->repaint();
  });
  std::printf("  %d rows shown, footer %s\n", grid.RowCount(),
              qPrintable(grid.FooterText(QStringLiteral("f_InternalId"))));
  // Replaces the filter on the same column. The letter ё lies outside the main Cyrillic range, so
  // folding case by the fixed distance between А and а would miss "ёлкин".
  step("filter row, contains \"%ЁЛКИН\"", [&] {
    grid.SetFilterText(QStringLiteral("f_Name"), QStringLiteral("%ЁЛКИН"));
    grid.View()->viewport()->repaint();
  });
  std::printf("  %d rows shown\n", grid.RowCount());
  // Many "%" and "_": matched in one pass, never by backtracking.
  step("filter row, \"%_%_%_%_%_%_%ф\"", [&] {
    grid.SetFilterText(QStringLiteral("f_Name"), QStringLiteral("%_%_%_%_%_%_%ф"));
    grid.View()->viewport()->repaint();
  });
  std::printf("  %d rows shown\n", grid.RowCount());
  // Brings all rows back, so that the selection step below works on the full table and not on a
  // filtered remainder.
  step("clear the filter", [&] {
    grid.ClearFilters();
    grid.View()->viewport()->repaint();
  });
  step("select all, selected keys", [&] {
    grid.View()->selectAll();
    const auto keys = grid.SelectedKeys();
    // Needs the multiple selection switched on above. A mismatch is only printed; the exit code
    // stays 0.
    if (keys.size() != grid.RowCount()) std::printf("  wrong number of keys\n");
  });
  // The grid is still attached and its rows selected, so this covers the read together with
  // whatever the grid does in answer to it.
  step("re-read the rows (grid open)", [&] {
    ds.Open();
    grid.View()->viewport()->repaint();
  });
  return 0;
}
