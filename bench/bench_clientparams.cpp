// Extra client parameters at scale: 100,000 clients with 10 parameter types
// stored for every client (1,000,000 values). Open the client list with its
// parameter columns; open the card's "Основные" tab with 50 parameter types;
// save a changed value; delete a parameter type with its 100,000 values.
// Goals: the list under 1 s, the tab and the save under 0.1 s, the delete
// under 1 s. Best of three runs.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "ClientCardTabs.h"
#include "DatabaseFactory.h"
#include "OtherParams.h"
#include "TConnection.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"

namespace {

constexpr int kClients = 100000;
constexpr int kStoredTypes = 10;
constexpr int kAllTypes = 50;
constexpr int kValuesPerType = 100;

qint64 clientNumber(int i) { return 1000 + qint64(i) * 7; }

void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  static const char* const kinds[] = {"String", "Date", "Float"};
  QVector<QVector<qint64>> values(kStoredTypes);
  for (int type = 1; type <= kStoredTypes; ++type) {
    const qint64 list = 10000000 + type;
    const QString kind = QString::fromLatin1(kinds[type % 3]);
    c.Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_Collection, f_isCollection, "
                          "f_ValueType) VALUES (@0, @1, '1', @2, @3, @4)"),
           {type, QStringLiteral("Параметр %1").arg(type), list, type % 2, kind});
    for (int v = 0; v < kValuesPerType; ++v) {
      QString text = QStringLiteral("Значение %1").arg(v);
      if (kind == QLatin1String("Date")) text = QDate(2024, 1, 1).addDays(v).toString(QStringLiteral("dd.MM.yyyy"));
      if (kind == QLatin1String("Float")) text = QString::number(v * 10.5, 'f', 2);
      c.Exec(QStringLiteral("INSERT INTO CollectionValue (f_Collection, f_Value) VALUES (@0, @1)"), {list, text});
      values[type - 1] << c.LastInsertId();
    }
  }
  for (int i = 0; i < kClients; ++i) {
    const qint64 n = clientNumber(i);
    c.Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_INN, f_vladelec, f_createDate) "
                          "VALUES (@0, @1, @2, @3, 'admin', '2023-05-01 00:00:00')"),
           {n, QStringLiteral("ООО «Клиент %1»").arg(i), QStringLiteral("Клиент %1").arg(i),
            QStringLiteral("77%1").arg(i, 8, 10, QLatin1Char('0'))});
    for (int type = 1; type <= kStoredTypes; ++type)
      c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (@0, @1, @2)"),
             {type, n, QString::number(values[type - 1][(i + type) % kValuesPerType])});
  }
  t.Commit();
}

double best(const std::function<void()>& job, const std::function<void()>& before = {}) {
  double b = 1e9;
  for (int r = 0; r < 3; ++r) {
    if (before) before();
    QElapsedTimer t;
    t.start();
    job();
    b = std::min(b, t.nsecsElapsed() / 1e6);
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // An argument names a database made by an earlier run, which is reused.
  QTemporaryDir dir;
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : dir.filePath(QStringLiteral("bench.ovdb"));
  if (!QFile::exists(path)) fill(path);
  TConnection c(path);
  c.Open();
  TSession s;
  s.UserAccess = kRoleAdmin;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.LoggedIn = true;
  s.MayChangeCollections = true;
  TSession::Current() = s;

  TclientListForm list(nullptr);
  list.SetConnection(&c);
  const double open = best([&] {
    list.LoadClients(0);
    list.WaitComplete();  // the whole list, not only its first rows
  });
  std::printf("client list, %d rows with %d parameter columns: %.0f ms (goal 1000 ms)\n", list.RowCount(),
              int(OtherParams::Types(c, OtherParams::kClientTip).size()), open);

  // Up to 50 types for the card (the extra ones without values).
  while (OtherParams::Types(c, OtherParams::kClientTip).size() < kAllTypes)
    OtherParams::AddType(c, s, OtherParams::kClientTip, QStringLiteral("Без значений"), false, OtherParams::kString);

  TclientEditorForm::DefaultProgramDir = dir.path();
  TclientEditorForm card(&c);
  const int client = int(clientNumber(kClients / 2));
  card.Tag = client;
  card.OpenClient(client);
  const double tab = best([&] { card.pageControlChange(); });
  const int rows = int(card.infoVerticalGrid->RowsOf(card.otherCategory).size());
  std::printf("card \"Основные\" with %d parameter rows: %.1f ms (goal 100 ms)\n", rows, tab);

  // A changed value: a text row of a stored type, a new text each run.
  int run = 0;
  TPropertyRow* row = card.infoVerticalGrid->RowsOf(card.otherCategory)[1];
  const double save = best([&] { card.Hooks.SaveOtherParams(); },
                           [&] {
                             static_cast<QLineEdit*>(row->Editor())->setText(QStringLiteral("Новое %1").arg(++run));
                             row->Commit();
                           });
  std::printf("save of a changed value (%d values checked): %.1f ms (goal 100 ms)\n", rows, save);

  int type = 0;
  const double remove = best([&] { OtherParams::DeleteType(c, s, type); }, [&] { ++type; });
  std::printf("delete of a parameter type with %d values: %.0f ms (goal 1000 ms)\n", kClients, remove);
  return 0;
}
