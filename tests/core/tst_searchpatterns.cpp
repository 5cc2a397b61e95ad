// The search boxes of the client list, the client picker, the sales and
// documents registers, the products and the providers against a real
// database: the user's text is found literally, "%" and "_" included, the same
// way in each; a typed apostrophe finds a client's name as the card stores it
// ('"') and as the import stores it (as typed).
#include <QHash>
#include <QtTest>
#include <memory>

#include "ClientRegistry.h"
#include "CrmRows.h"
#include "Pickers.h"
#include "Products.h"
#include "Providers.h"
#include "SalesRegister.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_searchpatterns {

namespace {

// Sorted, because the boxes may return their rows in different orders and the tests compare whole
// lists. The sort goes by character code, so "Alfa 100% Beta" comes before "Alfa 1000 Beta": "%"
// is below "0".
QStringList column(TDataSet& q, const QString& name) {
  QStringList out;
  for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, q.FieldIndex(name)).toString();
  out.sort();
  return out;
}

}  // namespace

// The data is built once and then only read. Each data row names a box and a text; found() runs
// that box's own statement and returns the names it hit, so one test body serves them all.
class TestSearchPatterns : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  std::unique_ptr<TConnection> m_db;
  // The registers return a client's number, not the name, and this map turns it back.
  QHash<qint64, QString> m_names;  // client number -> name

  // Builds the query the way the box itself does, through the same functions, and returns sorted
  // names. The branches differ only in who writes the SQL and which column holds the name.
  QStringList found(const QString& box, const QString& text) {
    TDataSet q(m_db.get());
    if (box == QLatin1String("clients")) {
      const TClientCondition c = ClientListSql::SearchCondition(text, 1);
      // The condition has to end so that another term can follow it, and the closing 1 is that
      // term. An empty condition would leave "WHERE 1", which lets each row through.
      q.SQL = QStringLiteral("SELECT f_Name FROM Clients WHERE") + c.Sql + QStringLiteral(" 1");
      q.Params = c.Values;
      q.Open();
      return column(q, QStringLiteral("f_Name"));
    }
    if (box == QLatin1String("picker")) {
      QVariantList params;
      // Fills params by reference while it builds the text, so the values can be handed over only
      // after this call.
      q.SQL = Pickers::ClientListSql(SessionAs(1, kRoleAdmin), text, params);
      q.Params = params;
      q.Open();
      return column(q, QStringLiteral("f_Name"));
    }
    if (box == QLatin1String("sales") || box == QLatin1String("documents")) {
      SalesRegister::TFilter f;
      f.Mode = 0;  // "Наименование"
      f.Text = text;
      const TSession s = SessionAs(1, kRoleAdmin);
      const SalesRegister::TStatement st =
          box == QLatin1String("sales") ? SalesRegister::SalesStatement(s, f) : SalesRegister::DocsStatement(s, f);
      q.SQL = st.Sql;
      q.Params = st.Params;
      q.Open();
      // The client of each sale or document, by its name.
      QStringList names;
      // One name per sale or document: a client found twice would be listed twice. The numbers
      // come sorted as numbers, which says nothing about the names, so the list is sorted again
      // below.
      for (const QString& client : column(q, QStringLiteral("f_Client"))) names << m_names.value(client.toLongLong());
      names.sort();
      return names;
    }
    if (box == QLatin1String("products")) {
      ProductStore::OpenList(q, 0, text);
      return column(q, QStringLiteral("f_Name"));
    }
    // Whatever is not named above ends here, so a misspelt box would quietly search the providers.
    ProviderStore::OpenList(q, text);
    return column(q, QStringLiteral("f_FullName"));
  }

