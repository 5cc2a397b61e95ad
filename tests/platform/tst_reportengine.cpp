/*
 * Checks the report engine from single placeholders and value formats up to finished files. Most
 * tests build data sets with makeSet, add them to an engine, and have Prepare fill a template from
 * them. The result is then read as the plain text of Body(), or exported and read back with
 * pdftotext, pdfinfo, unzip or the program's own XLSX reader. Data sets are added before Prepare,
 * and page counts and exports come after it. The tests share nothing but the clock, which
 * initTestCase sets once.
 */
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <QtTest>

#include "Errors.h"
#include "Seams.h"
#include "TDocTemplate.h"
#include "TReportEngine.h"
#include "TXlsxReader.h"
#include "TestRegistry.h"

namespace tst_reportengine {

namespace {
// Values in a row belong to columns by position. An alias reads "column=shown name", and a minus
// before it hides the name from VisibleNames while placeholders can still use it. A column without
// an alias goes by its own name. `single` marks a set that is printed in place, not repeated row
// by row.
TReportDataset makeSet(const QString& name, const QStringList& columns, const QVector<QVariantList>& rows,
                       const QStringList& aliases = {}, bool single = false) {
  TReportDataset s;
  s.Name = name;
  s.Columns = columns;
  s.Rows = rows;
  s.Aliases = aliases;
  s.Single = single;
  return s;
}

// Each row is a number from 1, a name and an amount; n = 0 gives no rows. Amounts start at 1000.5,
// so their money form always has a thousands group: row 3 is 3001.5, printed "3 001.50".
QVector<QVariantList> productRows(int n) {
  QVector<QVariantList> rows;
  for (int i = 1; i <= n; ++i) rows << QVariantList{i, QStringLiteral("Товар %1").arg(i), 1000.5 * i};
  return rows;
}

// Returns the text of all pages, with a form feed after each, which is how pageLoopPdf tells them
// apart. With -layout the cells of one table row stay on one line. If pdftotext cannot be started
// the text is empty and the callers' checks fail.
QString pdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(-1);
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

class TestReportEngine : public QObject {
  Q_OBJECT
private slots:
  // The date that [#date] prints; pageLoopPdf expects it as 05.03.2026 in the header of every
  // page.
  void initTestCase() { Seams::SetNow([] { return QDateTime(QDate(2026, 3, 5), QTime(10, 0)); }); }

  void placeholders_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");  // set|field|format
    QTest::newRow("plain") << QStringLiteral("Итого: [Документ.\"Общая сумма\"] руб.")
                           << QStringList{QStringLiteral("Документ|Общая сумма|")};
    QTest::newRow("format") << QStringLiteral("[Продукты.\"Цена\":money]")
                            << QStringList{QStringLiteral("Продукты|Цена|money")};
    // The blank before the closing quote is part of the name and must survive, since a field is
    // matched by its exact name (see aliasesAndUnknown).
    QTest::newRow("trailing blank") << QStringLiteral("[Документ.\"Польз. руковод. должность \"]")
                                    << QStringList{QStringLiteral("Документ|Польз. руковод. должность |")};
    // The format begins after the first colon behind the closing quote and may hold a colon
    // itself: "num:3" stays whole.
    QTest::newRow("dots and set with blanks")
        << QStringLiteral("[Организация по умолчанию.\"Клиент банк кор. счет\":num:3]")
        << QStringList{QStringLiteral("Организация по умолчанию|Клиент банк кор. счет|num:3")};
    // Two quotes inside a name stand for one, so the first two of the three at the end give a
    // quote and the third closes the name.
    QTest::newRow("doubled quote") << QStringLiteral("[А.\"ООО \"\"Ромашка\"\"\"]")
                                   << QStringList{QStringLiteral("А|ООО \"Ромашка\"|")};
    // Built-ins have an empty set and no quotes. [#other] is none of the known ones, so three are
    // found, not four.
    QTest::newRow("built-ins") << QStringLiteral("Стр. [#page] из [#pages], [#date] [#other]")
                               << QStringList{QStringLiteral("|page|"), QStringLiteral("|pages|"),
                                              QStringLiteral("|date|")};
    // A bare number, a field without quotes, a quote never closed and an empty set name all stay
    // ordinary text of the document.
    QTest::newRow("not placeholders") << QStringLiteral("[1] [А.Б] [А.\"незакрыто] [.\"x\"]") << QStringList{};
  }
  void placeholders() {
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    QStringList got;
    for (const auto& p : TPlaceholder::FindAll(text)) {
      got << p.Set + QLatin1Char('|') + p.Field + QLatin1Char('|') + p.Format;
      // Start and Length take in both brackets, so replacing that range leaves no stray bracket
      // behind.
      QCOMPARE(text.mid(p.Start, 1), QStringLiteral("["));
      QCOMPARE(text.mid(p.Start + p.Length - 1, 1), QStringLiteral("]"));
    }
    QCOMPARE(got, found);
    // Make is the reverse of FindAll: it must give back the very text found, doubled quotes and
    // trailing blanks included. Built-ins are skipped because they have no set to make a
    // placeholder from.
    for (const auto& p : TPlaceholder::FindAll(text))
      if (!p.Set.isEmpty()) QCOMPARE(TPlaceholder::Make(p.Set, p.Field, p.Format), text.mid(p.Start, p.Length));
  }

