// Providers and goods receipts against a real database: the card's history
// lines, deletion refused and allowed, the search, the receipts' stock
// arithmetic, rights, and two workstations receiving one product at once.
#include <QProcess>
#include <QtTest>

#include "Errors.h"
#include "Providers.h"
#include "Receipts.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_providers {

namespace {

// Builds a logged-in session in memory, with no login step. The defaults describe a user who may
// change providers and receipts; the rights test passes other values to take away one condition at
// a time.
TSession keeper(bool sklad = true, const QString& role = kRoleUser) {
  TSession s;
  s.LoggedIn = true;
  s.UserId = 7;
  s.UserAccess = role;
  s.CanSklad = sklad;
  return s;
}

}  // namespace

// Qt Test runs init() before and cleanup() after every test function and every data row, so each
// case gets its own tree, connection and session. Tests act through ProviderStore and Receipts,
// then check the result by reading the tables through the small helpers below. Raw SQL is used to
// set up states or to change rows behind the stores' backs. Because the Q_OBJECT class lives in a
// .cpp, the moc output has to be included at the end.
class TestProviders : public QObject {
  Q_OBJECT

  std::unique_ptr<TestTree> tree;
  // Declared after tree, so the implicit destruction order also releases the connection before the
  // tree it came from.
  std::unique_ptr<TConnection> db;
  TSession s = keeper();

  // Adds through the store with id 0, which means a new card. This also writes to HistoryJournal,
  // so tests that compare history exactly either clear the table or take a snapshot after calling
  // it.
  qint64 provider(const QString& full, const QString& shortName = {}) {
    TProviderCard c;
    c.FullName = full;
    c.ShortName = shortName;
    return ProviderStore::Save(*db, s, 0, c);
  }
  // Inserts directly, so the starting stock is set without any receipt. The id has to be read
  // right after the insert and on the same connection.
  qint64 product(const QString& name, double factq) {
    db->Exec(QStringLiteral("INSERT INTO Products (f_Name, f_factq) VALUES (@0, @1)"), {name, factq});
    return db->LastInsertId();
  }
  double stock(qint64 id) {
    return db->Scalar(QStringLiteral("SELECT f_factq FROM Products WHERE f_Id = @0"), {id}).toDouble();
  }
  // A column name cannot be a bound parameter, so it is spliced into the SQL; pass only literals
  // here. The row id is bound, and the raw QVariant is returned so that the caller picks the
  // conversion.
  QVariant cell(qint64 row, const QString& column) {
    return db->Scalar(QStringLiteral("SELECT %1 FROM ProductOperations WHERE f_id = @0").arg(column), {row});
  }
  // Flattens each journal row to "type|object id|text" in order of writing, so one list comparison
  // checks content, count and order. The three-argument arg() substitutes in one pass, so a
  // percent sign inside a text is not expanded again.
  QStringList history() {
    TDataSet q(db.get());
    q.SQL = QStringLiteral("SELECT f_type, f_ObjectId, f_Text FROM HistoryJournal ORDER BY f_id");
    q.Open();
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r)
      out << QStringLiteral("%1|%2|%3").arg(q.ValueAt(r, 0).toString(), q.ValueAt(r, 1).toString(), q.ValueAt(r, 2).toString());
    return out;
  }
  // Returns full names in the order the store's query gives them; the comparisons therefore check
  // the order as well as the matches.
  QStringList found(const QString& text) {
    TDataSet q(db.get());
    ProviderStore::OpenList(q, text);
    QStringList out;
    for (int r = 0; r < q.RecordCount(); ++r) out << q.ValueAt(r, q.FieldIndex(QStringLiteral("f_FullName"))).toString();
    return out;
  }

