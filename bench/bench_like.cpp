// The dialect's like() on patterns with many "%" and "_": each runs over a
// long text and over a 2,000-row table through SQL, timed against a bound of
// 50 ms. Backtracking on every "%" made some of these run for minutes. Each
// run is a fresh process.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "BenchSupport.h"
#include "SqlDialect.h"
#include "TConnection.h"

namespace {

constexpr double kBoundMs = 50;

void step(const QString& name, const std::function<void()>& work) { Bench::Measure(name, kBoundMs, work); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!Bench::IsChild(argc, argv)) return Bench::RunAndReport({}, Bench::Runs());
  struct Case {
    QString pattern;
    QString text;
  };
  const QString longA(2000, u'a');
  const QString longF(2000, u'ф');
  const Case cases[] = {
      {QStringLiteral("%a%a%a%b%"), longA},
      {QStringLiteral("%_%_%_%_%_%_%ф"), longA},
      {QStringLiteral("%_%_%_%_%_%_%я"), longF},
      {QStringLiteral("%a%a%a%a%a%a%a%a%a%a%b"), longA},
      {QStringLiteral("a%a%a%a%a%a%a%a%a%a%a%"), longA + u'b'},
      {QStringLiteral("%ф_ф_ф_ф_ф_%ж%"), longF},
  };
  for (const Case& c : cases)
    step(QStringLiteral("Like '%1' over %2 chars").arg(c.pattern).arg(c.text.size()), [&] {
      volatile bool r = SqlDialect::Like(c.pattern, c.text);
      (void)r;
    });

  QTemporaryDir dir;
  TConnection db(dir.filePath(QStringLiteral("like.ovdb")));
  db.Open(true);
  db.Exec(QStringLiteral("CREATE TABLE t (f_Name TEXT COLLATE UNOCASE)"));
  {
    TTransaction tr(db);
    for (int i = 0; i < 2000; ++i)
      db.Exec(QStringLiteral("INSERT INTO t VALUES (@0)"),
              {QStringLiteral("ООО «Фрукты и овощи %1» %2").arg(i).arg(QString(200, u'а'))});
    tr.Commit();
  }
  for (const char* p : {"%_%_%_%_%_%_%ф", "%а%а%а%а%а%б%", "%_%_%_%_%_%_%_%_%_%_%я"})
    step(QStringLiteral("SQL LIKE '%1' over 2,000 rows").arg(QString::fromUtf8(p)), [&] {
      db.Scalar(QStringLiteral("SELECT count(*) FROM t WHERE f_Name LIKE @0"), {QString::fromUtf8(p)});
    });
  return 0;
}
