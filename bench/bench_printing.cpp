// Document printing: a document of 100 lines to PDF, its first preview page,
// a document of 1,000 lines to PDF (the shipped invoice template with real
// data sets), and the preview of the shipped client card. Each step is the
// first of its kind in a fresh process with an engine of its own.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "PrintForms.h"
#include "TConnection.h"
#include "TDocTemplate.h"
#include "TReportEngine.h"

namespace {
// Wall time of one run of the job, in seconds.
double once(const std::function<void()>& job) { return Bench::TimeMs(job) / 1000.0; }

TReportDataset products(int n) {
  TReportDataset set;
  set.Name = QStringLiteral("Продукты");
  set.Columns = {QStringLiteral("f_Index"), QStringLiteral("f_Name"), QStringLiteral("f_Size"), QStringLiteral("f_Units"),
                 QStringLiteral("f_Price"), QStringLiteral("f_TotalSumm")};
  set.Aliases = {QStringLiteral("f_Index=Порядковый номер"), QStringLiteral("f_Name=Название"),
                 QStringLiteral("f_Size=Количество"), QStringLiteral("f_Units=Единицы измерения"),
                 QStringLiteral("f_Price=Цена со скидкой"), QStringLiteral("f_TotalSumm=Общая сумма со скидкой")};
  for (int i = 1; i <= n; ++i)
    set.Rows << QVariantList{i, QStringLiteral("Товар номер %1 с длинным названием").arg(i), 3, QStringLiteral("шт"),
                             100.5, 301.5};
  return set;
}

TReportDataset document() {
  TReportDataset set;
  set.Name = QStringLiteral("Документ");
  set.Single = true;
  set.Columns = {QStringLiteral("f_DocNumber"), QStringLiteral("f_ClientName")};
  set.Aliases = {QStringLiteral("f_DocNumber=Номер документа"), QStringLiteral("f_ClientName=Клиент наименование")};
  set.Rows << QVariantList{QStringLiteral("15"), QStringLiteral("ООО «Клиент»")};
  return set;
}

void report(const char* what, double seconds, double goal) {
  Bench::Emit(QString::fromUtf8(what), seconds, goal, QStringLiteral("s"));
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport({}, Bench::Runs());
  QTemporaryDir dir;
  TDocTemplate invoice;
  TDocTemplate::Parse(DatabaseFactory::TemplateBytes(QStringLiteral("Счет")), invoice);
  for (int lines : {100, 1000}) {
    // An engine of its own for each step: the first preparation is timed.
    auto engineFor = [&](TReportEngine& engine) {
      engine.AddDataset(products(lines));
      engine.AddDataset(document());
    };
    TReportEngine toPdf;
    engineFor(toPdf);
    const double pdf = once([&] {
      toPdf.Prepare(invoice);
      toPdf.ExportPdf(dir.filePath(QStringLiteral("doc.pdf")));
    });
    report(lines == 100 ? "100-line document to PDF" : "1,000-line document to PDF", pdf, lines == 100 ? 0.3 : 2.0);
    if (lines == 100) {
      TReportEngine preview;
      engineFor(preview);
      const double page = once([&] {
        preview.Prepare(invoice);
        preview.PageImage(0, 96);
      });
      report("100-line document, first preview page", page, 0.5);
    }
  }
  // The client card form with its statements on a real database.
  const QString dbPath = dir.filePath(QStringLiteral("b.ovdb")), printPath = dir.filePath(QStringLiteral("data.print"));
  DatabaseFactory::CreateDatabase(dbPath, QStringLiteral("admin"));
  DatabaseFactory::CreateDataPrint(printPath);
  TConnection db(dbPath), print(printPath), ro;
  db.Open();
  print.Open();
  db.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (42, 'ООО «Клиент»')"));
  for (int i = 0; i < 20; ++i)
    db.Exec(QStringLiteral("INSERT INTO Contacts (f_Client, f_FullName) VALUES (42, @0)"), {QStringLiteral("Лицо %1").arg(i)});
  PrintForms::OpenReadOnly(ro, dbPath);
  const double card = once([&] {
    TReportEngine engine;
    for (const auto& s : PrintForms::BuildDatasets(print, ro, 1, 42, 42)) engine.AddDataset(s);
    TDocTemplate t;
    TDocTemplate::Parse(PrintForms::Layout(print, db, 1, 1), t);
    engine.Prepare(t);
    engine.PageImage(0, 96);
  });
  report("preview of \"Карточка клиента\"", card, 0.5);
  return 0;
}
