// The standard reports over 100,000 clients, 100,000 sales with 300,000 lines,
// 50,000 payments and 200,000 relations spread over five years: every report
// of the catalogue for the whole period, its table read and its chart built
// and drawn (goal 1 s each), then the sales funnel and the statistics (goal
// 0.5 s each). Run as the administrator and as a user with 20,000 openings.
// BENCH_DB=<file> keeps the database in that file and reuses it on the next
// run; BENCH_DIGEST=<file> writes every report's rows, chart rows, funnel
// bars and statistics lines there, so that two builds can be compared on the
// same data.
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "DatabaseFactory.h"
#include "StandardReports.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TReportChart.h"
#include "TSession.h"

using namespace StandardReports;

namespace {

void fill(TConnection& c) {
  const char* numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ";
  auto day = [](const char* range) {
    return QStringLiteral("strftime('%Y-%m-%d 00:00:00', '2021-01-01', '+' || (abs(random()) % %1) || ' days')")
        .arg(QString::fromLatin1(range));
  };
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) WITH RECURSIVE n(i) AS (SELECT 1 "
                        "UNION ALL SELECT i + 1 FROM n WHERE i < 50) SELECT 100000 + i, 5, 'Значение ' || i FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(100000) +
         QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_CreateDate, f_UrRegion, f_UrArea, "
                        "f_UrCity, f_NumEmployee, f_HowKnow, f_Type, f_Activity) SELECT i, 'Клиент ' || i, 'Кл ' || i, ") +
         day("1826") +
         QStringLiteral(", 100001 + i % 50, 100001 + i % 40, 100001 + i % 30, 100001 + i % 5, 100001 + i % 7, "
                        "100001 + i % 3, 100001 + i % 11 FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(200) +
         QStringLiteral("INSERT INTO Products (f_Name, f_Price, f_PriceStart) SELECT 'Товар ' || i, 100 + i, 50 + i FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(100000) +
         QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_CloseResult, f_Summ, f_payment, "
                        "f_dept, f_StatusText, f_user) SELECT 1 + abs(random()) % 100000, 1, ") +
         day("1826") +
         QStringLiteral(", 0, 0, 0, 0, 0, '', 1 FROM n"));
  // States and results spread over the sales.
  c.Exec(QStringLiteral("UPDATE Sales SET f_CloseState = CASE f_Id % 9 WHEN 0 THEN 0 WHEN 1 THEN 1 WHEN 2 THEN 2 "
                        "WHEN 3 THEN 4 WHEN 4 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 7 WHEN 7 THEN 8 ELSE 9 END, "
                        "f_CloseResult = CASE WHEN f_Id % 9 = 1 THEN 1 + f_Id % 2 ELSE 0 END, "
                        "f_Summ = 1000 + f_Id % 5000, f_payment = 500, f_dept = 500 + f_Id % 5000"));
  c.Exec(QString::fromLatin1(numbers).arg(300000) +
         QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_SizeInt, f_TotalSumm, f_TotalSummFloat, "
                        "f_PriceFloat, f_TotalSummNoDiscount) SELECT 1 + (i - 1) / 3, 1 + i % 200, 'Товар ' || (1 + i % 200), "
                        "1 + i % 4, CAST(100 + i % 900 AS TEXT), 100 + i % 900, 100, 100 + i % 900 FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(50000) +
         QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) SELECT 1 + abs(random()) % 100000, ") + day("1826") +
         QStringLiteral(", 100 + i % 1000 FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(200000) +
         QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_Note, f_user) SELECT 1 + abs(random()) "
                        "% 100000, 100001 + i % 6, 100001 + i % 4, ") +
         day("1826") + QStringLiteral(", 'Звонок', 1 FROM n"));
  // A user with 20,000 clients opened to him (and 20,000 opened to another).
  c.Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (2, 'user', 'пользователь'), (3, 'other', "
                        "'пользователь')"));
  c.Exec(QString::fromLatin1(numbers).arg(40000) +
         QStringLiteral("INSERT INTO ClientUsers (f_client, f_user) SELECT i, 2 + i % 2 FROM n"));
  t.Commit();
  c.Exec(QStringLiteral("ANALYZE"));
}

QFile* gDigest = nullptr;
// The rows of a statement, cells joined by "|", for comparing two builds.
void digest(TConnection& c, const QString& sql) {
  if (!gDigest || sql.isEmpty()) return;
  TDataSet q(&c);
  q.SQL = sql;
  q.Open();
  QTextStream out(gDigest);
  QStringList names;
  for (int f = 0; f < q.FieldCount(); ++f) names << q.Field(f).Name;
  out << "## " << names.join(QLatin1Char('|')) << "\n";
  for (int r = 0; r < q.RecordCount(); ++r) {
    QStringList cells;
    for (int f = 0; f < q.FieldCount(); ++f) cells << q.ValueAt(r, f).toString();
    out << cells.join(QLatin1Char('|')) << "\n";
  }
}

