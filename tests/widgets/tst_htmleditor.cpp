// The HTML letter editor: each command's effect in the saved letter, the
// windows-1251 round trip, the modified flag, the enabled state of the
// controls, the image dialog and the commands an image selection refuses.
#include <QComboBox>
#include <QFontComboBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QBuffer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "Cp1251.h"
#include "ScriptedPrompter.h"
#include "THtmlLetterEditor.h"
#include "TestRegistry.h"

namespace tst_htmleditor {

namespace {

using Command = std::function<void(THtmlLetterEditor&)>;

// A letter of two paragraphs with the whole text selected.
void prepare(THtmlLetterEditor& e) {
  // The letter names no charset, so this also relies on the editor recognising UTF-8 by itself.
  e.LoadBytes("<html><body><p>Первый абзац</p><p>Второй абзац</p></body></html>");
  e.SetEditable(true);
  // A new editor starts with its controls disabled, and click() on a disabled button does nothing,
  // so without this line the button commands would have no effect.
  e.SetToolbarEnabled(true);
  // Done last, once the loaded text is in place, because the commands under test work on the
  // selection.
  e.Editor->selectAll();
}

// Goes through SaveBytes and decodes the result, so the checks see the letter as it would be
// written and not the live document with Qt's own markup.
QString saved(const THtmlLetterEditor& e) { return Cp1251::DecodeHtml(e.SaveBytes()); }

// Picks an entry as a user would. setCurrentIndex does not emit activated, which Qt keeps for user
// choices, so the signal is emitted by hand. If the text is not in the list, QVERIFY2 marks the
// test failed but returns from this helper alone, and the caller goes on.
void choose(QComboBox* box, const QString& text) {
  QVERIFY2(box->findText(text) >= 0, qPrintable(text));
  box->setCurrentIndex(box->findText(text));
  emit box->activated(box->currentIndex());
}

// A one-picture web server on 127.0.0.1: "/pic.png" is a 5×7 PNG, anything
// else is 404.
class PictureServer : public QTcpServer {
public:
  PictureServer() {
    // Port 0 lets the system pick a free port, so parallel runs do not collide. Url() reads the
    // chosen port back, so it makes sense only after listen has succeeded.
    listen(QHostAddress::LocalHost, 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal may stand for several waiting sockets. The loop takes them until
      // nextPendingConnection returns null.
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [s] {
          const QByteArray request = s->readAll();
          QByteArray body;
          QByteArray status = "404 Not Found";
          // The blank after the name is part of the match, so a longer path such as "/pic.png2"
          // gets the 404 with an empty body.
          if (request.startsWith("GET /pic.png ")) {
            QImage image(5, 7, QImage::Format_RGB32);
            image.fill(Qt::red);
            // The buffer writes straight into body, so body.size() below is the length of the
            // finished PNG.
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            status = "200 OK";
          }
          s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body);
          // Closes after the queued reply has been sent, so the picture is not cut short.
          s->disconnectFromHost();
        });
      }
    });
  }
  QString Url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path); }
};

}  // namespace

}  // namespace tst_htmleditor
// The macro specialises a Qt template and has to stand at global scope, before the first
// addColumn<Command>. That is why the namespace is closed above it and opened again below.
Q_DECLARE_METATYPE(tst_htmleditor::Command)
namespace tst_htmleditor {

// Most tests drive the public buttons and lists of a fresh editor and then look at the saved
// letter. Those that expect messages, or expect none, create a ScriptedPrompter before the editor,
// and it records the texts shown.
class TestHtmlEditor : public QObject {
  Q_OBJECT
private slots:
  // A row is a command, the substrings the saved letter must hold and those it must not. Testing
  // substrings leaves the rest of the generated HTML free to change.
  void commandEffect_data() {
    QTest::addColumn<Command>("command");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // Takes a pointer to member because no editor exists yet while the rows are built. The command
    // gets its editor later, in commandEffect.
    const auto click = [](QToolButton* THtmlLetterEditor::*b) {
      return Command([b](THtmlLetterEditor& e) { (e.*b)->click(); });
    };
    QTest::newRow("bold") << click(&THtmlLetterEditor::BtnBold) << QStringList{"font-weight:700"} << QStringList();
    // The second click has to undo the first, so the bold weight must be gone from the letter.
    QTest::newRow("bold twice") << Command([](THtmlLetterEditor& e) {
      e.BtnBold->click();
      e.BtnBold->click();
    }) << QStringList() << QStringList{"font-weight:700"};
    QTest::newRow("italic") << click(&THtmlLetterEditor::BtnItalic) << QStringList{"font-style:italic"} << QStringList();
    QTest::newRow("underline") << click(&THtmlLetterEditor::BtnUnderline) << QStringList{"text-decoration: underline"}
                               << QStringList();
    QTest::newRow("centre") << click(&THtmlLetterEditor::BtnCenterJustify) << QStringList{"align=\"center\""}
                            << QStringList();
    QTest::newRow("right") << click(&THtmlLetterEditor::BtnRightJustify) << QStringList{"align=\"right\""}
                           << QStringList();
    QTest::newRow("right then left") << Command([](THtmlLetterEditor& e) {
      e.BtnRightJustify->click();
      e.BtnLeftJustify->click();
    }) << QStringList() << QStringList{"align=\"right\""};
    // One step is saved as a plain 40px margin. Qt's private -qt-block-indent property means
    // nothing to other HTML readers, so it must not be left in the letter.
    QTest::newRow("indent") << click(&THtmlLetterEditor::BtnMoveAllRight) << QStringList{"margin-left:40px"}
                            << QStringList{"-qt-block-indent:1"};
    // Two steps in and one out leave 40px. A margin of 80px would mean that the outdent was lost.
    QTest::newRow("indent twice, outdent once") << Command([](THtmlLetterEditor& e) {
      e.BtnMoveAllRight->click();
      e.BtnMoveAllRight->click();
      e.BtnMoveAllLeft->click();
    }) << QStringList{"margin-left:40px"} << QStringList{"margin-left:80px"};
    // With no indent to take away, the command must not go on to a negative margin.
    QTest::newRow("outdent at the edge") << click(&THtmlLetterEditor::BtnMoveAllLeft) << QStringList()
                                         << QStringList{"margin-left:-"};
    QTest::newRow("bullets") << click(&THtmlLetterEditor::BtnBullets) << QStringList{"<ul", "Первый", "Второй"}
                             << QStringList();
    QTest::newRow("bullets off again") << Command([](THtmlLetterEditor& e) {
      e.BtnBullets->click();
      e.BtnBullets->click();
    }) << QStringList{"Первый"} << QStringList{"<ul", "<li"};
    // Moving the cursor drops the selection made by prepare, so the picture goes after the text.
    // The row looks just at the address in the saved HTML, so nothing has to answer there.
    QTest::newRow("image") << Command([](THtmlLetterEditor& e) {
      e.Editor->moveCursor(QTextCursor::End);
      e.InsertImage("http://127.0.0.1:9/logo.png");
    }) << QStringList{"<img src=\"http://127.0.0.1:9/logo.png\""} << QStringList();
    // The selected text has to survive inside the link, hence the check for "Первый".
    QTest::newRow("link on selection") << Command([](THtmlLetterEditor& e) { e.InsertLink("http://example.ru/"); })
                                       << QStringList{"<a href=\"http://example.ru/\"", "Первый"} << QStringList();
    // Despite its name, BtnAlignBottom inserts a horizontal rule.
    QTest::newRow("rule") << Command([](THtmlLetterEditor& e) {
      e.Editor->moveCursor(QTextCursor::End);
      e.BtnAlignBottom->click();
    }) << QStringList{"<hr"} << QStringList();
    // One font control applies all four.
    QTest::newRow("size applies all") << Command([](THtmlLetterEditor& e) { choose(e.fontSize, "18"); })
                                      << QStringList{"font-size:18pt", "color:#000000", "background-color:#ffffff",
                                                     "font-family:"}
                                      << QStringList();
    // The 12pt comes from the size list, which nobody touched here: picking a colour writes the
    // current size as well.
    QTest::newRow("text colour") << Command([](THtmlLetterEditor& e) { choose(e.fontColor, "Красный"); })
                                 << QStringList{"color:#ff0000", "font-size:12pt"} << QStringList();
    QTest::newRow("background") << Command([](THtmlLetterEditor& e) { choose(e.backColor, "Жёлтый"); })
                                << QStringList{"background-color:#ffff00"} << QStringList();
  }
  void commandEffect() {
    QFETCH(Command, command);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    ScriptedPrompter prompter;
    THtmlLetterEditor e;
    prepare(e);
    command(e);
    const QString html = saved(e);
    for (const QString& p : present) QVERIFY2(html.contains(p), qPrintable(p + "\n" + html));
    for (const QString& a : absent) QVERIFY2(!html.contains(a), qPrintable(a + "\n" + html));
    // None of these commands may put a message before the user.
    QVERIFY(prompter.shown.isEmpty());
  }

