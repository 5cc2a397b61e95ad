// The standard reports over 100,000 clients, 100,000 sales with 300,000 lines,
// 50,000 payments and 200,000 relations spread over five years, or over as
// many clients as given with the rest in proportion ("bench_reports 100000
// 1000000" runs both sizes and prints their figures side by side): every
// report of the catalogue for the whole period, its table read and its chart
// built and drawn, then the sales funnel and the statistics, as the
// administrator and as a user with 20,000 openings (in proportion too).
// Goals: 1 s each at 100,000 clients, 12 s at 1,000,000, and at most 12x the
// figure of the smallest size given for ten times the data. Each category of
// reports is a fresh process per run, so its first report meets cold caches
// of the program.
// The database of a size is filled once and kept beside the program
// (data/reports-<clients>.ovdb; a million clients take a few minutes);
// BENCH_DB=<file> keeps it in <file>.<scale> instead. BENCH_DIGEST=<file>
// writes every report's rows, chart rows, funnel bars and statistics lines
// there (the data is the same in every build), so that two builds can be
// compared. BENCH_PARTS=3,4,5 runs only those categories ("funnel": the
// funnel and the statistics).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QFile>
#include <QTextStream>
#include <cstdio>
#include <QMap>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "StandardReports.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TReportChart.h"
#include "TSession.h"

using namespace StandardReports;

namespace {

// The same data in every build: numbers spread by multiplicative hashing.
void fill(TConnection& c, int scale) {
  const char* numbers = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ";
  auto day = [](int salt) {
    return QStringLiteral("strftime('%Y-%m-%d 00:00:00', '2021-01-01', '+' || ((i * 7919 + %1) % 1826) || ' days')")
        .arg(salt);
  };
  auto spread = [](int salt, qint64 n) { return QStringLiteral("(1 + (i * 104729 + %1) % %2)").arg(salt).arg(n); };
  const qint64 clients = 100000LL * scale;
  TTransaction t(c);
  c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Collection, f_Value) WITH RECURSIVE n(i) AS (SELECT 1 "
                        "UNION ALL SELECT i + 1 FROM n WHERE i < 50) SELECT 100000 + i, 5, 'Значение ' || i FROM n"));
  Bench::TClients how;
  how.Count = int(clients);
  how.FirstNumber = 1;
  how.Step = 1;
  how.CreateDate.clear();  // spread over five years
  Bench::FillClients(c, how);
  c.Exec(QStringLiteral("UPDATE Clients SET f_ShortName = 'Кл ' || f_InternalId, f_UrRegion = 100001 + f_InternalId % 50, "
                        "f_UrArea = 100001 + f_InternalId % 40, f_UrCity = 100001 + f_InternalId % 30, "
                        "f_NumEmployee = 100001 + f_InternalId % 5, f_HowKnow = 100001 + f_InternalId % 7, "
                        "f_Type = 100001 + f_InternalId % 3, f_Activity = 100001 + f_InternalId % 11"));
  c.Exec(QString::fromLatin1(numbers).arg(200) +
         QStringLiteral("INSERT INTO Products (f_Name, f_Price, f_PriceStart) SELECT 'Товар ' || i, 100 + i, 50 + i FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(clients) +
         QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_CloseResult, f_Summ, f_payment, "
                        "f_dept, f_StatusText, f_user) SELECT ") +
         spread(17, clients) + QStringLiteral(", 1, ") + day(3) + QStringLiteral(", 0, 0, 0, 0, 0, '', 1 FROM n"));
  // States and results spread over the sales.
  c.Exec(QStringLiteral("UPDATE Sales SET f_CloseState = CASE f_Id % 9 WHEN 0 THEN 0 WHEN 1 THEN 1 WHEN 2 THEN 2 "
                        "WHEN 3 THEN 4 WHEN 4 THEN 5 WHEN 5 THEN 6 WHEN 6 THEN 7 WHEN 7 THEN 8 ELSE 9 END, "
                        "f_CloseResult = CASE WHEN f_Id % 9 = 1 THEN 1 + f_Id % 2 ELSE 0 END, "
                        "f_Summ = 1000 + f_Id % 5000, f_payment = 500, f_dept = 500 + f_Id % 5000"));
  c.Exec(QString::fromLatin1(numbers).arg(3 * clients) +
         QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Product, f_Name, f_SizeInt, f_TotalSumm, f_TotalSummFloat, "
                        "f_PriceFloat, f_TotalSummNoDiscount) SELECT 1 + (i - 1) / 3, 1 + i % 200, 'Товар ' || (1 + i % 200), "
                        "1 + i % 4, CAST(100 + i % 900 AS TEXT), 100 + i % 900, 100, 100 + i % 900 FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(clients / 2) +
         QStringLiteral("INSERT INTO Pays (f_Sale, f_Date, f_Summ) SELECT ") + spread(29, clients) + QStringLiteral(", ") +
         day(11) + QStringLiteral(", 100 + i % 1000 FROM n"));
  c.Exec(QString::fromLatin1(numbers).arg(2 * clients) +
         QStringLiteral("INSERT INTO Relations (f_Client, f_Type, f_Method, f_Date, f_Note, f_user) SELECT ") +
         spread(41, clients) + QStringLiteral(", 100001 + i % 6, 100001 + i % 4, ") + day(7) +
         QStringLiteral(", 'Звонок', 1 FROM n"));
  // A user with 20,000 clients opened to him (and 20,000 opened to another).
  c.Exec(QStringLiteral("INSERT INTO Users (f_Id, f_Login, f_Access) VALUES (2, 'user', 'пользователь'), (3, 'other', "
                        "'пользователь')"));
  c.Exec(QString::fromLatin1(numbers).arg(2 * clients / 5) +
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
  TDataSet q(&c);
  if (!r.TableSql.isEmpty()) {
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
      // A pie of the table's own rows is drawn from them, as the reports page does.
      for (const auto& p : r.ChartSql == r.TableSql ? PieSlices(q) : PieSlices(c, r.ChartSql)) slices.append({p.Label, p.Value});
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
    if (r.ChartSql != r.TableSql) digest(c, r.ChartSql);
    for (const QString& sql : r.SeriesSql) digest(c, sql);
    digest(c, r.RangeSql);
  }
  return seconds;
}

}  // namespace

