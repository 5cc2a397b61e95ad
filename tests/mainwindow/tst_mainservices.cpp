// The main window's help and about commands, amounts in words for
// documents, and the layout files of its grids.
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include "TestSession.h"
#include "Errors.h"
#include "HelpKey.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "THelpForm.h"
#include "THelpWindow.h"
#include "TSession.h"
#include "TestTree.h"
#include "TMainForm.h"
#include "TaboutForm.h"
#include "TestRegistry.h"

namespace tst_mainservices {

namespace {

// Creates the folder if needed and replaces the whole file with UTF-8 text. The file is opened
// without QIODevice::Text, so "\r\n" in the text reaches the disk as written on every platform. A
// failed QVERIFY here marks the running test as failed but returns only from this helper, not from
// its caller.
void writeText(const QString& path, const QString& text) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

// A missing file reads as an empty string, just as an empty file does; where the difference
// matters, the tests ask QFileInfo. Line ends are not translated, which the checks for "1=201\r\n"
// rely on.
QString readText(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// Each test builds its own TMainForm, points ProgramDir at a folder and drives the commands
// directly, with ScriptedPrompter collecting the messages a user would get. The temporary folder
// belongs to the object, not to a single test, so files written by one test or data row are still
// there for the next. A test that needs a file to be absent therefore has to remove it first.
class TestMainServices : public QObject {
  Q_OBJECT
  QTemporaryDir dir;
  // Stands in for the program's folder: ProgramDir is set to it, and the .ini files are written to
  // and read from it.
  QString bin() const { return dir.filePath(QStringLiteral("bin")); }
  // The help pages lie beside bin, not in it. The tests set only ProgramDir, so the window has to
  // find this folder from there.
  QString pages() const { return dir.filePath(QStringLiteral("Reports/help")); }

private slots:
  // Each row pairs an amount with its exact words, including the blank that follows the last word.
  // The hundredths come after the whole part as a plain number, with no currency name or
  // separator.
  void moneyToWords_data() {
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("words");
    QTest::newRow("millions") << 1234567.89
                              << "один миллион двести тридцать четыре тысячи пятьсот шестьдесят семь "
                                 "восемьдесят девять ";
    // Five hundredths read "пять", while the next row's 0.5 is fifty hundredths and reads
    // "пятьдесят".
    QTest::newRow("five hundredths") << 2001.05 << "две тысячи один пять ";
    QTest::newRow("half") << 0.5 << "пятьдесят ";
    QTest::newRow("zero") << 0.0 << "";
    // 0.001 rounds to no hundredths at all, so it gives the same empty text as zero.
    QTest::newRow("a thousandth") << 0.001 << "";
    // Thousands are feminine in Russian, hence "одна тысяча" here, while the last group of 2001.05
    // has the masculine "один".
    QTest::newRow("twenty one thousand") << 21000.0 << "двадцать одна тысяча ";
    // Eleven ends in 1 like twenty-one but takes the plural "тысяч", so the last digit alone
    // cannot choose the form.
    QTest::newRow("eleven thousand") << 11000.0 << "одиннадцать тысяч ";
    QTest::newRow("two thousand two") << 2002.0 << "две тысячи два ";
    QTest::newRow("three millions") << 3000000.0 << "три миллиона ";
    QTest::newRow("milliards") << 5000000000.0 << "пять миллиардов ";
    // The groups for millions and thousands are zero here and must leave no word behind.
    QTest::newRow("one milliard") << 1000000001.0 << "один миллиард один ";
    // 2.999 is 299.9 hundredths and rounds to 300, so the carry must reach the whole part: three,
    // with no hundredths left.
    QTest::newRow("rounded up to a whole") << 2.999 << "три ";
    QTest::newRow("rounded hundredths") << 7.996 << "восемь ";
    // 0.125 is exact in binary, so this is a true tie at 12.5 hundredths. It goes to the even 12;
    // rounding half up would give thirteen.
    QTest::newRow("half a hundredth to even") << 0.125 << "двенадцать ";
    QTest::newRow("teen hundredths") << 10.15 << "десять пятнадцать ";
    QTest::newRow("negative") << -3.2 << "минус три двадцать ";
    // A whole part this long is written in digits, while the hundredths after it are still words.
    QTest::newRow("beyond the words") << 1234567890123.5 << "1234567890123 пятьдесят ";
    QTest::newRow("digits at 10^14") << 1e14 << "100000000000000 ";
    // In hundredths this amount is about 9.5·10^15, past 2^53 (about 9.007·10^15), where a double
    // no longer holds every integer. The half itself is still exact in the amount, so it must not
    // get lost.
    QTest::newRow("digits past 9*10^13") << 95000000000000.5 << "95000000000000 пятьдесят ";
    // 10^20 is beyond a signed 64-bit integer (about 9.2·10^18), so the digits cannot be produced
    // by way of one.
    QTest::newRow("digits far beyond") << 1e20 << "100000000000000000000 ";
  }
  void moneyToWords() {
    QFETCH(double, amount);
    QFETCH(QString, words);
    QCOMPARE(TMainForm::MoneyToWords(amount), words);
  }

  // The second argument chooses the gender of the last word: true gives the masculine "два", false
  // the feminine "одна", as thousands need it. Zero gives an empty string, not a word for zero.
  void numberToWords() {
    QCOMPARE(TMainForm::NumberToWords(0, true), QString());
    QCOMPARE(TMainForm::NumberToWords(512, true), QStringLiteral("пятьсот двенадцать "));
    QCOMPARE(TMainForm::NumberToWords(21, false), QStringLiteral("двадцать одна "));
    QCOMPARE(TMainForm::NumberToWords(2, true), QStringLiteral("два "));
  }

  // F1 in a modal dialog (the login window, any other): the help and the
  // quick help belong to the dialog while it runs, so they take input, and
  // they lie inside the screen; when the dialog ends they stay, on their own.
  void helpOverAModalDialog() {
    QDir().mkpath(pages());
    writeText(pages() + QStringLiteral("/login.htm"), QStringLiteral("<html><body>вход</body></html>"));
    TestTree tree;
    auto db = tree.Connect();
    Tests::Session().ShowHelp = true;
    THelpForm quick(db.get(), Tests::Session());
    THelpWindow helpWindow;
    THelpWindow* help = &helpWindow;
    // Puts the window far off the screen, so that the later check holds only if showing the page
    // brings it back.
    help->move(5000, 5000);
    QDialog login;
    // These are filled in while the dialog runs and compared after it: once exec() has returned,
    // the parents are gone again.
    QWidget* helpParent = nullptr;
    QWidget* quickParent = nullptr;
    bool helpInside = false, quickInside = false;
    // Queued before exec(), which blocks. It fires in the dialog's own event loop, when login is
    // already the active modal dialog, and its reject() lets exec() return.
    QTimer::singleShot(0, &login, [&] {
      QVERIFY(help->ShowPage(pages() + QStringLiteral("/login.htm")));
      quick.ShowQuickHelp(7);
      helpParent = help->parentWidget();
      quickParent = quick.parentWidget();
      const QRect area = help->screen()->availableGeometry();
      helpInside = area.contains(help->frameGeometry());
      quickInside = area.contains(quick.frameGeometry());
      login.reject();
    });
    login.exec();
    QCOMPARE(helpParent, &login);
    QCOMPARE(quickParent, &login);
    QVERIFY(helpInside);
    QVERIFY(quickInside);
    // The release matters for ownership too: a QObject deletes its children, and login is
    // destroyed before the two help windows, which live on the stack and must not be deleted by
    // it.
    QCOMPARE(help->parentWidget(), nullptr);
    QCOMPARE(quick.parentWidget(), nullptr);
    // QWidget::setParent() hides a widget, so being visible here means that the help was shown
    // again after it left the dialog.
    QVERIFY(help->isVisible());
    QVERIFY(help->isWindow());
    help->hide();
    // The session is shared by the tests, so the ShowHelp set above is not left for the next one.
    Tests::Session().Clear();
  }

  void helpTopics_data() {
    QTest::addColumn<QString>("ini");      // "-": no help.ini
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("page");     // the page shown, empty: none
    QTest::addColumn<QString>("message");  // what the user is told, empty: nothing
    // The last line repeats MainCalendar in another case with another page. The "calendar" row
    // expects calendar.htm, so the first of two equal keys wins.
    const QString ini = QStringLiteral("MainClient=clients\r\nMainCalendar=calendar\r\nEmpty=\r\n"
                                       "Escape=../../secret\r\nNoFile=nofile\r\nmaincalendar=clients\r\n");
    QTest::newRow("calendar") << ini << "MainCalendar" << "calendar.htm" << "";
    QTest::newRow("key case is ignored") << ini << "MAINCLIENT" << "clients.htm" << "";
    QTest::newRow("unknown key") << ini << "Users" << "" << "Данный раздел справки не найден!";
    QTest::newRow("empty page") << ini << "Empty" << "" << "Данный раздел справки не найден!";
    // Taken from Reports/help, "../../secret" leads to secret.htm in the temporary folder.
    // helpTopics() creates that file, so the refusal is due to the path and not to a missing page.
    QTest::newRow("page outside the help") << ini << "Escape" << "" << "Данный раздел справки не найден!";
    QTest::newRow("page file missing") << ini << "NoFile" << "" << "Данный раздел справки не найден!";
    // Here the message is another one: it has to mention help.ini itself.
    QTest::newRow("no help.ini") << "-" << "MainClient" << "" << "help.ini";
  }
  void helpTopics() {
    QFETCH(QString, ini);
    QFETCH(QString, key);
    QFETCH(QString, page);
    QFETCH(QString, message);
    // The rows share the folder, so the help.ini of the previous row would otherwise still be
    // there in the "no help.ini" row.
    QFile::remove(bin() + QStringLiteral("/help.ini"));
    if (ini != QLatin1String("-")) writeText(bin() + QStringLiteral("/help.ini"), ini);
    for (const char* p : {"clients", "calendar"})
      writeText(pages() + QStringLiteral("/%1.htm").arg(QLatin1String(p)),
                QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Страница %1</title></head>"
                               "<body>текст %1</body></html>").arg(QLatin1String(p)));
    writeText(dir.filePath(QStringLiteral("secret.htm")), QStringLiteral("<html>secret</html>"));
    ScriptedPrompter prompter;
    // A new main window for each row, so a help page shown by an earlier row cannot count as
    // visible here.
    TMainForm f(Tests::Session());
    f.ProgramDir = bin();
    // A help button passes the topic key it carries.
    QToolButton button;
    HelpKey::Set(&button, key);
    f.ShowButtonHelp(&button);
    if (page.isEmpty()) {
      QVERIFY(!f.HelpWindow()->isVisible());
    } else {
      QVERIFY(f.HelpWindow()->isVisible());
      QCOMPARE(QFileInfo(f.HelpWindow()->CurrentPage()).fileName(), page);
      // chopped(4) drops ".htm": "calendar.htm" gives "calendar", and the title written above is
      // "Страница calendar".
      QCOMPARE(f.HelpWindow()->PageTitle(), QStringLiteral("Страница ") + page.chopped(4));
    }
    if (message.isEmpty()) {
      QCOMPARE(prompter.shown.size(), 0);
    } else {
      QCOMPARE(prompter.shown.size(), 1);
      QVERIFY(prompter.shown[0].text.contains(message));
    }
    // The same through the routine other windows call.
    prompter.Clear();
    // The routine returns true exactly when a page is shown, and it reports a failure to the user
    // itself, once, so a caller need not add a message.
    QCOMPARE(f.OpenHelpTopic(key), !page.isEmpty());
    QCOMPARE(prompter.shown.size(), message.isEmpty() ? 0 : 1);
    // Something that is not a button shows nothing.
    prompter.Clear();
    QObject notAButton;
    f.ShowButtonHelp(&notAButton);
    QCOMPARE(prompter.shown.size(), 0);
  }

  void helpStartPage() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    f.ProgramDir = bin();
    QFile::remove(pages() + QStringLiteral("/index.htm"));
    f.helpBtn1Click_();
    QCOMPARE(prompter.Texts(), QStringList{"Файл справки не найден"});
    writeText(pages() + QStringLiteral("/index.htm"), QStringLiteral("<html><title>Содержание</title></html>"));
    prompter.Clear();
    f.helpBtn1Click_();
    QCOMPARE(prompter.shown.size(), 0);
    QCOMPARE(QFileInfo(f.HelpWindow()->CurrentPage()).fileName(), QStringLiteral("index.htm"));
    // Each main window has a help window of its own, and it goes with it.
    QPointer<THelpWindow> second;
    {
      TMainForm g(Tests::Session());
      g.ProgramDir = bin();
      QVERIFY(g.ShowHelpStart());
      second = g.HelpWindow();
      QVERIFY(second != f.HelpWindow());
      QVERIFY(second->isVisible());
    }
    // A QPointer turns null when its object is destroyed, so this shows that the second main
    // window took its help window along, while the first one's stays open.
    QVERIFY(second.isNull());
    QVERIFY(f.HelpWindow()->isVisible());
  }

