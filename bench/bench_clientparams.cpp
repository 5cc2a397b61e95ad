// Extra client parameters at scale: 100,000 clients with 10 parameter types
// stored for every client (1,000,000 values). Open the client list with its
// parameter columns; open the card on its "Основные" tab with 50 parameter
// types (the card made, loaded and painted: the first load, as a click opens it);
// save a changed value; delete a parameter type with its 100,000 values.
// Goals: the list under 1 s, the tab and the save under 0.1 s, the delete
// under 1 s. Each figure is the first of its kind in a fresh process working
// on its own copy of the filled database.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

#include "BenchSupport.h"
#include "ClientCardTabs.h"
#include "DatabaseFactory.h"
#include "OtherParams.h"
#include "TConnection.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TclientEditorForm.h"
#include "TclientListForm.h"

namespace {

constexpr int kStoredTypes = 10;
constexpr int kAllTypes = 50;
constexpr int kValuesPerType = 100;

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
  Bench::TClients clients;
  clients.CreateDate = QStringLiteral("2023-05-01 00:00:00");
  clients.Owner = QStringLiteral("admin");
  Bench::FillClients(c, clients);
  for (int type = 1; type <= kStoredTypes; ++type) {
    // The stored value of client i is the ((i + type) % 100)-th value of the type's list.
    c.Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) "
                          "SELECT @0, f_InternalId, CAST(@1 + ((f_InternalId - 1000) / 7 + @0) % @2 AS TEXT) FROM Clients"),
           {type, values[type - 1].front(), kValuesPerType});
  }
  t.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QStringList args = Bench::ChildArgs(argc, argv);
  if (!Bench::IsChild(argc, argv)) {
    // An argument names a database made by an earlier run, which is reused.
    const QString base = args.value(0, dir.filePath(QStringLiteral("bench.ovdb")));
    if (!QFile::exists(base)) fill(base);
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  // The run's own copy: the run changes and deletes parameters.
  const QString path = dir.filePath(QStringLiteral("run.ovdb"));
  QFile::copy(args.value(0), path);
  TConnection c(path);
  c.Open();
  TSession s;
  s.UserAccess = kRoleAdmin;
  s.UserId = 1;
  s.UserLogin = QStringLiteral("admin");
  s.LoggedIn = true;
  s.MayChangeCollections = true;
  Bench::Session() = s;

  TclientListForm list(nullptr, Bench::Session());
  list.SetConnection(&c);
  const int columns = int(OtherParams::Types(c, OtherParams::kClientTip).size());
  const double open = Bench::TimeMs([&] {
    list.LoadClients(0);
    list.WaitComplete();  // the whole list, not only its first rows
  });
  Bench::Emit(QStringLiteral("client list, %1 rows with %2 parameter columns").arg(list.RowCount()).arg(columns), open,
              1000);

  // Up to 50 types for the card (the extra ones without values).
  while (OtherParams::Types(c, OtherParams::kClientTip).size() < kAllTypes)
    OtherParams::AddType(c, s, OtherParams::kClientTip, QStringLiteral("Без значений"), false, OtherParams::kString);

  // The card as a double click in the list opens it: made, given the client,
  // shown and painted on its main tab "Основные", which the opening loads.
  TclientEditorForm::DefaultProgramDir = dir.path();
  const int client = int(Bench::ClientNumber(Bench::TClients(), Bench::TClients().Count / 2));
  std::unique_ptr<TclientEditorForm> opened;
  const double tab = Bench::TimeMs([&] {
    opened = std::make_unique<TclientEditorForm>(&c, Bench::Session());
    opened->resize(1000, 700);
    opened->Tag = client;
    opened->OpenClient(client);
    opened->repaint();
  });
  TclientEditorForm& card = *opened;
  const int rows = int(card.infoVerticalGrid->RowsOf(card.otherCategory).size());
  if (card.pageControl->currentIndex() != 0 || !card.isVisible() || rows != kAllTypes) {
    std::fprintf(stderr, "the card did not show \"Основные\" with its %d parameter rows (%d)\n", kAllTypes, rows);
    return 3;
  }
  Bench::Emit(QStringLiteral("card from the click to \"Основные\" shown, %1 parameter rows").arg(rows), tab, 100);

  // A changed value: a text row of a stored type, a new text each run.
  int run = 0;
  TPropertyRow* row = card.infoVerticalGrid->RowsOf(card.otherCategory)[1];
  static_cast<QLineEdit*>(row->Editor())->setText(QStringLiteral("Новое %1").arg(++run));
  row->Commit();
  const double save = Bench::TimeMs([&] { card.Hooks.SaveOtherParams(); });
  Bench::Emit(QStringLiteral("save of a changed value (%1 values checked)").arg(rows), save, 100);

  const double remove = Bench::TimeMs([&] { OtherParams::DeleteType(c, s, 1); });
  Bench::Emit(QStringLiteral("delete of a parameter type with %1 values").arg(Bench::TClients().Count), remove, 1000);
  return 0;
}