  // The colour lists speak Russian and start at black text on white.
  void colourNames() {
    THtmlLetterEditor e;
    QStringList texts;
    for (int i = 0; i < e.fontColor->count(); ++i) texts << e.fontColor->itemText(i);
    // The whole list is compared in order, so moving an entry fails as surely as renaming one.
    QCOMPARE(texts, (QStringList{"Чёрный", "Серебристый", "Серый", "Белый", "Бордовый", "Красный", "Фиолетовый",
                                 "Фуксия", "Зелёный", "Салатовый", "Оливковый", "Жёлтый", "Тёмно-синий", "Синий",
                                 "Сине-зелёный", "Голубой"}));
    QCOMPARE(e.fontColor->currentText(), QStringLiteral("Чёрный"));
    QCOMPARE(e.backColor->currentText(), QStringLiteral("Белый"));
  }

  // Ctrl+B makes the selection bold and back, as "Жирный текст" does; not in a
  // letter that is only shown.
  void ctrlBIsBold() {
    THtmlLetterEditor e;
    prepare(e);
    QTest::keyClick(e.Editor, Qt::Key_B, Qt::ControlModifier);
    QVERIFY2(saved(e).contains("font-weight:700"), qPrintable(saved(e)));
    QTest::keyClick(e.Editor, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!saved(e).contains("font-weight:700"));
    // The text is plain again at this point, so a key press that slipped through in the read-only
    // state would show up as bold.
    e.SetEditable(false);
    QTest::keyClick(e.Editor, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(!saved(e).contains("font-weight:700"));
  }

  void imageSelectionRefuses() {
    ScriptedPrompter prompter;
    THtmlLetterEditor e;
    prepare(e);
    e.Editor->moveCursor(QTextCursor::End);
    e.InsertImage("http://127.0.0.1:9/a.png");
    QTextCursor c = e.Editor->textCursor();
    // A picture takes up one character in a QTextDocument, so a single step left from the end,
    // with the anchor kept, selects exactly the picture.
    c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor);
    e.Editor->setTextCursor(c);
    QVERIFY(e.ImageSelected());
    // Taken after the picture went in, so the comparison at the end covers just the three refused
    // commands.
    const QByteArray before = e.SaveBytes();
    choose(e.fontColor, "Красный");
    e.InsertLink("http://example.ru/");
    e.BtnAttachFiles->click();
    // One refusal for each of the three commands: the colour, the link and the attach button. A
    // command that was silently ignored would make the list shorter.
    QCOMPARE(prompter.Texts(), QStringList(3, THtmlLetterEditor::kNotSupportedText));
    QCOMPARE(e.SaveBytes(), before);
  }