static QString roleName(const QString& role) { return role == QLatin1String("admin") ? QStringLiteral("administrator") : QStringLiteral("user"); }

// One child: the reports of one category (or the funnel and the statistics)
// for one role, each figure emitted with the scale's goal.
static int child(const QStringList& args) {
  const QString dbPath = args.value(0);
  const int scale = args.value(1).toInt();
  const QString role = args.value(2);
  const QString part = args.value(3);
  TConnection c(dbPath);
  c.Open();
  QFile digestFile(args.value(4));
  if (!digestFile.fileName().isEmpty() && digestFile.open(QIODevice::WriteOnly | QIODevice::Append)) gDigest = &digestFile;

  TSession s;
  s.LoggedIn = true;
  s.UserId = role == QLatin1String("admin") ? 1 : 2;
  s.UserAccess = role == QLatin1String("admin") ? kRoleAdmin : kRoleUser;
  const double goal = scale <= 1 ? 1.0 : 1.2 * scale;
  const QString who = QStringLiteral("%1 clients, %2: ").arg(100000LL * scale).arg(roleName(role));

  TReportChart chart;
  chart.resize(1000, 400);
  const QStringList categories = CategoryNames();
  auto runCategory = [&](int category) {
    const QStringList names = ReportNames(category);
    // The whole period, as the catalogue gives it with both dates empty.
    const TPeriod period{EarliestDate(c, category), QDate::currentDate()};
    for (int kind = 0; kind < names.size(); ++kind) {
      int rows = 0;
      const double seconds = run(c, s, chart, category, kind, period, rows);
      Bench::Emit(who + categories[category] + QStringLiteral(": ") + names[kind] + QStringLiteral(" (%1 rows)").arg(rows),
                  seconds, goal, QStringLiteral("s"));
    }
  };
  auto runFunnelAndStatistics = [&] {
    QElapsedTimer t;
    t.start();
    const auto f1 = Funnel(c, s, {}, {}, 0);
    Bench::Emit(who + QStringLiteral("funnel, all sales"), t.nsecsElapsed() / 1e9, goal, QStringLiteral("s"));
    t.restart();
    const auto f2 = Funnel(c, s, QDate(2022, 1, 1), QDate(2024, 12, 31), 7);
    Bench::Emit(who + QStringLiteral("funnel, three years, one product"), t.nsecsElapsed() / 1e9, goal, QStringLiteral("s"));
    t.restart();
    const QStringList st = Statistics(c, s, {}, {});
    Bench::Emit(who + QStringLiteral("statistics, whole period"), t.nsecsElapsed() / 1e9, goal, QStringLiteral("s"));
    if (gDigest) {
      QTextStream out(gDigest);
      for (const auto& b : f1) out << b.Label << "\n";
      for (const auto& b : f2) out << b.Label << "\n";
      out << st.join(QLatin1Char('\n')) << "\n";
    }
  };
  if (part == QLatin1String("all")) {
    for (int category = 0; category < categories.size(); ++category) runCategory(category);
    runFunnelAndStatistics();
  } else if (part == QLatin1String("funnel")) {
    runFunnelAndStatistics();
  } else {
    runCategory(part.toInt());
  }
  return 0;
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  if (Bench::IsChild(argc, argv)) return child(Bench::ChildArgs(argc, argv));

  // Sizes in clients, whole multiples of 100,000 (a scale under 100 is read
  // as a scale, as this bench took them before).
  QList<int> scales;
  for (const QString& a : Bench::ChildArgs(argc, argv)) {
    const qint64 n = a.toLongLong();
    if (n <= 0) continue;
    if (n >= 100 && n % 100000 != 0) {
      std::fprintf(stderr, "usage: bench_reports [clients, a multiple of 100000 ...]\n");
      return 2;
    }
    scales << int(n >= 100 ? n / 100000 : n);
  }
  if (scales.isEmpty()) scales << 1;
  std::sort(scales.begin(), scales.end());
  const QString keep = qEnvironmentVariable("BENCH_DB");
  const QString digest = qEnvironmentVariable("BENCH_DIGEST");
  const int runs = Bench::Runs(3);
  QMap<int, Bench::TFigures> byScale;
  bool failed = false;
  for (int scale : scales) {
    QString dbPath = keep + QStringLiteral(".%1").arg(scale);
    if (keep.isEmpty()) {
      const QString data = QCoreApplication::applicationDirPath() + QStringLiteral("/data");
      QDir().mkpath(data);
      dbPath = data + QStringLiteral("/reports-%1.ovdb").arg(100000LL * scale);
    }
    if (!QFile::exists(dbPath)) {
      QElapsedTimer t;
      t.start();
      // Filled under a temporary name and renamed when complete.
      const QString part = dbPath + QStringLiteral(".part");
      QFile::remove(part);
      DatabaseFactory::CreateDatabase(part, QStringLiteral("admin"));
      {
        TConnection c(part);
        c.Open();
        fill(c, scale);
      }
      QFile::rename(part, dbPath);
      std::printf("data of scale %d (%lld clients) made in %.1f s\n", scale, 100000LL * scale, t.elapsed() / 1000.0);
      std::fflush(stdout);
    }
    {
      // What the program adds to a file it opens, for a file filled before it.
      TConnection c(dbPath);
      c.Open();
      c.Exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ixClientsNumberShortName ON Clients (f_InternalId, f_ShortName)"));
      DatabaseFactory::AddUnlistedClients(c);
    }
    if (!digest.isEmpty()) {
      QFile::remove(digest + QStringLiteral(".%1").arg(scale));
      // Every report once for the digest, both roles, in one process.
      bool digestFailed = false;
      for (const char* role : {"admin", "user"})
        Bench::RunChildren({{dbPath, QString::number(scale), QString::fromLatin1(role), QStringLiteral("all"),
                             digest + QStringLiteral(".%1").arg(scale)}},
                           1, &digestFailed);
      failed = failed || digestFailed;
    }
    // BENCH_PARTS=3,4,5 (categories, or "funnel") runs those parts only.
    QStringList parts = qEnvironmentVariable("BENCH_PARTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
      for (int category = 0; category < CategoryNames().size(); ++category) parts << QString::number(category);
      parts << QStringLiteral("funnel");
    }
    QList<QStringList> argSets;
    for (const char* role : {"admin", "user"})
      for (const QString& part : parts)
        argSets << QStringList{dbPath, QString::number(scale), QString::fromLatin1(role), part};
    byScale[scale] = Bench::RunChildren(argSets, runs, &failed);
  }
  std::printf("\nfigures of %d fresh processes per category and role (wall time):\n", runs);
  int code = 0;
  for (int scale : scales) {
    std::printf("\n%lld clients (goal %.0f s each)\n", 100000LL * scale, scale <= 1 ? 1.0 : 1.2 * scale);
    code = std::max(code, Bench::Report(byScale[scale], failed));
  }
  // Growth from the smallest scale to each larger one, report by report.
  if (scales.size() > 1) {
    const int small = scales.first();
    auto key = [](QString what) {
      what = what.section(QStringLiteral(": "), 1, -1);  // without the scale and the role
      return what.left(what.lastIndexOf(QStringLiteral(" (")) < 0 ? what.size() : what.lastIndexOf(QStringLiteral(" (")));
    };
    Bench::TVerdicts growth;
    for (int scale : scales.mid(1)) {
      std::printf("\ngrowth from %lld to %lld clients (goal <= %.1fx for %dx the data)\n", 100000LL * small,
                  100000LL * scale, 1.2 * scale / small, scale / small);
      for (const Bench::TFigure& f : byScale[scale])
        for (const Bench::TFigure& g : byScale[small])
          if (key(f.What) == key(g.What) && f.What.section(QStringLiteral(": "), 0, 0).section(QStringLiteral(", "), 1) ==
                                                 g.What.section(QStringLiteral(": "), 0, 0).section(QStringLiteral(", "), 1))
          {
            // Both sizes side by side, then the growth with its verdict.
            std::printf("%s: %.2f s (%.2f-%.2f) at %lld clients, %.2f s (%.2f-%.2f) at %lld clients\n",
                        qPrintable(f.What.section(QStringLiteral(", "), 1, -1)), Bench::Median(g.Values),
                        Bench::Minimum(g.Values), Bench::Maximum(g.Values), 100000LL * small, Bench::Median(f.Values),
                        Bench::Minimum(f.Values), Bench::Maximum(f.Values), 100000LL * scale);
            growth.ReportOne(f.What.section(QStringLiteral(", "), 1, -1),
                             Bench::Median(f.Values) / std::max(1e-3, Bench::Median(g.Values)), 1.2 * scale / small,
                             QStringLiteral("x"));
          }
    }
    code = std::max(code, growth.ExitCode());
  }
  return code;
}
