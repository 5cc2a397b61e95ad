// The workbook reader: .xlsx written by libxlsxwriter and by hand, .xls
// written by xlwt, and files that are no workbook.
#include <xlsxwriter.h>
#include <zip.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "Errors.h"
#include "HostileXlsx.h"
#include "TXlsxReader.h"
#include "TXlsxWriter.h"
#include "TestRegistry.h"

namespace tst_xlsxreader {

namespace {

// A package of the given parts (name, content), stored uncompressed.
void writeZip(const QString& path, const QVector<QPair<QString, QByteArray>>& parts) {
  zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  QVERIFY(zf);
  for (const auto& [name, content] : parts) {
    QCOMPARE(zipOpenNewFileInZip(zf, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                 Z_DEFLATED, Z_DEFAULT_COMPRESSION),
             ZIP_OK);
    QCOMPARE(zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())), ZIP_OK);
    zipCloseFileInZip(zf);
  }
  zipClose(zf, nullptr);
}

// A minimal workbook of one sheet with the given sheet data, styles and date system.
void writeHandmade(const QString& path, const QByteArray& sheetXml, bool date1904, const QByteArray& shared = {}) {
  const QByteArray rels =
      "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>";
  const QByteArray book =
      QByteArray("<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
      (date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>") +
      "<sheets><sheet name=\"Данные\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const QByteArray styles =
      "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
      "<numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"0.000\"/></numFmts>"
      "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"22\"/><xf numFmtId=\"164\"/></cellXfs>"
      "</styleSheet>";
  QVector<QPair<QString, QByteArray>> parts{{"xl/_rels/workbook.xml.rels", rels},
                                            {"xl/workbook.xml", book},
                                            {"xl/styles.xml", styles},
                                            {"xl/worksheets/sheet1.xml", sheetXml}};
  if (!shared.isEmpty()) parts << qMakePair(QStringLiteral("xl/sharedStrings.xml"), shared);
  writeZip(path, parts);
}

QByteArray sheet(const QByteArray& body) {
  return "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
         body + "</worksheet>";
}

QStringList rowTexts(const TXlsxSheet& s, int row, int columns) {
  QStringList out;
  for (int c = 0; c < columns; ++c) out << s.ImportText(row, c);
  return out;
}

}  // namespace

class TestXlsxReader : public QObject {
  Q_OBJECT

  QTemporaryDir m_dir;
  QString file(const QString& name) const { return m_dir.filePath(name); }

  // Runs a Python script with xlwt (Debian's module needs /usr/bin/python3).
  void python(const QString& script) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
  }

private slots:
  void importText_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << QVariant(42.0) << "42";
    QTest::newRow("negative") << QVariant(-7.25) << "-7.25";
    QTest::newRow("fifteen digits") << QVariant(123456789012345.0) << "123456789012345";
    QTest::newRow("sum error") << QVariant(0.1 + 0.2) << "0.3";
    QTest::newRow("third") << QVariant(1.0 / 3) << "0.333333333333333";
    QTest::newRow("large, Excel's exponent") << QVariant(123456789012345678.0) << "1.23456789012346E+17";
    QTest::newRow("small, Excel's exponent") << QVariant(0.000012) << "1.2E-05";
    QTest::newRow("date") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << "05.03.2024";
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 30))) << "05.03.2024 09:07:30";
    QTest::newRow("true") << QVariant(true) << "True";
    QTest::newRow("false") << QVariant(false) << "False";
    QTest::newRow("text") << QVariant(QStringLiteral("Рога и копыта")) << "Рога и копыта";
    QTest::newRow("empty") << QVariant() << "";
  }
  void importText() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QCOMPARE(TXlsxReader::ImportText(value), text);
  }

  // A workbook of our own writer: strings, numbers whatever their format, dates.
  void ourWriter() {
    const QString path = file("writer.xlsx");
    TXlsxWriter w(path);
    w.AddSheet(QStringLiteral("Клиенты"));
    w.WriteString(0, 0, QStringLiteral("ООО \"Ромашка\""));
    w.WriteNumber(0, 1, 7701234567.0);
    w.WriteNumber(0, 2, 1234.5);
    w.WriteDateTime(0, 3, QDateTime(QDate(2023, 12, 31), QTime(0, 0)), false);
    w.WriteDateTime(0, 4, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)), true);
    w.WriteString(1, 0, QStringLiteral("ИП Иванов"));
    w.WriteString(1, 2, QStringLiteral("после пустой"));
    w.Close();
    // The extension plays no part: the same file named .xlsm and .xls.
    for (const QString& name : {QStringLiteral("writer.xlsm"), QStringLiteral("writer.xls")}) {
      QFile::copy(path, file(name));
      const TXlsxSheet s = TXlsxReader::ReadSheet(file(name));
      QCOMPARE(s.Name, QStringLiteral("Клиенты"));
      QCOMPARE(rowTexts(s, 0, 5), (QStringList{"ООО \"Ромашка\"", "7701234567", "1234.5", "31.12.2023",
                                               "31.12.2023 23:59:58"}));
      QCOMPARE(rowTexts(s, 1, 3), (QStringList{"ИП Иванов", "", "после пустой"}));
      QCOMPARE(s.LastRowCount(), 2);
      QCOMPARE(s.LastColumnCount(), 5);
    }
  }

  // A value written plain (column A) and in the strong style (column B) reads
  // back the same; an empty value leaves a plain cell out and a strong cell
  // blank but styled, so the used range starts at A or B.
  void plainAndStrongCells_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("firstColumn");
    QTest::newRow("text") << QVariant(QStringLiteral("Ромашка")) << "Ромашка" << 0;
    QTest::newRow("empty text") << QVariant(QString()) << "" << 1;
    QTest::newRow("no value") << QVariant() << "" << 1;
    QTest::newRow("Boolean") << QVariant(true) << "Да" << 0;
    QTest::newRow("whole number") << QVariant(qint64(42)) << "42" << 0;
    QTest::newRow("fraction") << QVariant(1234.5) << "1234.5" << 0;
    QTest::newRow("date") << QVariant(QDate(2024, 2, 29)) << "29.02.2024" << 0;
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 2, 29), QTime(8, 5, 9))) << "29.02.2024 08:05:09"
                                   << 0;
  }
  void plainAndStrongCells() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    QFETCH(int, firstColumn);
    const QString path = file("styles.xlsx");
    TXlsxWriter w(path);
    w.AddSheet(QStringLiteral("Лист"));
    w.WriteValue(0, 0, value);
    w.WriteStrong(0, 1, value);
    w.Close();
    const TXlsxSheet s = TXlsxReader::ReadSheet(path);
    QCOMPARE(s.Text(0, 0), text);
    QCOMPARE(s.Text(0, 1), text);
    QCOMPARE(s.UsedFirstColumn, firstColumn);
    QCOMPARE(s.LastColumnCount(), 2);
    QVERIFY(QString::fromUtf8(TXlsxReader::Part(path, QStringLiteral("xl/styles.xml")))
                .contains(QStringLiteral("<name val=\"Times New Roman\"/>")));
  }

  // Booleans, formulas with their cached values, rich strings, and a used
  // range stretched by a styled empty cell.
  void libxlsxwriterCells() {
    const QByteArray path = QFile::encodeName(file("cells.xlsx"));
    lxw_workbook* wb = workbook_new(path.constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* fill = workbook_add_format(wb);
    format_set_bg_color(fill, LXW_COLOR_YELLOW);
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##0.00 \"р.\"");
    worksheet_write_boolean(ws, 0, 0, 1, nullptr);
    worksheet_write_boolean(ws, 0, 1, 0, nullptr);
    worksheet_write_formula_num(ws, 0, 2, "=2/3", money, 2.0 / 3);
    worksheet_write_formula_str(ws, 0, 3, "=\"Ка\"&\"Ма\"", nullptr, "КаМа");
    lxw_rich_string_tuple a{bold, const_cast<char*>("Жирный ")};
    lxw_rich_string_tuple b{nullptr, const_cast<char*>("и простой")};
    lxw_rich_string_tuple* runs[] = {&a, &b, nullptr};
    worksheet_write_rich_string(ws, 0, 4, runs, nullptr);
    worksheet_write_number(ws, 1, 0, 1500000, money);
    worksheet_write_number(ws, 2, 0, 24.075, money);  // Excel shows 24.08
    worksheet_write_blank(ws, 6, 8, fill);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

    const TXlsxSheet s = TXlsxReader::ReadSheet(file("cells.xlsx"));
    QCOMPARE(rowTexts(s, 0, 5), (QStringList{"True", "False", "0.666666666666667", "КаМа", "Жирный и простой"}));
    QCOMPARE(s.ImportText(1, 0), QStringLiteral("1500000"));
    QCOMPARE(s.Text(1, 0), QStringLiteral("1 500 000.00"));  // the shown text keeps its format
    QCOMPARE(s.Text(2, 0), QStringLiteral("24.08"));
    QCOMPARE(s.ImportText(6, 8), QString());
    QCOMPARE(s.LastRowCount(), 7);
    QCOMPARE(s.LastColumnCount(), 9);
  }

  // Both date systems, inline strings, shared strings with runs, a sheet
  // without a dimension whose box includes a styled empty cell.
  void handmade_data() {
    QTest::addColumn<bool>("date1904");
    QTest::addColumn<double>("serial");
    QTest::newRow("1900") << false << 45291.5;
    QTest::newRow("1904") << true << 43829.5;
  }
  void handmade() {
    QFETCH(bool, date1904);
    QFETCH(double, serial);
    const QString path = file(QStringLiteral("hand%1.xlsx").arg(date1904));
    const QByteArray shared =
        "<?xml version=\"1.0\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>Общий</t></si><si><r><t>Ча</t></r><r><rPr><b/></rPr><t>сти</t></r><rPh><t>x</t></rPh></si></sst>";
    const QByteArray s = QByteArray("<sheetData><row r=\"2\">") +
                         "<c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
                         "<c r=\"D2\" t=\"inlineStr\"><is><t>Встроенный</t></is></c>"
                         "<c r=\"E2\" s=\"1\"><v>" + QByteArray::number(serial, 'f', 1) + "</v></c>"
                         "<c r=\"F2\" s=\"2\"><v>" + QByteArray::number(serial, 'f', 1) + "</v></c>"
                         "<c r=\"G2\" s=\"3\"><v>2.5</v></c>"
                         "<c r=\"H2\" t=\"str\"><f>A1</f><v>формула</v></c>"
                         "</row><row r=\"4\"><c r=\"K4\" s=\"3\"/></row></sheetData>";
    writeHandmade(path, sheet(s), date1904, shared);
    const TXlsxSheet t = TXlsxReader::ReadSheet(path);
    QCOMPARE(t.Name, QStringLiteral("Данные"));
    // The display format plays no part in the import text: the time shows.
    QCOMPARE(rowTexts(t, 1, 8), (QStringList{"", "Общий", "Части", "Встроенный", "31.12.2023 12:00:00",
                                             "31.12.2023 12:00:00", "2.5", "формула"}));
    QCOMPARE(t.Text(1, 4), QStringLiteral("31.12.2023"));
    QCOMPARE(t.Text(1, 6), QStringLiteral("2.500"));
    QCOMPARE(t.UsedFirstRow, 1);
    QCOMPARE(t.UsedFirstColumn, 1);
    QCOMPARE(t.LastRowCount(), 4);
    QCOMPARE(t.LastColumnCount(), 11);
  }

  // The stated dimension wins over the cells.
  void dimension() {
    const QString path = file("dim.xlsx");
    writeHandmade(path, sheet("<dimension ref=\"A1:F30\"/><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                              "</sheetData>"),
                  false);
    const TXlsxSheet t = TXlsxReader::ReadSheet(path);
    QCOMPARE(t.LastRowCount(), 30);
    QCOMPARE(t.LastColumnCount(), 6);
  }

  void xls() {
    const QString path = file("old.xls");
    python(QStringLiteral(
               "import xlwt, datetime\n"
               "wb = xlwt.Workbook(encoding='utf-8')\n"
               "ws = wb.add_sheet('Лист1')\n"
               "d = xlwt.easyxf(num_format_str='DD.MM.YYYY')\n"
               "dt = xlwt.easyxf(num_format_str='DD.MM.YYYY HH:MM:SS')\n"
               "m = xlwt.easyxf(num_format_str='#,##0.00')\n"
               "ws.write(0, 0, 'Ромашка')\n"
               "ws.write(0, 1, 12)\n"
               "ws.write(0, 2, 1234.5678, m)\n"
               "ws.write(0, 3, datetime.date(2024, 2, 29), d)\n"
               "ws.write(0, 4, datetime.datetime(2024, 2, 29, 8, 30, 5), dt)\n"
               "ws.write(0, 6, 7701234567)\n"
               "ws.write(0, 7, datetime.datetime(2024, 3, 1, 17, 45, 10), d)\n"
               "ws.write(0, 8, 123456789012345678.0)\n"
               "ws.write(1, 0, 'второй')\n"
               "ws.write(3, 2, 0.1)\n"
               "ws2 = wb.add_sheet('Второй')\n"
               "ws2.write(0, 0, 'x')\n"
               "wb.save(r'%1')\n")
               .arg(path));
    QCOMPARE(TXlsxReader::SheetNames(path), (QStringList{"Лист1", "Второй"}));
    const TXlsxSheet s = TXlsxReader::ReadSheet(path);
    QCOMPARE(rowTexts(s, 0, 7),
             (QStringList{"Ромашка", "12", "1234.5678", "29.02.2024", "29.02.2024 08:30:05", "", "7701234567"}));
    QCOMPARE(s.ImportText(1, 0), QStringLiteral("второй"));
    QCOMPARE(s.ImportText(3, 2), QStringLiteral("0.1"));
    // A date with a time under a date-only format: shown as the day, its time kept.
    QCOMPARE(s.Text(0, 7), QStringLiteral("01.03.2024"));
    QCOMPARE(s.Value(0, 7), QVariant(QDateTime(QDate(2024, 3, 1), QTime(17, 45, 10))));
    QCOMPARE(s.ImportText(0, 7), QStringLiteral("01.03.2024 17:45:10"));
    QCOMPARE(s.ImportText(0, 8), QStringLiteral("1.23456789012346E+17"));
    QCOMPARE(s.LastRowCount(), 4);
    QCOMPARE(s.LastColumnCount(), 9);
  }

  // A short .xls written by LibreOffice keeps its workbook in the small
  // blocks of the compound file: the times of its dates are read from there,
  // also when its chain of small blocks is not in their order.
  void shortXlsKeepsTimes_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("as written") << "short-datetime.xls";
    QTest::newRow("blocks backwards") << "short-shuffled.xls";
  }
  void shortXlsKeepsTimes() {
    QFETCH(QString, name);
    const QString path = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/platform/data/") + name;
    QVERIFY(QFileInfo(path).size() < 8192);
    const TXlsxSheet s = TXlsxReader::ReadSheet(path);
    QCOMPARE(s.Text(0, 0), QStringLiteral("Отгрузка"));
    QCOMPARE(s.Value(0, 1), QVariant(QDateTime(QDate(2024, 2, 29), QTime(13, 45))));
    QCOMPARE(s.ImportText(0, 1), QStringLiteral("29.02.2024 13:45:00"));
    // Under a date-only format: shown as the day, its time kept.
    QCOMPARE(s.Text(1, 1), QStringLiteral("01.03.2024"));
    QCOMPARE(s.Value(1, 1), QVariant(QDateTime(QDate(2024, 3, 1), QTime(17, 45, 10))));
  }

  // A short .xls whose small-block table or workbook start is damaged: the
  // library would read on and give a part of it, so the file is refused whole.
  void shortXlsDamaged_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("small-block table") << "short-badminifat.xls";
    QTest::newRow("workbook start") << "short-badstart.xls";
  }
  void shortXlsDamaged() {
    QFETCH(QString, name);
    const QString path = QStringLiteral(ORVANTA_SOURCE_DIR "/tests/platform/data/") + name;
    try {
      TXlsxReader::ReadSheet(path);
      QFAIL("read");
    } catch (const TFileError& e) {
      QCOMPARE(e.Text(), QStringLiteral("файл повреждён"));
    }
  }

  // Formulas of an .xls file give their last computed values, Booleans
  // their values, as the same cells of an .xlsx do (LibreOffice's files,
  // values as xlrd reads them).
  void xlsFormulasAndBooleans_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    // =ROUND(10*1.25;2), ="Щёт"&"ка", =DATE(2024;5;1), the same +TIME(13;45;10),
    // =1>0, a Boolean FALSE, =1/0, ="", and below a text and a Boolean TRUE.
    QTest::newRow("LibreOffice") << "formulas.xls"
                                 << QStringList{"12.5", "Щётка", "01.05.2024", "01.05.2024 13:45:10", "1", "False",
                                                "#DIV/0!", ""}
                                 << QStringList{"после", "True"};
    // =1>0 keeping its result as a Boolean, as Excel writes it.
    QTest::newRow("Boolean result") << "formula-boolean.xls"
                                    << QStringList{"12.5", "Щётка", "01.05.2024", "01.05.2024 13:45:10", "True",
                                                   "False", "#DIV/0!", ""}
                                    << QStringList{"после", "True"};
  }
  void xlsFormulasAndBooleans() {
    QFETCH(QString, name);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    const TXlsxSheet s = TXlsxReader::ReadSheet(QStringLiteral(ORVANTA_SOURCE_DIR "/tests/platform/data/") + name);
    QCOMPARE(rowTexts(s, 0, 8), first);
    QCOMPARE(rowTexts(s, 1, 2), second);
    QCOMPARE(s.Value(0, 0), QVariant(12.5));
    QCOMPARE(s.Value(0, 1), QVariant(QStringLiteral("Щётка")));
    QCOMPARE(s.Value(0, 2), QVariant(QDateTime(QDate(2024, 5, 1), QTime(0, 0))));
    QCOMPARE(s.Text(0, 2), QStringLiteral("01.05.2024"));
    QCOMPARE(s.Value(0, 3), QVariant(QDateTime(QDate(2024, 5, 1), QTime(13, 45, 10))));
    QCOMPARE(s.Value(0, 5), QVariant(false));
    QCOMPARE(s.Value(1, 1), QVariant(true));
    // ="" is a cell holding an empty text.
    QVERIFY(s.Cell(0, 7));
    QCOMPARE(s.Value(0, 7), QVariant(QString()));
    for (int c = 0; c < 8; ++c) QVERIFY(!s.Cell(0, c)->Unread);
  }

  void broken_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("text") << QByteArray("Имя;Телефон\n") << "файл не является книгой Excel";
    QTest::newRow("cut zip") << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << "файл повреждён или не является книгой Excel";
    QTest::newRow("cut xls") << QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(100, '\0') << "файл повреждён";
    QTest::newRow("missing") << QByteArray() << "файл не найден";
  }
  void broken() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString path = file(QStringLiteral("broken_%1.xlsx").arg(QTest::currentDataTag()));
    if (!content.isEmpty()) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(content);
    }
    try {
      TXlsxReader::ReadSheet(path);
      QFAIL("no error");
    } catch (const TFileError& e) {
      QCOMPARE(e.Text(), reason);
    }
  }

  // A small workbook that unpacks to hundreds of megabytes of sheet XML
  // around two cells: the reader keeps memory by the cells, not the bytes
  // (its peak in a process of its own stays far below the sheet's size).
  void hostileSheet_data() {
    QTest::addColumn<QByteArray>("filler");
    QTest::addColumn<int>("megabytes");
    QTest::newRow("blanks") << QByteArray(" \r\n\t") << 300;
    QTest::newRow("empty rows") << QByteArray("<row/>") << 60;
  }
  void hostileSheet() {
    QFETCH(QByteArray, filler);
    QFETCH(int, megabytes);
    const QString path = file(QStringLiteral("hostile_%1.xlsx").arg(megabytes));
    // Two cells far apart, the filler between them, packed hard.
    const QByteArray head =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Начало</t></is></c></row>";
    const QByteArray tail = "<row r=\"1048576\"><c r=\"C1048576\"><v>42</v></c></row></sheetData></worksheet>";
    const QByteArray chunk = filler.repeated((1 << 20) / filler.size());
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zf);
    for (const auto& [name, content] : HostileXlsx::BookParts()) {
      QCOMPARE(zipOpenNewFileInZip64(zf, name.toUtf8().constData(), nullptr, nullptr, 0, nullptr, 0, nullptr,
                                     Z_DEFLATED, Z_BEST_COMPRESSION, 0),
               ZIP_OK);
      QCOMPARE(zipWriteInFileInZip(zf, content.constData(), unsigned(content.size())), ZIP_OK);
      zipCloseFileInZip(zf);
    }
    QCOMPARE(zipOpenNewFileInZip64(zf, "xl/worksheets/sheet1.xml", nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                   Z_BEST_COMPRESSION, 1),
             ZIP_OK);
    QCOMPARE(zipWriteInFileInZip(zf, head.constData(), unsigned(head.size())), ZIP_OK);
    for (int i = 0; i < megabytes; ++i)
      QCOMPARE(zipWriteInFileInZip(zf, chunk.constData(), unsigned(chunk.size())), ZIP_OK);
    QCOMPARE(zipWriteInFileInZip(zf, tail.constData(), unsigned(tail.size())), ZIP_OK);
    zipCloseFileInZip(zf);
    zipClose(zf, nullptr);
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);

    QProcess worker;
    worker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xlsxworker"), {path});
    QVERIFY(worker.waitForFinished(300000));
    QCOMPARE(worker.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(worker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(lines.size() == 3, qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines[0], QStringLiteral("0,0=Начало"));
    QCOMPARE(lines[1], QStringLiteral("1048575,2=42"));
    QVERIFY(lines[2].startsWith(QLatin1String("peak=")));
    const int peakKb = lines[2].mid(5).toInt();
    QVERIFY2(peakKb > 0 && peakKb < 200 * 1024, qPrintable(lines[2]));
  }

  // Workbooks holding one huge token (64 MB unpacked, a few hundred KB on
  // disk): a comment, a CDATA section, text between elements, a cell's text,
  // an attribute, a processing instruction. Nothing of them is held whole: a
  // cell's text is cut to 32767 characters and says so, a huge tag or
  // instruction refuses the file; the reader's peak in a process of its own
  // stays far below the token's size.
  void hostileTokens_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("cells");
    const QStringList plain{"0,0=Первая", "1,0=Вторая", "1,1=42"};
    const QStringList cut{"0,0 cut=32767:Я", "1,0=Вторая", "1,1=42"};
    const QStringList refused{"error=файл повреждён или не является книгой Excel"};
    using K = HostileXlsx::Kind;
    QTest::newRow("comment in sheet") << int(K::CommentInSheet) << plain;
    QTest::newRow("comment in sharedStrings") << int(K::CommentInStrings) << plain;
    QTest::newRow("CDATA in a cell") << int(K::CDataInCell) << cut;
    QTest::newRow("CDATA in sharedStrings") << int(K::CDataInStrings) << cut;
    QTest::newRow("text between elements in a cell") << int(K::TextInCell) << plain;
    QTest::newRow("text between elements in sharedStrings") << int(K::TextInStrings) << plain;
    QTest::newRow("long cell") << int(K::LongCell) << cut;
    QTest::newRow("long shared string") << int(K::LongString) << cut;
    QTest::newRow("long attribute") << int(K::LongAttribute) << refused;
    QTest::newRow("long processing instruction") << int(K::LongInstruction) << refused;
  }
  void hostileTokens() {
    QFETCH(int, kind);
    QFETCH(QStringList, cells);
    const QString path = file(QStringLiteral("tokens_%1.xlsx").arg(kind));
    QVERIFY(HostileXlsx::Write(path, HostileXlsx::Kind(kind), 64));
    QVERIFY(QFileInfo(path).size() < 2 * 1024 * 1024);
    QProcess worker;
    worker.start(QCoreApplication::applicationDirPath() + QStringLiteral("/xlsxworker"), {path});
    QVERIFY(worker.waitForFinished(300000));
    QCOMPARE(worker.exitCode(), 0);
    QStringList lines = QString::fromUtf8(worker.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty() && lines.last().startsWith(QLatin1String("peak=")));
    const int peakKb = lines.takeLast().mid(5).toInt();
    QCOMPARE(lines, cells);
    QVERIFY2(peakKb > 0 && peakKb < 100 * 1024, qPrintable(QString::number(peakKb)));
  }

  // A package entry whose header tells a small size but which unpacks past
  // the bound of a part is refused, not read on.
  void entryPastItsBound() {
    const QString path = file("liar.xlsx");
    QVERIFY(HostileXlsx::Write(path, HostileXlsx::Kind::CommentInSheet, 2));
    // The sheet's local header and the central directory claim 1000 bytes.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    int patched = 0;
    for (const QByteArray& signature : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
      const bool central = signature[2] == '\x01';
      const qsizetype nameAt = central ? 46 : 30, sizeAt = central ? 24 : 22, lengthAt = central ? 28 : 26;
      for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
        const int nameLength = quint8(bytes[at + lengthAt]) | quint8(bytes[at + lengthAt + 1]) << 8;
        if (bytes.mid(at + nameAt, nameLength) != name) continue;
        const quint32 small = 1000;
        // A zip64 entry keeps its sizes in its extra field too: both are told so.
        if (quint32(quint8(bytes[at + sizeAt]) | quint8(bytes[at + sizeAt + 1]) << 8 |
                    quint8(bytes[at + sizeAt + 2]) << 16 | quint32(quint8(bytes[at + sizeAt + 3])) << 24) != 0xFFFFFFFFu)
          for (int i = 0; i < 4; ++i) bytes[at + sizeAt + i] = char((small >> (8 * i)) & 0xFF);
        const int extraLength = quint8(bytes[at + lengthAt + 2]) | quint8(bytes[at + lengthAt + 3]) << 8;
        const qsizetype extra = at + nameAt + nameLength;
        for (qsizetype e = extra; e + 4 <= extra + extraLength;) {
          const int id = quint8(bytes[e]) | quint8(bytes[e + 1]) << 8;
          const int size = quint8(bytes[e + 2]) | quint8(bytes[e + 3]) << 8;
          if (id == 1 && size >= 8)
            for (int i = 0; i < 8; ++i) bytes[e + 4 + i] = char(i < 4 ? (small >> (8 * i)) & 0xFF : 0);
          e += 4 + size;
        }
        ++patched;
      }
    }
    QCOMPARE(patched, 2);
    QVERIFY(f.seek(0));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
    try {
      TXlsxReader::ReadSheet(path);
      QFAIL("read");
    } catch (const TFileError& e) {
      QCOMPARE(e.Text(), QStringLiteral("файл повреждён или не является книгой Excel"));
    }
  }

  // A package whose sheet XML is damaged.
  void damagedSheet() {
    const QString path = file("damaged.xlsx");
    writeHandmade(path, "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v>", false);
    QVERIFY_THROWS_EXCEPTION(TFileError, TXlsxReader::ReadSheet(path));
  }
};

ORVANTA_TEST_GUILESS_MAIN(TestXlsxReader);

}  // namespace tst_xlsxreader
#include "tst_xlsxreader.moc"