private slots:
  void initTestCase() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    // Client names as the card stores them (an apostrophe becomes '"'), and
    // one as the client import stores it: the cell's text as it is. Each
    // client has a sale, and the sale a document.
    const QStringList clients{QStringLiteral("Alfa 1000 Beta"), QStringLiteral("Alfa 100% Beta"),
                              QStringLiteral("Brack[et]"), QStringLiteral("O\"Brien"), QStringLiteral("Under_score"),
                              QStringLiteral("Back\\slash"), QStringLiteral("D'Artagnan")};
    // Clients get the numbers 901 to 907, and n - 900 gives their sales and documents the numbers
    // 1 to 7.
    qint64 n = 901;
    for (const QString& name : clients) {
      m_names.insert(n, name);
      CrmRows::AddClient(*m_db, n, name);
      m_db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date) VALUES (@0, @1, '2026-03-10 00:00:00')"),
                 {n, n - 900});
      // LastInsertId must still be that of the sale just added, so nothing may be inserted between
      // these two statements.
      m_db->Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate) VALUES (@0, @1, '11.03.2026')"),
                 {m_db->LastInsertId(), QString::number(n - 900)});
      ++n;
    }
    // Products and providers keep the apostrophe as typed, so here it is O'Brien where the clients
    // have O"Brien.
    const QStringList goods{QStringLiteral("Alfa 1000 Beta"), QStringLiteral("Alfa 100% Beta"),
                            QStringLiteral("Brack[et]"), QStringLiteral("O'Brien"), QStringLiteral("Under_score"),
                            QStringLiteral("Back\\slash"), QStringLiteral("D'Artagnan")};
    for (const QString& name : goods) {
      m_db->Exec(QStringLiteral("INSERT INTO Products (f_Name) VALUES (@0)"), {name});
      m_db->Exec(QStringLiteral("INSERT INTO Providers (f_FullName, f_ShortName) VALUES (@0, '')"), {name});
    }
  }
  // The connection is closed before the tree that holds its file goes.
  void cleanupTestCase() {
    m_db.reset();
    m_tree.reset();
  }

  // Each box gets the same eight searches. The expected names must be written in sorted order, as
  // found() returns them.
  void literalText_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    for (const char* box : {"clients", "picker", "sales", "documents", "products", "providers"}) {
      // True for the four boxes that search by a client's name, where O'Brien is stored with '"'.
      const bool client = QByteArray(box) != "products" && QByteArray(box) != "providers";
      const QString tag = QString::fromLatin1(box) + QStringLiteral(": ");
      // Taken as a wildcard, "%" would bring "Alfa 1000 Beta" as well.
      QTest::newRow(qPrintable(tag + "percent")) << box << "100%" << QStringList{"Alfa 100% Beta"};
      // As a wildcard "_" stands for any one character and would match each name in the table.
      QTest::newRow(qPrintable(tag + "underscore")) << box << "_" << QStringList{"Under_score"};
      // Read as a set of characters, "[et]" would match any name with an "e" or a "t".
      QTest::newRow(qPrintable(tag + "brackets")) << box << "[et]" << QStringList{"Brack[et]"};
      QTest::newRow(qPrintable(tag + "apostrophe")) << box << "O'Br"
                                                    << QStringList{client ? "O\"Brien" : "O'Brien"};
      QTest::newRow(qPrintable(tag + "apostrophe, imported name")) << box << "D'Art" << QStringList{"D'Artagnan"};
      // One typed apostrophe has to find both stored forms in a single search of the clients.
      QTest::newRow(qPrintable(tag + "apostrophe, both forms"))
          << box << "'" << QStringList{"D'Artagnan", client ? "O\"Brien" : "O'Brien"};
      // The text is k\s. If a backslash served as the escape sign without being escaped itself, it
      // would be lost from the search.
      QTest::newRow(qPrintable(tag + "backslash")) << box << "k\\s" << QStringList{"Back\\slash"};
      QTest::newRow(qPrintable(tag + "plain, other case")) << box << "alfa 100"
                                                           << QStringList{"Alfa 100% Beta", "Alfa 1000 Beta"};
    }
  }
  void literalText() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(found(box, text), names);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestSearchPatterns);

}  // namespace tst_searchpatterns
#include "tst_searchpatterns.moc"
