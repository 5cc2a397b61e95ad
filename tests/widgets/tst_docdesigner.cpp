// The template designer's own controls on the offscreen platform: the table
// size asked by "Таблица" (typed with a Latin or a Russian "х"), the cursor
// in the new table, and the font size box in points.
#include <QAction>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include <QtTest>

#include "ScriptedPrompter.h"
#include "TDocDesigner.h"
#include "THtmlLetterEditor.h"
#include "TestRegistry.h"

namespace tst_docdesigner {

class TestDocDesigner : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;

private slots:
  void tableSize_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("rows");  // 0: refused
    QTest::addColumn<int>("columns");
    QTest::newRow("Latin x") << QStringLiteral("3x2") << 3 << 2;
    QTest::newRow("Russian х") << QStringLiteral("3х2") << 3 << 2;
    QTest::newRow("Russian Х with blanks") << QStringLiteral(" 4 Х 5 ") << 4 << 5;
    QTest::newRow("times sign") << QStringLiteral("2×3") << 2 << 3;
    QTest::newRow("no separator") << QStringLiteral("32") << 0 << 0;
    QTest::newRow("no rows") << QStringLiteral("0x2") << 0 << 0;
    QTest::newRow("too many columns") << QStringLiteral("2x31") << 0 << 0;
    QTest::newRow("words") << QStringLiteral("три на два") << 0 << 0;
  }
  void tableSize() {
    QFETCH(QString, typed);
    QFETCH(int, rows);
    QFETCH(int, columns);
    ScriptedPrompter prompter;
    TDocDesigner d(m_dir.filePath(QStringLiteral("t.rtf")), {});
    QTextEdit* body = d.Parts[1]->Editor;
    body->setPlainText(QStringLiteral("Счёт"));
    body->moveCursor(QTextCursor::End);
    prompter.Answer(typed);
    d.actTable->trigger();
    QTextTable* table = nullptr;
    for (QTextFrame* f : body->document()->rootFrame()->childFrames())
      if ((table = qobject_cast<QTextTable*>(f))) break;
    if (rows == 0) {
      QVERIFY(!table);
      QCOMPARE(prompter.Texts().last(), QStringLiteral("Укажите размер таблицы в виде 2x3"));
      return;
    }
    QVERIFY(table);
    QCOMPARE(table->rows(), rows);
    QCOMPARE(table->columns(), columns);
    // The cursor is in the table's first cell: typing fills it.
    QCOMPARE(body->textCursor().currentTable(), table);
    body->textCursor().insertText(QStringLiteral("Товар"));
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("Товар"));
  }

  void fontSizeInPoints() {
    TDocDesigner d(m_dir.filePath(QStringLiteral("t.rtf")), {});
    QComboBox* size = d.Parts[1]->fontSize;
    QCOMPARE(size->currentText(), QStringLiteral("12"));
    QStringList items;
    for (int i = 0; i < size->count(); ++i) items << size->itemText(i);
    QCOMPARE(items, (QStringList{"8", "10", "12", "14", "18", "24", "36"}));
  }
};

ORVANTA_TEST_MAIN(TestDocDesigner);

}  // namespace tst_docdesigner
#include "tst_docdesigner.moc"