private slots:
  // The session is rebuilt too, so a change made to it by one test cannot reach the next.
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    s = keeper();
  }
  // Runs even after a failed check. The connection goes first, since it belongs to the database
  // inside the tree.
  void cleanup() {
    db.reset();
    tree.reset();
  }

  // Three columns are filled but two lines are expected: the identifier P-1 is stored without a
  // history line. The quotes inside the name show that it goes into the text unescaped.
  void newProviderWritesALinePerFilledColumn() {
    TProviderCard c;
    c.ProvId = QStringLiteral("P-1");
    c.FullName = QStringLiteral("ООО \"Ромашка\"");
    c.Phone = QStringLiteral("123-45");
    const qint64 id = ProviderStore::Save(*db, s, 0, c);
    QVERIFY(id > 0);
    // For an addition the object id in the line is 0, not the new id. Edits, tested next, carry
    // the real id.
    QCOMPARE(history(), (QStringList{
                            QStringLiteral("Поставщик|0|Для поставщика \"ООО \"Ромашка\"\" изменено наименование на "
                                           "\"ООО \"Ромашка\"\"; "),
                            QStringLiteral("Поставщик|0|Для поставщика \"ООО \"Ромашка\"\" изменен телефон на \"123-45\"; "),
                        }));
    bool ok = false;
    const TProviderCard back = ProviderStore::Load(*db, id, &ok);
    QVERIFY(ok);
    QCOMPARE(back.ProvId, QStringLiteral("P-1"));
    QCOMPARE(back.Phone, QStringLiteral("123-45"));
  }

  void editWritesLinesOnlyForChangedColumns() {
    TProviderCard c;
    c.FullName = QStringLiteral("Альфа");
    c.Email = QStringLiteral("a@b.ru");
    const qint64 id = ProviderStore::Save(*db, s, 0, c);
    // The addition above has already written its own lines; clearing them leaves only what the
    // edits produce.
    db->Exec(QStringLiteral("DELETE FROM HistoryJournal"));
    // Unchanged: the row is rewritten, no line.
    QCOMPARE(ProviderStore::Save(*db, s, id, c), id);
    QVERIFY(history().isEmpty());
    // Only the identifier: no line, but it is stored.
    c.ProvId = QStringLiteral("X");
    ProviderStore::Save(*db, s, id, c);
    QVERIFY(history().isEmpty());
    QCOMPARE(ProviderStore::Load(*db, id).ProvId, QStringLiteral("X"));
    // A change of case counts; the line names the provider by the new name.
    c.FullName = QStringLiteral("АЛЬФА");
    c.Other = QStringLiteral("прочее");
    ProviderStore::Save(*db, s, id, c);
    // Both changed columns give a line, in column order, and both name the provider by its new
    // name even though the name changed in the same save.
    QCOMPARE(history(), (QStringList{
                            QStringLiteral("Поставщик|%1|Для поставщика \"АЛЬФА\" изменено наименование на \"АЛЬФА\"; ").arg(id),
                            QStringLiteral("Поставщик|%1|Для поставщика \"АЛЬФА\" изменено прочее на \"прочее\"; ").arg(id),
                        }));
    // A provider deleted meanwhile is not brought back.
    db->Exec(QStringLiteral("DELETE FROM Providers"));
    // A nonzero id only ever updates: with the row gone, Save returns 0 and does not fall back to
    // an insert.
    QCOMPARE(ProviderStore::Save(*db, s, id, c), qint64(0));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Providers")).toInt(), 0);
  }

  // Walks one provider through all three results of Delete: HasMovements, Deleted, then Missing on
  // the repeated call. A refused deletion must leave both the row and the journal untouched.
  void deletionRefusedWhileMovementsNameTheProvider() {
    const qint64 id = provider(QStringLiteral("Бета"));
    db->Exec(QStringLiteral("DELETE FROM HistoryJournal"));
    // A movement of another kind naming the provider also blocks.
    db->Exec(QStringLiteral("INSERT INTO ProductOperations (f_type, f_contr, f_contrType) VALUES (1, @0, 'Поставщик')"), {id});
    QCOMPARE(ProviderStore::Delete(*db, s, id), ProviderStore::TDeleteResult::HasMovements);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Providers")).toInt(), 1);
    QVERIFY(history().isEmpty());
    // A client's movement with the same id does not.
    db->Exec(QStringLiteral("UPDATE ProductOperations SET f_contrType = 'Клиент'"));
    // The movement still holds the same number in f_contr, but its f_contrType now says client.
    // Ids of providers and clients may coincide, so the check has to look at both columns.
    QCOMPARE(ProviderStore::Delete(*db, s, id), ProviderStore::TDeleteResult::Deleted);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Providers")).toInt(), 0);
    QCOMPARE(history(), QStringList{QStringLiteral("Поставщик|%1|Удален поставщик \"Бета\"; ").arg(id)});
    QCOMPARE(ProviderStore::Delete(*db, s, id), ProviderStore::TDeleteResult::Missing);
    QCOMPARE(ProviderStore::HasReceiptsText(),
             QStringLiteral("По выбранному поставщику есть приходы.\r Для удаления поставщика необходимо удалить все "
                            "связанные с ним приходные операции."));
  }

  void searchIgnoresCaseAndBindsTheText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // An empty text lists everybody, here in the order of insertion and not by alphabet.
    QTest::newRow("empty") << QString() << QStringList{"ООО Ромашка", "Лютик и К'", "Acme"};
    // The match is a substring one, inside the full name, and folds Cyrillic case as well as
    // Latin.
    QTest::newRow("cyrillic case") << QStringLiteral("РОМАШ") << QStringList{"ООО Ромашка"};
    // Found through the short name "Цветы", while the expected list still shows the full name.
    QTest::newRow("short name") << QStringLiteral("цветы") << QStringList{"ООО Ромашка"};
    QTest::newRow("latin case") << QStringLiteral("acME") << QStringList{"Acme"};
    QTest::newRow("quote") << QStringLiteral("К'") << QStringList{"Лютик и К'"};
    // The quote and the SQL words are ordinary search text that matches nobody; the row count at
    // the end of the test confirms that the table is still there.
    QTest::newRow("none") << QStringLiteral("'; DROP TABLE Providers; --") << QStringList{};
  }
  void searchIgnoresCaseAndBindsTheText() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    provider(QStringLiteral("ООО Ромашка"), QStringLiteral("Цветы"));
    provider(QStringLiteral("Лютик и К'"));
    provider(QStringLiteral("Acme"));
    QCOMPARE(found(text), names);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM Providers")).toInt(), 3);
  }

  void statusTexts() {
    QCOMPARE(ProviderStore::StatusText(3, QStringLiteral("Альфа")),
             QStringLiteral("Всего поставщиков: 3 | Текущий поставщик: Альфа"));
    // An empty search text selects the wording for the total, any other text the wording for the
    // number found.
    QCOMPARE(ProviderStore::SearchStatusText({}, 3), QStringLiteral("Всего поставщиков: 3"));
    QCOMPARE(ProviderStore::SearchStatusText(QStringLiteral("а"), 2), QStringLiteral("Найдено поставщиков: 2"));
    QCOMPARE(ProviderStore::ReceiptsLabelText(QStringLiteral("Альфа")), QStringLiteral("Приходы от поставщика: Альфа"));
  }

  // One receipt of 5 at 2 onto a product with stock 10 (and another product
  // with stock 100), then a step; the stocks of both and the row afterwards.
  void receiptStockArithmetic_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<double>("stockA");
    QTest::addColumn<double>("stockB");
    // Expected f_debtor, the received quantity. A negative value marks the cases where the receipt
    // row itself should be gone.
    QTest::addColumn<double>("debtor");
    // Expected f_shipping: the stock of the receipt's product right after the receipt was applied.
    QTest::addColumn<double>("shipping");
    QTest::addColumn<double>("summ");
    QTest::newRow("add") << "none" << 15.0 << 100.0 << 5.0 << 15.0 << 10.0;
    // An edit takes the old quantity back before adding the new one: 15 - 5 + 8 = 18, and the sum
    // becomes 8 * 2 = 16.
    QTest::newRow("edit quantity up") << "qty8" << 18.0 << 100.0 << 8.0 << 18.0 << 16.0;
    QTest::newRow("edit quantity down") << "qty2" << 12.0 << 100.0 << 2.0 << 12.0 << 4.0;
    QTest::newRow("edit unchanged") << "same" << 15.0 << 100.0 << 5.0 << 15.0 << 10.0;
    // The old product gives back its 5 (15 to 10) and the new one gains 6 (100 to 106). The stored
    // stock then follows the new product, and the sum is 6 * 2 = 12.
    QTest::newRow("edit to another product") << "toB" << 10.0 << 106.0 << 6.0 << 106.0 << 12.0;
    QTest::newRow("edit to no product refused") << "to0" << 15.0 << 100.0 << 5.0 << 15.0 << 10.0;
    QTest::newRow("delete, stock taken back") << "delYes" << 10.0 << 100.0 << -1.0 << -1.0 << -1.0;
    // Deleting without taking the stock back removes the row but leaves product A at 15.
    QTest::newRow("delete, stock kept") << "delNo" << 15.0 << 100.0 << -1.0 << -1.0 << -1.0;
  }
  void receiptStockArithmetic() {
    QFETCH(QString, step);
    QFETCH(double, stockA);
    QFETCH(double, stockB);
    QFETCH(double, debtor);
    QFETCH(double, shipping);
    QFETCH(double, summ);
    const qint64 a = product(QStringLiteral("Гвоздь"), 10);
    const qint64 b = product(QStringLiteral("Шуруп"), 100);
    const qint64 p = provider(QStringLiteral("Альфа"));
    Receipts::TReceiptInput in;
    in.Number = QStringLiteral("П-1");
    in.Date = QDate(2026, 3, 1);
    in.Provider = p;
    in.Product = a;
    in.Quantity = 5;
    in.Price = 2;
    const qint64 id = Receipts::Add(*db, s, in);
    QVERIFY(id > 0);
    if (step.startsWith(QStringLiteral("qty"))) {
      // The new quantity is the tail of the step name: "qty8" gives 8.
      in.Quantity = step.mid(3).toDouble();
      QVERIFY(Receipts::Edit(*db, s, id, in));
    } else if (step == QStringLiteral("same")) {
      // Saved twice on purpose: each save must come to 15 - 5 + 5 = 15, so any drift would add up
      // and show.
      QVERIFY(Receipts::Edit(*db, s, id, in));
      QVERIFY(Receipts::Edit(*db, s, id, in));
    } else if (step == QStringLiteral("toB")) {
      in.Product = b;
      in.Quantity = 6;
      QVERIFY(Receipts::Edit(*db, s, id, in));
    } else if (step == QStringLiteral("to0")) {
      in.Product = 0;
      // Refusal is an exception, and it must come before any stock moves: A has to stay at 15.
      QVERIFY_THROWS_EXCEPTION(TAppError, Receipts::Edit(*db, s, id, in));
    } else if (step.startsWith(QStringLiteral("del"))) {
      QVERIFY(Receipts::Delete(*db, s, id, step == QStringLiteral("delYes")));
      // The second deletion asks for the stock to be taken back, yet must return false and change
      // nothing; otherwise A would drop by another 5.
      QVERIFY(!Receipts::Delete(*db, s, id, true));
      // The input is still complete, so false here means that the row is missing, as opposed to
      // the exception for incomplete data.
      QVERIFY(!Receipts::Edit(*db, s, id, in));
    }
    QCOMPARE(stock(a), stockA);
    QCOMPARE(stock(b), stockB);
    // With the receipt deleted there are no cells to read, so only the empty table is checked.
    if (debtor < 0) {
      QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations")).toInt(), 0);
      return;
    }
    QCOMPARE(cell(id, QStringLiteral("f_debtor")).toDouble(), debtor);
    if (shipping < 0)
      QVERIFY(!cell(id, QStringLiteral("f_shipping")).isValid());
    else
      QCOMPARE(cell(id, QStringLiteral("f_shipping")).toDouble(), shipping);
    QCOMPARE(cell(id, QStringLiteral("f_summ")).toDouble(), summ);
    QCOMPARE(cell(id, QStringLiteral("f_type")).toInt(), 0);
    // The provider's kind and name are copied into the movement, the receipt number goes to
    // f_syscomment, and a date without a time is stored as midnight.
    QCOMPARE(cell(id, QStringLiteral("f_contrType")).toString(), QStringLiteral("Поставщик"));
    QCOMPARE(cell(id, QStringLiteral("f_contrName")).toString(), QStringLiteral("Альфа"));
    QCOMPARE(cell(id, QStringLiteral("f_syscomment")).toString(), QStringLiteral("П-1"));
    QCOMPARE(cell(id, QStringLiteral("f_date")).toString(), QStringLiteral("2026-03-01 00:00:00"));
  }

  // Three receipts of one unit each, from two providers and from none, take the stock from 0 to 3.
  // They then serve to check the list, its provider filter and Load.
  void receiptRowAndList() {
    const qint64 a = product(QStringLiteral("Гвоздь"), 0);
    const qint64 p = provider(QStringLiteral("Альфа"));
    const qint64 q = provider(QStringLiteral("Бета"));
    Receipts::TReceiptInput in;
    in.Provider = p;
    in.Product = a;
    in.Quantity = 1;
    in.Date = QDate(2026, 3, 1);
    Receipts::Add(*db, s, in);
    in.Provider = q;
    const qint64 second = Receipts::Add(*db, s, in);
    // Without a provider.
    in.Provider = 0;
    const qint64 bare = Receipts::Add(*db, s, in);
    QCOMPARE(cell(bare, QStringLiteral("f_contr")).toInt(), 0);
    QCOMPARE(cell(bare, QStringLiteral("f_contrName")).toString(), QString());
    QCOMPARE(stock(a), 3.0);
    // A product renamed later shows its current name; the provider keeps the stored one.
    db->Exec(QStringLiteral("UPDATE Products SET f_Name = 'Гвоздь 50'"));
    db->Exec(QStringLiteral("UPDATE Providers SET f_FullName = 'Бета-2' WHERE f_id = @0"), {q});
    TDataSet list(db.get());
    Receipts::OpenList(list);
    QCOMPARE(list.RecordCount(), 3);
    // The second argument narrows the list to one provider. Without it, as above, all three rows
    // come back, including the one that has no provider.
    Receipts::OpenList(list, q);
    QCOMPARE(list.RecordCount(), 1);
    QCOMPARE(list.Value(QStringLiteral("f_id")).toLongLong(), second);
    QCOMPARE(list.Value(QStringLiteral("f_prod")).toString(), QStringLiteral("Гвоздь 50"));
    QCOMPARE(list.Value(QStringLiteral("f_contr")).toString(), QStringLiteral("Бета"));
    // The list carries ids next to the names: f_pid is the provider's and f_tid the product's.
    QCOMPARE(list.Value(QStringLiteral("f_pid")).toLongLong(), q);
    QCOMPARE(list.Value(QStringLiteral("f_tid")).toLongLong(), a);
    bool ok = false;
    const Receipts::TReceiptInput back = Receipts::Load(*db, second, &ok);
    QVERIFY(ok);
    QCOMPARE(back.Provider, q);
    QCOMPARE(back.Quantity, 1.0);
  }

  // A receipt needs a product that exists, a date and a quantity other than
  // 0: otherwise the message names what is missing and nothing is written,
  // neither by an addition nor by an edit.
  void incompleteReceiptIsRefused_data() {
    QTest::addColumn<bool>("withProduct");
    QTest::addColumn<qint64>("productId");  // used when withProduct is false
    QTest::addColumn<bool>("withDate");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<QString>("message");
    // All gaps are reported in a single sentence, always in the order product, date, quantity.
    QTest::newRow("empty form") << false << qint64(0) << false << 0.0
                                << "Закупка не сохранена: не выбран товар, не указана дата прихода, не указано количество.";
    QTest::newRow("no product") << false << qint64(0) << true << 5.0 << "Закупка не сохранена: не выбран товар.";
    // An id that no product row has is reported in the same words as no choice at all.
    QTest::newRow("product gone") << false << qint64(999) << true << 5.0 << "Закупка не сохранена: не выбран товар.";
    QTest::newRow("no date") << true << qint64(0) << false << 5.0 << "Закупка не сохранена: не указана дата прихода.";
    QTest::newRow("quantity 0") << true << qint64(0) << true << 0.0 << "Закупка не сохранена: не указано количество.";
  }
  void incompleteReceiptIsRefused() {
    QFETCH(bool, withProduct);
    QFETCH(qint64, productId);
    QFETCH(bool, withDate);
    QFETCH(double, quantity);
    QFETCH(QString, message);
    const qint64 a = product(QStringLiteral("Гвоздь"), 10);
    Receipts::TReceiptInput good;
    good.Product = a;
    good.Date = QDate(2026, 3, 1);
    good.Quantity = 2;
    good.Price = 3;
    // A valid receipt gives the edit attempt a target and moves the stock from 10 to 12, the value
    // that must survive both refusals.
    const qint64 id = Receipts::Add(*db, s, good);
    QCOMPARE(stock(a), 12.0);
    Receipts::TReceiptInput in;
    in.Product = withProduct ? a : productId;
    if (withDate) in.Date = QDate(2026, 3, 2);
    in.Quantity = quantity;
    // Differs from the stored price of 3, so an edit that was only partly applied would show up in
    // f_price.
    in.Price = 7;
    // Missing() gives the message without throwing; Add and Edit must refuse with exactly the same
    // text.
    QCOMPARE(Receipts::Missing(*db, in), message);
    QString refused;
    try {
      Receipts::Add(*db, s, in);
    } catch (const TAppError& e) {
      refused = e.Text();
    }
    QCOMPARE(refused, message);
    // Cleared so that the text caught from Add cannot satisfy the check for Edit if Edit does not
    // throw.
    refused.clear();
    try {
      Receipts::Edit(*db, s, id, in);
    } catch (const TAppError& e) {
      refused = e.Text();
    }
    QCOMPARE(refused, message);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations")).toInt(), 1);
    QCOMPARE(cell(id, QStringLiteral("f_debtor")).toDouble(), 2.0);
    QCOMPARE(cell(id, QStringLiteral("f_price")).toDouble(), 3.0);
    QCOMPARE(stock(a), 12.0);
    // This receipt has neither provider nor number, so those two are optional.
    QVERIFY(Receipts::Missing(*db, good).isEmpty());
  }

  void amountsRoundToCents_data() {
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("summ");
    QTest::newRow("0.999") << 3.0 << 0.333 << 1.0;
    // As a double, 1.005 lies slightly below its decimal value, so a plain multiply by 100 and
    // round would give 1.00. The expected 1.01 needs rounding that allows for this.
    QTest::newRow("half up") << 1.0 << 1.005 << 1.01;
    QTest::newRow("0.025") << 0.5 << 0.05 << 0.03;
    QTest::newRow("fractional quantity") << 2.5 << 3.1 << 7.75;
    // Halves round away from zero on the negative side too. The row also shows that a negative
    // quantity is accepted; only 0 is refused.
    QTest::newRow("negative quantity") << -1.0 << 1.005 << -1.01;
  }
  void amountsRoundToCents() {
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, summ);
    Receipts::TReceiptInput in;
    in.Product = product(QStringLiteral("Гвоздь"), 0);
    in.Date = QDate(2026, 3, 1);
    in.Quantity = quantity;
    in.Price = price;
    const qint64 id = Receipts::Add(*db, s, in);
    QCOMPARE(cell(id, QStringLiteral("f_summ")).toDouble(), summ);
  }

  void changesNeedTheWarehouseRight_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("sklad");
    // Each row breaks one condition: a guest is refused even with the warehouse flag, and a user
    // is refused without it.
    QTest::newRow("guest") << kRoleGuest << true;
    QTest::newRow("no warehouse right") << kRoleUser << false;
  }
  void changesNeedTheWarehouseRight() {
    QFETCH(QString, role);
    QFETCH(bool, sklad);
    const qint64 a = product(QStringLiteral("Гвоздь"), 10);
    const qint64 p = provider(QStringLiteral("Альфа"));
    Receipts::TReceiptInput in;
    in.Product = a;
    in.Provider = p;
    in.Quantity = 1;
    in.Date = QDate(2026, 3, 1);
    const qint64 r = Receipts::Add(*db, s, in);
    // Taken after the setup, which writes history itself, so the final comparison covers only the
    // refused calls.
    const QStringList before = history();
    const TSession other = keeper(sklad, role);
    QVERIFY(!ProviderStore::MayChange(other));
    TProviderCard c;
    c.FullName = QStringLiteral("Новый");
    // Every changing call must throw by itself, both for new and for existing rows; MayChange()
    // returning false is not enough.
    QVERIFY_THROWS_EXCEPTION(TAppError, ProviderStore::Save(*db, other, 0, c));
    QVERIFY_THROWS_EXCEPTION(TAppError, ProviderStore::Save(*db, other, p, c));
    QVERIFY_THROWS_EXCEPTION(TAppError, ProviderStore::Delete(*db, other, p));
    QVERIFY_THROWS_EXCEPTION(TAppError, Receipts::Add(*db, other, in));
    QVERIFY_THROWS_EXCEPTION(TAppError, Receipts::Edit(*db, other, r, in));
    QVERIFY_THROWS_EXCEPTION(TAppError, Receipts::Delete(*db, other, r, true));
    // One name proves three things: "Новый" was not added, "Альфа" was not renamed and it was not
    // deleted. The stock of 11 is the starting 10 plus the one permitted receipt.
    QCOMPARE(found({}), QStringList{QStringLiteral("Альфа")});
    QCOMPARE(stock(a), 11.0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations")).toInt(), 1);
    QCOMPARE(history(), before);
  }

  // Uses real processes, each with its own connection, because the point is that reading and
  // raising the stock must not interleave between them.
  void twoWorkstationsReceivingOneProductBothCount() {
    const qint64 a = product(QStringLiteral("Гвоздь"), 3);
    // The test's own connection is closed while the workers run and reopened afterwards to read
    // the result.
    db.reset();
    const QString worker = QCoreApplication::applicationDirPath() + QStringLiteral("/receiptworker");
    const QStringList args{tree->DatabasePath(), QString::number(a), QStringLiteral("150")};
    QProcess one, two;
    // Both are started before either is waited for, so that their work overlaps. The program is
    // expected beside the test executable.
    one.start(worker, args);
    two.start(worker, args);
    // Returns false on a timeout of two minutes or if the program did not start, so a hang ends as
    // a failure.
    QVERIFY(one.waitForFinished(120000));
    QVERIFY(two.waitForFinished(120000));
    QCOMPARE(one.exitCode(), 0);
    QCOMPARE(two.exitCode(), 0);
    db = tree->Connect();
    // Two workers with 150 receipts of one unit each: 3 + 300 = 303. A lost update would leave the
    // stock lower although all 300 rows exist.
    QCOMPARE(stock(a), 303.0);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM ProductOperations WHERE f_type = 0")).toInt(), 300);
    // Each row holds the stock right after its own receipt: 4 … 303, each once.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(DISTINCT f_shipping) FROM ProductOperations")).toInt(), 300);
    QCOMPARE(db->Scalar(QStringLiteral("SELECT max(f_shipping) FROM ProductOperations")).toDouble(), 303.0);
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestProviders);

}  // namespace tst_providers
#include "tst_providers.moc"