  // The help that the build puts into the install tree: every topic key of
  // the main window has a page, and the start page exists.
  void shippedHelp() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    // The only test here that uses the built tree instead of the temporary folder.
    // ORVANTA_TREE_DIR is a string literal set by the build and is joined to "/bin" at compile
    // time.
    f.ProgramDir = QStringLiteral(ORVANTA_TREE_DIR "/bin");
    for (const char* key : {"MainClient", "FastPanel", "GroupClient", "MainSalesDocs", "MainReport", "MainCalendar",
                            "MainProducts", "DataOrg", "MainSpr", "Users", "MainSettings", "MainImportExcel",
                            "MainDataBase", "TemplateDocs", "Filters"}) {
      QVERIFY2(f.OpenHelpTopic(QString::fromLatin1(key)), key);
      QVERIFY2(!f.HelpWindow()->PageTitle().isEmpty(), key);
    }
    f.helpBtn1Click_();
    QCOMPARE(prompter.shown.size(), 0);
    QCOMPARE(f.HelpWindow()->PageTitle(), QStringLiteral("Справка программы Орванта"));
  }

  void aboutBox() {
    TMainForm f(Tests::Session());
    f.ProgramDir = bin();
    QDir().mkpath(bin());
    TaboutForm* about = f.AboutForm();
    QCOMPARE(about->windowTitle(), QStringLiteral("О программе"));
    // The contacts come from v.ini: only those set are shown, none invented.
    const auto shownTexts = [about] {
      // isVisibleTo() asks whether a label would show if the dialog were shown. The dialog is
      // already closed when this runs, so isVisible() would be false for every label.
      QStringList texts;
      for (QLabel* l : about->findChildren<QLabel*>())
        if (l->isVisibleTo(about)) texts << l->text();
      return texts;
    };
    writeText(bin() + QStringLiteral("/v.ini"), QStringLiteral("V=1\nemail=info@firma.ru\nphones=+7 495 123-45-67\n"));
    // aboutButtonClick() returns only when the dialog is closed, so the click that closes it has
    // to be queued beforehand. The same holds for each opening below.
    QTimer::singleShot(0, about, [about] { about->RzButton1->click(); });
    f.aboutButtonClick();
    QStringList texts = shownTexts();
    for (const char* t : {"Орванта", "Версия:", "8.0", "E-Mail:", "info@firma.ru", "Телефоны:", "+7 495 123-45-67"})
      QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
    // v.ini has no entry for a web page, so its caption must be hidden as well, not shown beside
    // an empty value.
    QVERIFY(!texts.contains(QStringLiteral("Веб страница:")));
    for (const QString& t : texts) QVERIFY2(!t.contains(QStringLiteral("example")) && !t.contains(QStringLiteral("000-00")), qPrintable(t));
    QFile::remove(bin() + QStringLiteral("/v.ini"));
    QTimer::singleShot(0, about, [about] { about->RzButton1->click(); });
    f.aboutButtonClick();
    // The same form object is opened again, so its contacts have to be read anew at each opening;
    // otherwise the address from the deleted v.ini would remain.
    QVERIFY(!shownTexts().contains(QStringLiteral("E-Mail:")));
    // Shown modally; the button closes it, and so does Esc.
    about->RzButton1->setText(QString());
    QTimer::singleShot(0, about, [about] {
      QCOMPARE(about->RzButton1->text(), QStringLiteral("Закрыть"));
      about->RzButton1->click();
    });
    f.aboutButtonClick();
    QVERIFY(!about->isVisible());
    QTimer::singleShot(0, about, [about] { QTest::keyClick(about, Qt::Key_Escape); });
    f.aboutButtonClick();
    QVERIFY(!about->isVisible());
    QCOMPARE(f.AboutForm(), about);
  }