  void formats_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::newRow("money") << QVariant(1234567.5) << "money" << "1 234 567.50";
    // Text with a decimal comma is read as a number too: 99,999 rounds to 100.00.
    QTest::newRow("money text") << QVariant(QStringLiteral("99,999")) << "money" << "100.00";
    QTest::newRow("money negative") << QVariant(-1500.0) << "money" << "-1 500.00";
    QTest::newRow("num") << QVariant(2.5) << "num:3" << "2.500";
    // Halves of the decimal as written, whatever its binary neighbour is.
    QTest::newRow("money 24.075") << QVariant(24.075) << "money" << "24.08";
    // The double nearest to 2.675 lies slightly below it, so rounding the binary value would print
    // 2.67.
    QTest::newRow("money 2.675") << QVariant(2.675) << "money" << "2.68";
    QTest::newRow("money 1.015") << QVariant(1.015) << "money" << "1.02";
    QTest::newRow("money 1.005") << QVariant(1.005) << "money" << "1.01";
    QTest::newRow("money 100.005") << QVariant(100.005) << "money" << "100.01";
    // Halves go away from zero on both sides: -2.675 gives -2.68, as 2.675 gives 2.68.
    QTest::newRow("money -2.675") << QVariant(-2.675) << "money" << "-2.68";
    QTest::newRow("money 1 000 000.005") << QVariant(1000000.005) << "money" << "1 000 000.01";
    QTest::newRow("num:2 24.075") << QVariant(24.075) << "num:2" << "24.08";
    QTest::newRow("num:2 1.005") << QVariant(1.005) << "num:2" << "1.01";
    QTest::newRow("num:1 0.45") << QVariant(0.45) << "num:1" << "0.5";
    // A half is not rounded to the even neighbour, which would print 2 here.
    QTest::newRow("num:0 2.5") << QVariant(2.5) << "num:0" << "3";
    // What rounds to zero loses its minus, so "-0.00" is never printed for it.
    QTest::newRow("num:2 -0.001") << QVariant(-0.001) << "num:2" << "0.00";
    QTest::newRow("int") << QVariant(7.6) << "int" << "8";
    QTest::newRow("date iso") << QVariant(QStringLiteral("2026-01-31T00:00:00")) << "date" << "31.01.2026";
    QTest::newRow("date value") << QVariant(QDateTime(QDate(2025, 12, 1), QTime(0, 0))) << "date" << "01.12.2025";
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << "" << "abc";
    // No value prints as nothing, not as 0.00.
    QTest::newRow("null") << QVariant() << "money" << "";
    // Text that is no number passes through a number format unchanged, so nothing in the data is
    // lost from the print.
    QTest::newRow("not a number") << QVariant(QStringLiteral("нет")) << "money" << "нет";
  }
  void formats() {
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, text);
    QCOMPARE(TReportEngine::FormatValue(value, format), text);
  }

  // A name that cannot be found prints as nothing and is reported by UnknownNames. The letters A
  // to F in the body mark each placeholder's place, so an empty one can be seen in the result.
  void aliasesAndUnknown() {
    TReportEngine e;
    e.AddDataset(makeSet(QStringLiteral("Документ"), {QStringLiteral("f_UserRukPost"), QStringLiteral("f_Id")},
                         {{QStringLiteral("Директор"), 5}},
                         {QStringLiteral("f_UserRukPost=Польз. руковод. должность "), QStringLiteral("-f_Id=Ключ")},
                         true));
    TDocTemplate t;
    // A has the alias exactly. B lacks its trailing blank, and E uses the column name that the
    // alias has replaced, so both are unknown. C and F reach the hidden column by its alias.
    t.BodyHtml = QStringLiteral(
        "<p>A[Документ.\"Польз. руковод. должность \"]|B[Документ.\"Польз. руковод. должность\"]|"
        "C[Документ.\"Ключ\"]|D[Нет.\"Поля\"]|E[Документ.\"f_UserRukPost\"]|F[Документ.\"Ключ\":int]</p>");
    e.Prepare(t);
    QCOMPARE(e.Body()->toPlainText(), QStringLiteral("AДиректор|B|C5|D|E|F5"));
    QStringList unknown = e.UnknownNames();
    // Both lists are sorted, so the order in which names are reported does not matter.
    unknown.sort();
    QStringList expected{QStringLiteral("Документ.Польз. руковод. должность"), QStringLiteral("Нет.Поля"),
                         QStringLiteral("Документ.f_UserRukPost")};
    expected.sort();
    QCOMPARE(unknown, expected);
    // The column with the minus is left out of the names offered, though C and F have just printed
    // it.
    QCOMPARE(e.Datasets().first().VisibleNames(), QStringList{QStringLiteral("Польз. руковод. должность ")});
  }

  // A value that looks like a placeholder is printed as it stands. If filled-in text were searched
  // again, the result would be "x x", and data could pull in other fields.
  void valueIsNotParsedAgain() {
    TReportEngine e;
    e.AddDataset(makeSet(QStringLiteral("Д"), {QStringLiteral("a"), QStringLiteral("b")},
                         {{QStringLiteral("[Д.\"b\"]"), QStringLiteral("x")}}, {}, true));
    TDocTemplate t;
    t.BodyHtml = QStringLiteral("<p>[Д.\"a\"] [Д.\"b\"]</p>");
    e.Prepare(t);
    QCOMPARE(e.Body()->toPlainText(), QStringLiteral("[Д.\"b\"] x"));
  }

  void repetition_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("inTable");
    // No rows, one and several: with none, the template row or paragraph itself has to vanish.
    for (int n : {0, 1, 3}) {
      QTest::addRow("table %d", n) << n << true;
      QTest::addRow("paragraph %d", n) << n << false;
    }
  }
  // A table row or paragraph that names a field of an ordinary set is repeated for each of its
  // rows. One that names just a single set, such as the total line, appears once, whatever the
  // number of products.
  void repetition() {
    QFETCH(int, rows);
    QFETCH(bool, inTable);
    TReportEngine e;
    // f_Index has no alias, so the template uses the column's own name beside the aliases of the
    // other two.
    e.AddDataset(makeSet(QStringLiteral("Продукты"),
                         {QStringLiteral("f_Index"), QStringLiteral("f_Name"), QStringLiteral("f_Summ")},
                         productRows(rows), {QStringLiteral("f_Name=Название"), QStringLiteral("f_Summ=Сумма")}));
    e.AddDataset(makeSet(QStringLiteral("Документ"), {QStringLiteral("n")}, {{QStringLiteral("№7")}}, {}, true));
    TDocTemplate t;
    if (inTable)
      t.BodyHtml = QStringLiteral(
          "<p>До [Документ.\"n\"]</p><table border=1><tr><td>№</td><td>Название</td><td>Сумма</td></tr>"
          "<tr><td>[Продукты.\"f_Index\"]</td><td><b>[Продукты.\"Название\"]</b></td>"
          "<td>[Продукты.\"Сумма\":money]</td></tr><tr><td>Итого</td><td></td><td>[Документ.\"n\"]</td></tr>"
          "</table><p>После</p>");
    else
      t.BodyHtml = QStringLiteral(
          "<p>До [Документ.\"n\"]</p><p>[Продукты.\"f_Index\"]. <b>[Продукты.\"Название\"]</b> "
          "[Продукты.\"Сумма\":money]</p><p>После</p>");
    e.Prepare(t);
    // toPlainText puts every table cell on a line of its own, so one product takes three lines in
    // the table but one line as a paragraph.
    QString expected = QStringLiteral("До №7\n");
    if (inTable) expected += QStringLiteral("№\nНазвание\nСумма\n");
    for (int i = 1; i <= rows; ++i) {
      // The expected amounts come from FormatValue itself, whose results are checked in formats();
      // this test is about the repetition.
      const QString money = TReportEngine::FormatValue(1000.5 * i, QStringLiteral("money"));
      expected += inTable ? QStringLiteral("%1\nТовар %1\n%2\n").arg(i).arg(money)
                          : QStringLiteral("%1. Товар %1 %2\n").arg(i).arg(money);
    }
    // The total row's empty middle cell gives the first blank line; the second stands between the
    // table and the paragraph after it.
    if (inTable) expected += QStringLiteral("Итого\n\n№7\n\n");
    expected += QStringLiteral("После");
    QCOMPARE(e.Body()->toPlainText(), expected);
    QVERIFY(e.UnknownNames().isEmpty());
    // The bold of the repeated cells and paragraphs is kept.
    if (rows == 3) QVERIFY(e.Body()->toHtml().count(QStringLiteral("font-weight:700")) >= 3);
  }

  // One hundred and twenty rows on a small sheet run over several pages. PageCount, the file's
  // real pages and the printed [#pages] must agree, and header and footer must be filled in anew
  // on each page.
  void pageLoopPdf() {
    QTemporaryDir dir;
    TReportEngine e;
    e.AddDataset(makeSet(QStringLiteral("Продукты"), {QStringLiteral("f_Index"), QStringLiteral("f_Name")},
                         productRows(120)));
    TDocTemplate t;
    t.Page.SetNamedSize(QStringLiteral("A5"));
    t.HeaderHtml = QStringLiteral("<p>Шапка [#date]</p>");
    t.FooterHtml = QStringLiteral("<p align=right>Страница [#page] из [#pages]</p>");
    t.BodyHtml = QStringLiteral("<table><tr><td>[Продукты.\"f_Index\"]</td><td>[Продукты.\"f_Name\"]</td></tr></table>");
    e.Prepare(t);
    const int pages = e.PageCount();
    QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));
    const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
    e.ExportPdf(pdf);
    const QString text = pdfText(pdf);
    // pdftotext ends the last page with a form feed too; the empty piece behind it is skipped so
    // that the count is right.
    const QStringList pageTexts = text.split(QChar('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pageTexts.size(), pages);
    for (int p = 0; p < pages; ++p) {
      QVERIFY(pageTexts[p].contains(QStringLiteral("Шапка 05.03.2026")));
      QVERIFY(pageTexts[p].contains(QStringLiteral("Страница %1 из %2").arg(p + 1).arg(pages)));
    }
    QVERIFY(pageTexts.first().contains(QStringLiteral("Товар 1")));
    QVERIFY(pageTexts.last().contains(QStringLiteral("Товар 120")));
    // No row may get lost at a page break. The character after the number matters: without it
    // "Товар 1" would also be found in "Товар 10".
    for (int i = 1; i <= 120; ++i) QVERIFY(text.contains(QStringLiteral("Товар %1\n").arg(i)) ||
                                           text.contains(QStringLiteral("Товар %1 ").arg(i)));
    // The A5 sheet of the page settings reaches the file.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(-1);
    // pdfinfo gives the size in points, 72 to the inch: 148 x 210 mm is about 419.5 x 595.3,
    // compared within one point.
    const auto size = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)"))
                          .match(QString::fromUtf8(info.readAllStandardOutput()));
    QVERIFY(size.hasMatch());
    QVERIFY(qAbs(size.captured(1).toDouble() - 148 / 25.4 * 72) < 1);
    QVERIFY(qAbs(size.captured(2).toDouble() - 210 / 25.4 * 72) < 1);
  }

  // Each format is opened again by a reader, so a file that is written but cannot be read fails as
  // well.
  void exportsReadBack() {
    QTemporaryDir dir;
    TReportEngine e;
    e.AddDataset(makeSet(QStringLiteral("Продукты"), {QStringLiteral("f_Name"), QStringLiteral("f_Summ")},
                         {{QStringLiteral("Стол"), 10.0}, {QStringLiteral("Стул"), 2.5}}));
    TDocTemplate t;
    t.HeaderHtml = QStringLiteral("<p>Счет</p>");
    // The two table columns and the paragraph before them fix the expected sheet: header in row 0,
    // paragraph in row 1, products in rows 2 and 3.
    t.BodyHtml = QStringLiteral(
        "<p>Список товаров</p><table><tr><td>[Продукты.\"f_Name\"]</td><td>[Продукты.\"f_Summ\":money]</td></tr>"
        "</table>");
    e.Prepare(t);
    // ODT: the content is a zip; its text is read with unzip.
    const QString odt = dir.filePath(QStringLiteral("a.odt"));
    e.ExportOdt(odt);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("content.xml")});
    unzip.waitForFinished(-1);
    const QString content = QString::fromUtf8(unzip.readAllStandardOutput());
    QVERIFY(content.contains(QStringLiteral("Стул")));
    QVERIFY(content.contains(QStringLiteral("2.50")));
    // XLSX: table cells are cells, other blocks rows.
    const QString xlsx = dir.filePath(QStringLiteral("a.xlsx"));
    e.ExportXlsx(xlsx);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
    QCOMPARE(sheet.Text(0, 0), QStringLiteral("Счет"));
    QCOMPARE(sheet.Text(1, 0), QStringLiteral("Список товаров"));
    QCOMPARE(sheet.Text(2, 0), QStringLiteral("Стол"));
    QCOMPARE(sheet.Text(2, 1), QStringLiteral("10.00"));
    QCOMPARE(sheet.Text(3, 0), QStringLiteral("Стул"));
    // Images: one file per page.
    for (const QString& suffix : {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("tif")}) {
      // The suffix picks the image format, and the names of the files written come back, one for
      // each page.
      const QStringList files = e.ExportImages(dir.filePath(QStringLiteral("page.") + suffix), 50);
      QCOMPARE(files.size(), e.PageCount());
      QImage image(files.first());
      QVERIFY2(!image.isNull(), qPrintable(suffix));
      // The template sets no page size, and the expected width is 210 mm: at 50 dots per inch, 210
      // / 25.4 * 50 is 413 pixels.
      QCOMPARE(image.width(), qRound(210 / 25.4 * 50));
      // The text is at the top, so the middle of the sheet must be plain paper. A background left
      // unpainted would come out transparent or black.
      QVERIFY(image.pixelColor(image.width() / 2, image.height() / 2) == QColor(Qt::white));
    }
  }

  // The workbook of a document holds what the document prints, typed: a cell
  // that is one placeholder's number or date alone is a number or a date in
  // the form printed; texts stay texts; line breaks are line breaks.
  void xlsxExportIsTyped() {
    QTemporaryDir dir;
    TReportEngine e;
    // The second row holds the amount as text with a comma and the day without a time, so a cell's
    // type has to follow from the placeholder's format, not from the type of the value.
    e.AddDataset(makeSet(QStringLiteral("Продукты"),
                         {QStringLiteral("n"), QStringLiteral("name"), QStringLiteral("summ"), QStringLiteral("qty"),
                          QStringLiteral("day"), QStringLiteral("inn")},
                         {{1, QStringLiteral("Стол"), 1234.5, 2.0, QStringLiteral("2026-01-31 00:00:00"),
                           QStringLiteral("007701")},
                          {2, QStringLiteral("Стул"), QStringLiteral("99,5"), 0.25, QStringLiteral("2025-12-01"),
                           QStringLiteral("7701")}}));
    TDocTemplate t;
    t.BodyHtml = QStringLiteral(
        "<p>Строка один<br>строка два</p><table><tr><td>[Продукты.\"n\"]</td><td>[Продукты.\"name\"]</td>"
        "<td>[Продукты.\"summ\":money]</td><td>[Продукты.\"qty\":num:3]</td><td>[Продукты.\"day\":date]</td>"
        "<td>[Продукты.\"inn\"]</td><td>[Продукты.\"summ\":money] руб.</td><td>Адрес<br>дом 1</td></tr></table>");
    e.Prepare(t);
    const QString xlsx = dir.filePath(QStringLiteral("typed.xlsx"));
    e.ExportXlsx(xlsx);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
    // The first paragraph takes row 0 of the sheet, so the two products are rows 1 and 2 below.
    QCOMPARE(sheet.Text(0, 0), QStringLiteral("Строка один\nстрока два"));
    QCOMPARE(sheet.Value(1, 0).typeId(), int(QMetaType::Double));
    QCOMPARE(sheet.Value(1, 0).toDouble(), 1.0);
    QCOMPARE(sheet.Value(1, 1), QVariant(QStringLiteral("Стол")));
    QCOMPARE(sheet.Value(1, 2).typeId(), int(QMetaType::Double));
    QCOMPARE(sheet.Value(1, 2).toDouble(), 1234.5);
    // Value gives the bare number 1234.5, while Text gives it in the cell's number format, as
    // printed.
    QCOMPARE(sheet.Text(1, 2), QStringLiteral("1 234.50"));
    QCOMPARE(sheet.Value(2, 2).toDouble(), 99.5);
    QCOMPARE(sheet.Text(1, 3), QStringLiteral("2.000"));
    QCOMPARE(sheet.Value(2, 3).toDouble(), 0.25);
    QCOMPARE(sheet.Value(1, 4), QVariant(QDateTime(QDate(2026, 1, 31), QTime(0, 0))));
    QCOMPARE(sheet.Text(2, 4), QStringLiteral("01.12.2025"));
    // As a number, 007701 would lose its leading zeros.
    QCOMPARE(sheet.Value(1, 5), QVariant(QStringLiteral("007701")));
    // The amount shares its cell with "руб.", so the cell is text, although the same field alone
    // is a number in column 2.
    QCOMPARE(sheet.Value(1, 6), QVariant(QStringLiteral("1 234.50 руб.")));
    QCOMPARE(sheet.Text(1, 7), QStringLiteral("Адрес\nдом 1"));
    // U+2028 is what Qt keeps inside a paragraph for a <br>; the sheet must hold an ordinary line
    // feed in its place.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 8; ++c) QVERIFY(!sheet.Text(r, c).contains(QChar(0x2028)));
  }

  // A cell whose whole text is a number as the program writes numbers (a
  // quantity kept as text, a rate, an excise) is a number in the workbook,
  // shown with its decimals; codes made of digits stay text.
  void xlsxNumberTexts_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QVariant>("number");  // invalid: the cell is text
    QTest::addColumn<QString>("shown");
    // The first text of a row is the shown name of the field, because the same digits may be an
    // amount under one name and a code under another.
    QTest::newRow("whole quantity") << "Количество" << "3" << QVariant(3.0) << "3";
    QTest::newRow("quantity with decimals") << "Количество" << "2.5" << QVariant(2.5) << "2.5";
    QTest::newRow("three decimals") << "Количество" << "0.125" << QVariant(0.125) << "0.125";
    QTest::newRow("negative") << "Количество" << "-1.75" << QVariant(-1.75) << "-1.75";
    QTest::newRow("vat rate") << "Значение НДС" << "20" << QVariant(20.0) << "20";
    QTest::newRow("excise") << "Акциз" << "0" << QVariant(0.0) << "0";
    QTest::newRow("grouped") << "Общая сумма" << "1 234.50" << QVariant(1234.5) << "1 234.50";
    QTest::newRow("tax number") << "Клиент ИНН" << "7701234567" << QVariant() << "7701234567";
    // Short digits under a tax number's name stay text.
    QTest::newRow("short tax number") << "Польз. ИНН" << "7701" << QVariant() << "7701";
    QTest::newRow("bank code") << "Польз. банк БИК" << "044525225" << QVariant() << "044525225";
    // Twenty digits are more than a double can hold exactly; as a number the account would lose
    // its last digits.
    QTest::newRow("account") << "Польз. банк лиц.счет" << "40702810900000000001" << QVariant()
                             << "40702810900000000001";
    QTest::newRow("correspondent account") << "Клиент банк кор. счет" << "30101810400000000225" << QVariant()
                                           << "30101810400000000225";
    QTest::newRow("postal index") << "Клиент индекс" << "101000" << QVariant() << "101000";
    QTest::newRow("classifier") << "ОКДП" << "2930000" << QVariant() << "2930000";
    QTest::newRow("leading zeros") << "Название" << "007701" << QVariant() << "007701";
    QTest::newRow("long digits") << "Название" << "7701234567" << QVariant() << "7701234567";
    // The field's name says nothing of a code here, yet ten digits in a row still stay text.
    QTest::newRow("ten digits, no code's name") << "Договор" << "1234567890" << QVariant() << "1234567890";
    QTest::newRow("with unit") << "Количество" << "2.5 кг" << QVariant() << "2.5 кг";
    // Without a format a decimal comma is not taken for the program's own way of writing numbers.
    // With money, as in xlsxExportIsTyped, "99,5" does become 99.5.
    QTest::newRow("decimal comma") << "Количество" << "2,5" << QVariant() << "2,5";
  }
  void xlsxNumberTexts() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QVariant, number);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    TReportEngine e;
    // The tested value is in the first row. The second row's "1" is there to show that a numeric
    // column can be added up.
    e.AddDataset(makeSet(QStringLiteral("Продукты"), {QStringLiteral("v"), QStringLiteral("n")},
                         {{value, QStringLiteral("Стол")}, {QStringLiteral("1"), QStringLiteral("Стул")}},
                         {QStringLiteral("v=") + field}));
    TDocTemplate t;
    // The placeholder has no format, so the text and the field's name are all the export has to go
    // by.
    t.BodyHtml =
        QStringLiteral("<p>Товары</p><table><tr><td>[Продукты.\"n\"]</td><td>[Продукты.\"%1\"]</td></tr></table>")
            .arg(field);
    e.Prepare(t);
    QVERIFY(e.UnknownNames().isEmpty());
    const QString xlsx = dir.filePath(QStringLiteral("numbers.xlsx"));
    e.ExportXlsx(xlsx);
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
    QCOMPARE(sheet.Value(0, 0), QVariant(QStringLiteral("Товары")));
    QCOMPARE(sheet.Value(1, 0), QVariant(QStringLiteral("Стол")));
    QCOMPARE(sheet.Text(1, 1), shown);
    if (number.isValid()) {
      QCOMPARE(sheet.Value(1, 1).typeId(), int(QMetaType::Double));
      QCOMPARE(sheet.Value(1, 1).toDouble(), number.toDouble());
      // The second line's 1 is a number too: the column adds up.
      QCOMPARE(sheet.Value(2, 1).typeId(), int(QMetaType::Double));
      // For the value 2.5 the column must give 1 + 2.5 = 3.5.
      QCOMPARE(sheet.Value(2, 1).toDouble() + sheet.Value(1, 1).toDouble(), 1 + number.toDouble());
    } else {
      // A text cell (a number would compare equal to its text).
      QCOMPARE(sheet.Value(1, 1).typeId(), int(QMetaType::QString));
      QCOMPARE(sheet.Value(1, 1), QVariant(shown));
    }
  }

  // Every repeated row of a table keeps its template cells' alignment: the
  // amounts of both lines of an invoice end at the same right edge.
  void repeatedRowsKeepAlignment() {
    QTemporaryDir dir;
    TReportEngine e;
    // The two amounts differ much in width, so any alignment but right would end them at different
    // places.
    e.AddDataset(makeSet(QStringLiteral("Продукты"), {QStringLiteral("name"), QStringLiteral("summ")},
                         {{QStringLiteral("Стол"), 5.0}, {QStringLiteral("Стул"), 12345.5}}));
    TDocTemplate t;
    t.BodyHtml = QStringLiteral(
        "<table width=100% border=1><tr><td>Товар</td><td align=right>Сумма</td></tr>"
        "<tr><td>[Продукты.\"name\"]</td><td align=right>[Продукты.\"summ\":money]</td></tr></table>");
    e.Prepare(t);
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    e.ExportPdf(pdf);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    // With -bbox pdftotext writes one element for each word with its box. Captured are the left
    // edge, the right edge and the word.
    const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QHash<QString, QPair<double, double>> boxes;
    for (auto it = word.globalMatch(html); it.hasNext();) {
      const auto m = it.next();
      // Boxes are kept by the word's text, so the words looked up below must each occur once on
      // the page.
      boxes.insert(m.captured(3), qMakePair(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    // pdftotext splits words at blanks: "12 345.50" comes as "12" and "345.50", and the last piece
    // carries the right edge of the amount.
    QVERIFY2(boxes.contains(QStringLiteral("5.00")) && boxes.contains(QStringLiteral("345.50")) &&
                 boxes.contains(QStringLiteral("Сумма")),
             qPrintable(html));
    // The caption is right-aligned in the same column, so its right edge is the measure for both
    // amounts; a difference under one point is accepted.
    const double caption = boxes.value(QStringLiteral("Сумма")).second;
    const double first = boxes.value(QStringLiteral("5.00")).second;
    const double second = boxes.value(QStringLiteral("345.50")).second;
    QVERIFY2(qAbs(first - caption) < 1.0, qPrintable(QStringLiteral("%1 %2").arg(first).arg(caption)));
    QVERIFY2(qAbs(second - caption) < 1.0, qPrintable(QStringLiteral("%1 %2").arg(second).arg(caption)));
  }

  // The open document keeps the table's column widths as lengths, and the
  // header and footer on its page style (every page), not in the text.
  void odtKeepsWidthsAndPageDecorations() {
    QTemporaryDir dir;
    TReportEngine e;
    e.AddDataset(makeSet(QStringLiteral("Продукты"), {QStringLiteral("name")}, {{QStringLiteral("Стол")}}));
    TDocTemplate t;
    t.HeaderHtml = QStringLiteral("<p>Шапка счета</p>");
    t.FooterHtml = QStringLiteral("<p>Страница [#page] из [#pages]</p>");
    // Widths of 20% and 80% let the test check their ratio, 4, without knowing the exact lengths.
    t.BodyHtml = QStringLiteral(
        "<table width=100%><tr><td width=20%>[Продукты.\"name\"]</td><td width=80%>Описание</td></tr></table>");
    e.Prepare(t);
    const QString odt = dir.filePath(QStringLiteral("b.odt"));
    e.ExportOdt(odt);
    // Prints one member of the package to standard output; a missing member gives an empty text,
    // and the checks that look for something in it fail.
    const auto part = [&](const QString& name) {
      QProcess unzip;
      unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, name});
      unzip.waitForFinished(-1);
      return QString::fromUtf8(unzip.readAllStandardOutput());
    };
    const QString content = part(QStringLiteral("content.xml"));
    const QString styles = part(QStringLiteral("styles.xml"));
    QVERIFY(content.contains(QStringLiteral("Стол")));
    QVERIFY(!content.contains(QStringLiteral("Шапка счета")));
    QVERIFY(!content.contains(QStringLiteral("Страница")));
    // Takes what follows the first opening tag and cuts it at the closing one. If the style has no
    // header the result is empty and the check below fails.
    const QString header = styles.section(QStringLiteral("<style:header>"), 1).section(QStringLiteral("</style:header>"), 0, 0);
    const QString footer = styles.section(QStringLiteral("<style:footer>"), 1).section(QStringLiteral("</style:footer>"), 0, 0);
    QVERIFY2(header.contains(QStringLiteral("Шапка счета")), qPrintable(styles));
    // Page number and page count must be fields, which the program opening the document works out
    // itself, not figures written at export.
    QVERIFY(footer.contains(QStringLiteral("<text:page-number")));
    QVERIFY(footer.contains(QStringLiteral("<text:page-count")));
    // Every file of an open document package has to be listed in its manifest.
    QVERIFY(part(QStringLiteral("META-INF/manifest.xml")).contains(QStringLiteral("styles.xml")));
    // Column widths in points, one to four as laid out.
    const QRegularExpression width(QStringLiteral("style:column-width=\"([0-9.]+)pt\""));
    QList<double> widths;
    for (auto it = width.globalMatch(content); it.hasNext();) widths << it.next().captured(1).toDouble();
    // Exactly two widths: one column style for each column of the table.
    QCOMPARE(widths.size(), 2);
    QVERIFY2(qAbs(widths[1] / widths[0] - 4.0) < 0.2, qPrintable(content));
    // Both widths together span the page's text width (210 − 15 − 12 mm).
    QVERIFY(qAbs(widths[0] + widths[1] - 183 / 25.4 * 72) < 3);
    // The first entry of the package stays the stored "mimetype".
    QFile f(odt);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // A zip entry begins with 30 bytes of header, then its name, then the data. The name
    // "mimetype" is directly followed by the type only if the entry is stored without compression
    // or extra fields; all of it takes 77 bytes.
    const QByteArray head = f.read(80);
    QVERIFY2(head.contains("mimetypeapplication/vnd.oasis.opendocument.text"), head.toHex().constData());
  }

  // A value of two lines is one cell of the open document holding both
  // lines: every row has as many cells as the table has columns, and the
  // figures after it stay in their columns.
  void odtKeepsCellsOfTwoLineValues() {
    QTemporaryDir dir;
    TReportEngine e;
    // The first product's name holds a line feed from the data; the total row of the template has
    // a <br> instead. Both must end up as one cell of two lines.
    e.AddDataset(makeSet(QStringLiteral("Продукты"),
                         {QStringLiteral("n"), QStringLiteral("name"), QStringLiteral("qty"), QStringLiteral("units"),
                          QStringLiteral("price"), QStringLiteral("summ")},
                         {{1, QStringLiteral("Болт М6\nоцинкованный"), QStringLiteral("1000"), QStringLiteral("шт"),
                           0.35, 350.0},
                          {2, QStringLiteral("Гайка М6"), QStringLiteral("10"), QStringLiteral("шт"), 1.5, 15.0}}));
    TDocTemplate t;
    t.BodyHtml = QStringLiteral(
        "<table><tr><td>№</td><td>Товар</td><td>Кол-во</td><td>Ед.</td><td>Цена</td><td>Сумма</td></tr>"
        "<tr><td>[Продукты.\"n\"]</td><td>[Продукты.\"name\"]</td><td>[Продукты.\"qty\"]</td>"
        "<td>[Продукты.\"units\"]</td><td>[Продукты.\"price\":money]</td><td>[Продукты.\"summ\":money]</td></tr>"
        "<tr><td>Итого</td><td>Позиций: 2<br>на сумму</td><td></td><td></td><td></td><td>365.00</td></tr></table>");
    e.Prepare(t);
    const QString odt = dir.filePath(QStringLiteral("lines.odt"));
    e.ExportOdt(odt);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), odt, QStringLiteral("content.xml")});
    unzip.waitForFinished(-1);
    const QByteArray content = unzip.readAllStandardOutput();
    // The table's columns, and each row's cells with their texts.
    QXmlStreamReader xml(content);
    int columns = 0;
    QList<QStringList> rows;
    QString cellText;
    bool inCell = false;
    while (!xml.atEnd()) {
      xml.readNext();
      const QStringView name = xml.name();
      if (xml.isStartElement()) {
        if (name == QLatin1String("table-column")) {
          // One column element may stand for several equal columns; without the attribute it
          // counts as one.
          const QStringView repeated = xml.attributes().value(QStringLiteral("table:number-columns-repeated"));
          columns += repeated.isEmpty() ? 1 : repeated.toInt();
        } else if (name == QLatin1String("table-row")) {
          // A new list for each row, so a cell that ends later is added to the row it stands in.
          rows << QStringList();
        } else if (name == QLatin1String("table-cell")) {
          inCell = true;
          cellText.clear();
        } else if (name == QLatin1String("line-break") && inCell) {
          // A line break inside a cell is noted as "|", which shows in the expected texts that
          // both lines are in the same cell.
          cellText += QLatin1Char('|');
        }
      } else if (xml.isCharacters() && !xml.isWhitespace() && inCell) {
        cellText += xml.text();
      } else if (xml.isEndElement() && name == QLatin1String("table-cell")) {
        inCell = false;
        rows.last() << cellText.trimmed();
      }
    }
    // The loop also ends at a parse error, so without this check a broken document could be judged
    // by the rows read so far.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    QCOMPARE(columns, 6);
    // The captions, two products and the total row.
    QCOMPARE(rows.size(), 4);
    for (const QStringList& row : rows) QVERIFY2(row.size() == 6, qPrintable(row.join(QStringLiteral(" / "))));
    QCOMPARE(rows[1], (QStringList{"1", "Болт М6|оцинкованный", "1000", "шт", "0.35", "350.00"}));
    QCOMPARE(rows[2], (QStringList{"2", "Гайка М6", "10", "шт", "1.50", "15.00"}));
    // Empty cells count as cells: if one were dropped, 365.00 would move out of the sixth column.
    QCOMPARE(rows[3], (QStringList{"Итого", "Позиций: 2|на сумму", "", "", "", "365.00"}));
  }

  // A file that cannot be written is reported by a TFileError with the user's text. An empty
  // report is enough, as the folder does not exist.
  void unwritableFile() {
    TReportEngine e;
    e.PrepareEmpty();
    try {
      e.ExportPdf(QStringLiteral("/nonexistent-folder/x.pdf"));
      QFAIL("no error");
    } catch (const TFileError& error) {
      // Only the beginning is fixed here; what follows it is left open.
      QVERIFY(error.Text().startsWith(QStringLiteral("Не удалось записать файл ")));
    }
  }

  // A template must come back from its written form unchanged, pictures included, and anything
  // that is not a whole template of a known version must be refused.
  void templateFormat() {
    TDocTemplate t;
    t.Page.SetNamedSize(QStringLiteral("Letter"));
    t.Page.Landscape = true;
    t.Page.LeftMm = 20;
    // "]]>" would end a CDATA section early and "&amp;" could be decoded once too often, so this
    // text tests the escaping.
    t.HeaderHtml = QStringLiteral("<p>H &amp; \"x\" ]]></p>");
    t.BodyHtml = QStringLiteral("<p>Тело</p>");
    t.FooterHtml = QStringLiteral("<p>F</p>");
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    img.save(&buffer, "PNG");
    t.Images.insert(QStringLiteral("logo.png"), png);
    TDocTemplate back;
    QVERIFY(TDocTemplate::Parse(t.Serialize(), back));
    // Writing the parsed template again must give the same bytes, which also covers values not
    // compared one by one below, such as the left margin.
    QCOMPARE(back.Serialize(), t.Serialize());
    QCOMPARE(back.Page.Size, QStringLiteral("Letter"));
    QVERIFY(back.Page.Landscape);
    QCOMPARE(back.HeaderHtml, t.HeaderHtml);
    QCOMPARE(back.Images.value(QStringLiteral("logo.png")), png);
    // Refused are empty data, text that is no XML, another root element, a template cut off after
    // 100 bytes and an unknown version number.
    for (const QByteArray& bad : {QByteArray(), QByteArray("garbage"), QByteArray("<?xml version=\"1.0\"?><other/>"),
                                  t.Serialize().left(100), QByteArray("<orvanta-doc-template version=\"9\"/>")})
      QVERIFY(!TDocTemplate::Parse(bad, back));
  }
};

// Laying out text with fonts needs a GUI application object, so the guiless variant used by the
// other tests would not do here.
ORVANTA_TEST_MAIN(TestReportEngine);

}  // namespace tst_reportengine
#include "tst_reportengine.moc"
