// The template designer's own controls on the offscreen platform: the table
// size asked by "Таблица" (typed with a Latin or a Russian "х"), the cursor
// in the new table, the font size box in points following the text, and the
// glyphs of the tool buttons.
#include <QAction>
#include <QComboBox>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextTable>
#include "TToolBar.h"
#include <QToolButton>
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

  // The size box reads the size of the text at the cursor, also one the list lacks.
  void fontSizeFollowsTheCursor() {
    TDocDesigner d(m_dir.filePath(QStringLiteral("t.rtf")), {});
    THtmlLetterEditor* body = d.Parts[1];
    body->Editor->setHtml(QStringLiteral("<p><span style=\"font-size:10pt\">мелко</span> "
                                         "<span style=\"font-size:20pt\">крупно</span></p>"));
    QTextCursor c = body->Editor->textCursor();
    c.setPosition(2);
    body->Editor->setTextCursor(c);
    QCOMPARE(body->fontSize->currentText(), QStringLiteral("10"));
    c.setPosition(9);
    body->Editor->setTextCursor(c);
    QCOMPARE(body->fontSize->currentText(), QStringLiteral("20"));
    QStringList items;
    for (int i = 0; i < body->fontSize->count(); ++i) items << body->fontSize->itemText(i);
    QCOMPARE(items, (QStringList{"8", "10", "12", "14", "18", "20", "24", "36"}));
    // Choosing a size applies it in points.
    c.select(QTextCursor::WordUnderCursor);
    body->Editor->setTextCursor(c);
    body->SetToolbarEnabled(true);
    body->fontSize->setCurrentIndex(int(items.indexOf(QStringLiteral("14"))));
    emit body->fontSize->activated(body->fontSize->currentIndex());
    QCOMPARE(body->Editor->textCursor().charFormat().fontPointSize(), 14.0);
  }

  // Every command button of the tool bars shows a drawn glyph or a caption
  // the button's font can write: no empty boxes.
  void buttonsShowTheirGlyphs() {
    TDocDesigner d(m_dir.filePath(QStringLiteral("t.rtf")), {});
    QStringList empty;
    for (THtmlLetterEditor* part : d.Parts)
      for (QToolButton* b : part->ToolBar->findChildren<QToolButton*>()) {
        if (b->objectName().isEmpty() || b->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (!b->icon().isNull()) continue;
        const QFontMetrics metrics(b->font());
        bool written = !b->text().isEmpty();
        for (const uint c : b->text().toUcs4()) written = written && metrics.inFontUcs4(c);
        if (!written) empty << b->objectName() + QStringLiteral(" «") + b->text() + QStringLiteral("»");
      }
    QVERIFY2(empty.isEmpty(), qPrintable(empty.join(QStringLiteral(", "))));
  }
};

ORVANTA_TEST_MAIN(TestDocDesigner);

}  // namespace tst_docdesigner
#include "tst_docdesigner.moc"