  void gridLayoutFiles() {
    TConnection db(dir.filePath(QStringLiteral("l.ovdb")));
    db.Open(true);
    db.Exec(QStringLiteral("CREATE TABLE IF NOT EXISTS T (f_Id INTEGER PRIMARY KEY, f_Name TEXT, f_Summ MONEY)"));
    TDataSet ds(&db);
    ds.SQL = QStringLiteral("SELECT * FROM T");
    // The table stays empty: the grids need only the columns of the open query, not rows.
    ds.Open();
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    f.ProgramDir = bin();
    // Gives a true first start whatever ran before in this folder. "panel" has no grid registered,
    // yet saving writes a file for it too.
    for (const char* n : {"DocGrid", "ClientListGrid", "CalendarGrid", "panel"})
      QFile::remove(bin() + QStringLiteral("/%1.ini").arg(QLatin1String(n)));
    TGrid docs, clients, calendar;
    for (TGrid* g : {&docs, &clients, &calendar}) g->SetDataSet(&ds);
    f.RegisterGridLayout(QStringLiteral("DocGrid"), &docs);
    f.RegisterGridLayout(QStringLiteral("ClientListGrid"), &clients);
    f.RegisterGridLayout(QStringLiteral("CalendarGrid"), &calendar);
    // First start: no file, no message, the grids as designed.
    f.RestoreGridLayouts();
    QCOMPARE(prompter.shown.size(), 0);
    // Each grid gets a change of its own, and the two widths differ, so a layout saved to or
    // restored from the wrong file would be noticed.
    docs.SetColumnWidth(QStringLiteral("f_Name"), 201);
    clients.SetColumnWidth(QStringLiteral("f_Name"), 202);
    clients.SetColumnVisible(QStringLiteral("f_Summ"), false);
    calendar.SetColumnPosition(QStringLiteral("f_Summ"), 0);
    QVERIFY(f.SaveGridLayouts());
    // A width list, stored layouts, and the empty panel file.
    QVERIFY(readText(bin() + QStringLiteral("/DocGrid.ini")).contains(QStringLiteral("1=201\r\n")));
    QVERIFY(readText(bin() + QStringLiteral("/ClientListGrid.ini")).contains(QStringLiteral("Visible=0")));
    QVERIFY(QFileInfo::exists(bin() + QStringLiteral("/CalendarGrid.ini")));
    QVERIFY(QFileInfo::exists(bin() + QStringLiteral("/panel.ini")));
    QCOMPARE(QFileInfo(bin() + QStringLiteral("/panel.ini")).size(), 0);
    // The next run gets them back.
    TMainForm next(Tests::Session());
    next.ProgramDir = bin();
    TGrid docs2, clients2, calendar2;
    for (TGrid* g : {&docs2, &clients2, &calendar2}) g->SetDataSet(&ds);
    next.RegisterGridLayout(QStringLiteral("DocGrid"), &docs2);
    next.RegisterGridLayout(QStringLiteral("ClientListGrid"), &clients2);
    next.RegisterGridLayout(QStringLiteral("CalendarGrid"), &calendar2);
    next.RestoreGridLayouts();
    QCOMPARE(docs2.ColumnWidth(QStringLiteral("f_Name")), 201);
    QCOMPARE(clients2.ColumnWidth(QStringLiteral("f_Name")), 202);
    QVERIFY(!clients2.IsColumnVisible(QStringLiteral("f_Summ")));
    // The query gives f_Id, f_Name, f_Summ; moving f_Summ to position 0 shifts the other two right
    // and keeps their order.
    QCOMPARE(calendar2.VisibleFields(), (QStringList{"f_Summ", "f_Id", "f_Name"}));
    // A folder that cannot be written: every file is tried, one error is shown.
    next.ProgramDir = dir.filePath(QStringLiteral("missing/folder"));
    // The folder does not exist and saving does not create it. The failures are gathered into a
    // single message that names all four files.
    QVERIFY(!next.SaveGridLayouts());
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].kind, QStringLiteral("error"));
    for (const char* n : {"DocGrid.ini", "ClientListGrid.ini", "panel.ini", "CalendarGrid.ini"})
      QVERIFY2(prompter.shown[0].text.contains(QString::fromLatin1(n)), n);

    // A session whose grids never got their columns (a refused query) keeps
    // the saved layouts as they are.
    prompter.Clear();
    // Taken before the session without columns starts, to be compared with the file after that
    // session has saved.
    const QByteArray saved = readText(bin() + QStringLiteral("/ClientListGrid.ini")).toUtf8();
    TMainForm failed(Tests::Session());
    failed.ProgramDir = bin();
    TDataSet refused(&db);
    refused.SQL = QStringLiteral("SELECT * FROM NoSuchTable");
    // The query fails on the unknown table, so the grids attached to this data set below have no
    // columns to save.
    QVERIFY_THROWS_EXCEPTION(TDbError, refused.Open());
    TGrid docs3, clients3, calendar3;
    for (TGrid* g : {&docs3, &clients3, &calendar3}) g->SetDataSet(&refused);
    failed.RegisterGridLayout(QStringLiteral("DocGrid"), &docs3);
    failed.RegisterGridLayout(QStringLiteral("ClientListGrid"), &clients3);
    failed.RegisterGridLayout(QStringLiteral("CalendarGrid"), &calendar3);
    failed.RestoreGridLayouts();
    // Leaving a layout alone because its grid has no columns counts as success: the result is
    // still true.
    QVERIFY(failed.SaveGridLayouts());
    QCOMPARE(readText(bin() + QStringLiteral("/ClientListGrid.ini")).toUtf8(), saved);
    QVERIFY(readText(bin() + QStringLiteral("/DocGrid.ini")).contains(QStringLiteral("1=201\r\n")));
    QVERIFY(readText(bin() + QStringLiteral("/CalendarGrid.ini")).contains(QStringLiteral("[f_Summ]")));
  }
};

ORVANTA_TEST_MAIN(TestMainServices);

}  // namespace tst_mainservices
#include "tst_mainservices.moc"