// Runs one report as the reports page does: its table read, its chart built and drawn.
double run(TConnection& c, const TSession& s, TReportChart& chart, int category, int kind, const TPeriod& period,
           int& rows) {
  QElapsedTimer t;
  t.start();
  const TReport r = Build(c, s, category, kind, period);
  rows = 0;
  if (!r.TableSql.isEmpty()) {
    TDataSet q(&c);
    q.SQL = r.TableSql;
    q.Open();
    rows = q.RecordCount();
  }
  switch (r.Chart) {
    case TChart::Day: {
      QVector<QPair<QDate, qint64>> points;
      for (const auto& p : DayPoints(c, r.ChartSql)) points.append({p.Day, p.Y});
      chart.DrawDayBars(points);
      break;
    }
    case TChart::Month: {
      QVector<TReportChart::TMark> marks;
      for (const auto& p : MonthPoints(c, r.ChartSql, r.Unit)) marks.append({p.Name, p.Value, p.Label});
      chart.DrawMonthBars(marks);
      break;
    }
    case TChart::MonthlyStates:
    case TChart::MonthlyIncome: {
      chart.ClearChartSeries();
      const TReportChart::TSeriesId ids[] = {TReportChart::Series3, TReportChart::Series5, TReportChart::Series6};
      for (int i = 0; i < r.SeriesSql.size(); ++i) {
        QVector<TReportChart::TMark> marks;
        for (const auto& p : MonthlySeries(c, r.RangeSql, r.SeriesSql[i], i == 0)) marks.append({p.Name, p.Value, p.Label});
        chart.AddMonthlyBars(ids[i], marks);
      }
      break;
    }
    case TChart::Pie: {
      QVector<QPair<QString, double>> slices;
      for (const auto& p : PieSlices(c, r.ChartSql)) slices.append({p.Label, p.Value});
      chart.DrawPie(slices);
      break;
    }
    case TChart::None:
      break;
  }
  if (r.Chart != TChart::None) chart.grab();
  const double seconds = t.nsecsElapsed() / 1e9;
  if (gDigest) {
    QTextStream(gDigest) << "# " << category << " " << kind << " " << r.Title << "\n";
    digest(c, r.TableSql);
    digest(c, r.ChartSql);
    for (const QString& sql : r.SeriesSql) digest(c, sql);
    digest(c, r.RangeSql);
  }
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  const QString path = dir.filePath(QStringLiteral("bench.ovdb"));
  const QString keep = qEnvironmentVariable("BENCH_DB");
  const bool reuse = !keep.isEmpty() && QFile::exists(keep);
  const QString dbPath = keep.isEmpty() ? path : keep;
  if (!reuse) DatabaseFactory::CreateDatabase(dbPath, QStringLiteral("admin"));
  TConnection c(dbPath);
  c.Open();
  QElapsedTimer t;
  t.start();
  if (!reuse) fill(c);
  std::printf("data made in %.1f s\n", t.elapsed() / 1000.0);
  QFile digestFile(qEnvironmentVariable("BENCH_DIGEST"));
  if (!digestFile.fileName().isEmpty() && digestFile.open(QIODevice::WriteOnly)) gDigest = &digestFile;

  TSession admin;
  admin.LoggedIn = true;
  admin.UserId = 1;
  admin.UserAccess = kRoleAdmin;
  TSession user = admin;
  user.UserId = 2;
  user.UserAccess = kRoleUser;

  TReportChart chart;
  chart.resize(1000, 400);
  const QStringList categories = CategoryNames();
  double worstReport = 0, worstFunnel = 0, worstStats = 0;
  for (const TSession* s : {&admin, &user}) {
    std::printf("\n%s\n", s == &admin ? "administrator" : "user with 20,000 opened clients");
    for (int category = 0; category < categories.size(); ++category) {
      const QStringList names = ReportNames(category);
      // The whole period, as the catalogue gives it with both dates empty.
      const TPeriod period{EarliestDate(c, category), QDate::currentDate()};
      for (int kind = 0; kind < names.size(); ++kind) {
        int rows = 0;
        const double seconds = run(c, *s, chart, category, kind, period, rows);
        worstReport = std::max(worstReport, seconds);
        std::printf("  %-28s %-55s %8d rows %7.3f s (goal 1 s)%s\n", qPrintable(categories[category]),
                    qPrintable(names[kind]), rows, seconds, seconds < 1 ? "" : "  MISSED");
      }
    }
    t.restart();
    const auto f1 = Funnel(c, *s, {}, {}, 0);
    double seconds = t.nsecsElapsed() / 1e9;
    worstFunnel = std::max(worstFunnel, seconds);
    std::printf("  funnel, all sales                 %7.3f s (goal 0.5 s)\n", seconds);
    t.restart();
    const auto f2 = Funnel(c, *s, QDate(2022, 1, 1), QDate(2024, 12, 31), 7);
    seconds = t.nsecsElapsed() / 1e9;
    worstFunnel = std::max(worstFunnel, seconds);
    std::printf("  funnel, three years, one product  %7.3f s (goal 0.5 s)\n", seconds);
    t.restart();
    const QStringList st = Statistics(c, *s, {}, {});
    seconds = t.nsecsElapsed() / 1e9;
    if (gDigest) {
      QTextStream out(gDigest);
      for (const auto& b : f1) out << b.Label << "\n";
      for (const auto& b : f2) out << b.Label << "\n";
      out << st.join(QLatin1Char('\n')) << "\n";
    }
    worstStats = std::max(worstStats, seconds);
    std::printf("  statistics, whole period          %7.3f s (goal 0.5 s)\n", seconds);
  }
  std::printf("\nslowest report %.3f s (goal 1 s), funnel %.3f s, statistics %.3f s (goal 0.5 s)\n", worstReport,
              worstFunnel, worstStats);
  return worstReport < 1 && worstFunnel < 0.5 && worstStats < 0.5 ? 0 : 1;
}