  void cyrillicRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("mail.html");
    // Mixes characters that windows-1251 has (Cyrillic, the dash, the quotes, №, €) with two that
    // it lacks, the emoji and the Chinese character.
    const QString text = QStringLiteral("Привет, мир — «ёж» № 5 € 😀 中");
    THtmlLetterEditor e;
    e.Editor->setPlainText(text);
    e.SaveFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.contains("charset=windows-1251"));
    QVERIFY(!bytes.contains("utf-8"));
    QVERIFY(bytes.contains("\xcf\xf0\xe8\xe2\xe5\xf2"));  // "Привет"
    QVERIFY(bytes.contains("\xb9 5 \x88"));             // "№ 5 €"
    // U+1F600 is 128512 in decimal. A QString holds it as two UTF-16 units, so the writer has to
    // join the pair into one reference instead of writing two halves.
    QVERIFY(bytes.contains("&#128512;"));
    // U+4E2D is 20013 in decimal. It fits one unit, which makes it the plain case beside the
    // emoji.
    QVERIFY(bytes.contains("&#20013;"));
    // A second editor makes sure the text comes from the file and not from what the first one
    // still holds.
    THtmlLetterEditor back;
    back.LoadFile(path);
    QCOMPARE(back.Editor->toPlainText(), text);
    QVERIFY(back.BodyHtml().contains(QStringLiteral("Привет")));
    // BodyHtml gives the inside of the body, without the tag itself.
    QVERIFY(!back.BodyHtml().contains("<body"));
    // A UTF-8 letter is read in the set its <meta> names.
    back.LoadBytes(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body>Ёлка</body></html>").toUtf8());
    QCOMPARE(back.Editor->toPlainText(), QStringLiteral("Ёлка"));
    // A letter in windows-1251 that names no set is read in windows-1251, as
    // a mailing sends it; one in UTF-8 that names none, in UTF-8.
    back.LoadBytes("<html><body><p>\xd1\xea\xe8\xe4\xea\xe8 \xe4\xeb\xff \xe2\xe0\xf1!</p></body></html>");
    QCOMPARE(back.Editor->toPlainText(), QStringLiteral("Скидки для вас!"));
    QVERIFY(back.BodyHtml().contains(QStringLiteral("Скидки для вас!")));
    back.LoadBytes(QStringLiteral("<p>Ёлка и ёж</p>").toUtf8());
    QCOMPARE(back.Editor->toPlainText(), QStringLiteral("Ёлка и ёж"));
    // Empty input is a valid, empty letter: it must clear the previous text and not leave it
    // standing.
    back.LoadBytes({});
    QCOMPARE(back.Editor->toPlainText(), QString());
    // Failures of reading and writing reach the caller as exceptions, so a caller that does not
    // catch them lets them travel on.
    QVERIFY_THROWS_EXCEPTION(std::exception, back.LoadFile(dir.filePath("missing.html")));
    QVERIFY_THROWS_EXCEPTION(std::exception, back.SaveFile(dir.filePath("no/such/folder/x.html")));
  }

  void modifiedAndEnabled() {
    QTemporaryDir dir;
    THtmlLetterEditor e;
    QSignalSpy changed(&e, &THtmlLetterEditor::ModifiedChanged);
    QVERIFY(!e.ToolbarEnabled());
    QVERIFY(!e.fontName->isEnabled() && !e.BtnAlignBottom->isEnabled());
    QVERIFY(!e.Editable());
    e.LoadBytes("<p>текст</p>");
    // Loading fills the document but does not count as an edit.
    QVERIFY(!e.IsModified());
    e.SetEditable(true);
    e.SetToolbarEnabled(true);
    QVERIFY(e.fontSize->isEnabled() && e.backColor->isEnabled() && e.BtnBold->isEnabled() && e.BtnAlignBottom->isEnabled());
    e.Editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(e.Editor, "abc");
    QVERIFY(e.IsModified());
    QVERIFY(!changed.isEmpty());
    // The signal carries the new state, so the last one sent must agree with IsModified.
    QCOMPARE(changed.last().value(0).toBool(), true);
    e.SaveFile(dir.filePath("a.html"));
    // A successful save makes the written text the new unmodified state, and the typing further
    // down has to set the flag again.
    QVERIFY(!e.IsModified());
    e.Editor->moveCursor(QTextCursor::End);
    e.BtnBold->click();
    QTest::keyClicks(e.Editor, "d");
    QVERIFY(e.IsModified());
    e.LoadBytes("<p>другое</p>");
    // Loading another letter drops the flag together with the unsaved edit.
    QVERIFY(!e.IsModified());
  }

  void imagesFetchedByAddress() {
    PictureServer server;
    QVERIFY(server.isListening());
    const QString good = server.Url("/pic.png");
    const QString missing = server.Url("/none.png");
    THtmlLetterEditor e;
    e.resize(400, 300);
    e.show();
    e.LoadBytes(QStringLiteral("<html><body><p><img src=\"%1\" /><img src=\"%2\" /></p></body></html>")
                    .arg(good, missing)
                    .toUtf8());
    // The pictures arrive through the event loop, and the server lives in this same thread.
    // QTRY_COMPARE keeps the loop turning, and a blocking wait would stop both sides. The failed
    // fetch must bring the counter down too, or this would time out.
    QTRY_COMPARE(e.Editor->PendingImages(), 0);
    const QImage shown = e.Editor->document()->resource(QTextDocument::ImageResource, QUrl(good)).value<QImage>();
    // The odd 5×7 size tells the served picture from a placeholder.
    QCOMPARE(shown.size(), QSize(5, 7));
    const QImage stand = e.Editor->document()->resource(QTextDocument::ImageResource, QUrl(missing)).value<QImage>();
    QVERIFY(!stand.isNull() && stand.size() != QSize(5, 7));  // the placeholder
    // The letter keeps the addresses, not the pictures, and is not changed.
    QVERIFY(!e.IsModified());
    const QString html = saved(e);
    QVERIFY(html.contains(QStringLiteral("<img src=\"%1\"").arg(good)));
    QVERIFY(html.contains(QStringLiteral("<img src=\"%1\"").arg(missing)));
  }

  void imageDialog() {
    ScriptedPrompter prompter;
    // The handlers are called directly and the dialog is not run with exec(), so no modal loop can
    // hold up the test.
    TfmInsertImage d;
    d.InsertClick();
    QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("Не указана ссылка на изображение!")});
    // A refused insert leaves the result empty, which tells the caller that there is nothing to
    // insert.
    QVERIFY(d.ImageUrl.isEmpty());
    d.urlEdit->setPlainText("http://127.0.0.1:9/a.png\nзапасная строка");
    d.InsertClick();
    // The text is taken whole, line break and second line included.
    QCOMPARE(d.ImageUrl, QStringLiteral("http://127.0.0.1:9/a.png\nзапасная строка"));
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // Cancelling empties both the result and the field, even after an earlier insert, so a dialog
    // used again starts blank.
    d.CancelClick();
    QVERIFY(d.ImageUrl.isEmpty());
    QVERIFY(d.urlEdit->toPlainText().isEmpty());
  }
};

ORVANTA_TEST_MAIN(TestHtmlEditor);

}  // namespace tst_htmleditor
#include "tst_htmleditor.moc"
