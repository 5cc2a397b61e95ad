// Printing the documents of a sale through their templates, the designer's
// round trip and the template manager, against a real database and real PDF
// output read back with pdftotext.
#include <QFile>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "DatabaseFactory.h"
#include "SaleDocs.h"
#include "SaleLines.h"
#include "SaleStore.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TConnection.h"
#include "TDocDesigner.h"
#include "THtmlLetterEditor.h"
#include <QTextCursor>
#include "TDocSH.h"
#include "TDocTemplate.h"
#include "TReportForm.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TestRegistry.h"

namespace tst_docprinting {

namespace {
// Runs pdftotext with the layout kept, so the cells of a table row stay on one text line, and "-"
// sends the result to standard output. The wait has no time limit. If the program can't start, the
// result is an empty string and the caller's text checks fail.
QString pdfText(const QString& pdf) {
  QProcess p;
  p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  p.waitForFinished(-1);
  return QString::fromUtf8(p.readAllStandardOutput());
}
}  // namespace

// Prints documents through the report form and looks at what comes out. A test picks its document
// by setting the form's Tag, SaleId and ClientId, replaces ShowPreview with a lambda that exports
// or questions the engine instead of opening a window, and then calls PrintDocument. The database,
// the form and the directory tree are rebuilt by init() for each test function and data row, so no
// rows carry over from one to the next.
class TestDocPrinting : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  // Declared after the tree and before the form on purpose: members die in reverse order, and the
  // form works on the bare pointer to this connection.
  std::unique_ptr<TConnection> db;
  std::unique_ptr<TReportForm> form;
  // Lives as long as the test object, not just for one test, so exported files pile up here. Tests
  // that loop over templates or data rows put the template index or the row's tag into the file
  // name to keep outputs apart.
  QTemporaryDir out;
  int previews = 0;
  // Differs from the sale's id 1, so a client parameter looked up under the sale's id, or the
  // other way round, would find nothing.
  const qint64 client = 5005;

  // Gives the template's raw bytes. A missing row and an empty template both come back as an empty
  // array, so a non-empty result also proves that the row exists.
  QByteArray stored(qint64 index) {
    return db->Scalar(QStringLiteral("SELECT DocFormFile FROM DocForms WHERE DocFormIndex = @0"), {index}).toByteArray();
  }
  // Adds a document to sale 1 and returns its id. The type is the template's DocFormIndex as text;
  // that is how the document finds its template. The header total is fixed at 12345.5 whatever the
  // lines add up to, and the bank details, addresses and other header fields stay unset, which the
  // test of empty fields relies on.
  int addDoc(const QString& type, int lines) {
    db->Exec(QStringLiteral(
                 "INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_DocType, f_UserName, f_UserINN, f_UserRukPost, "
                 "f_ClientName, f_TotalSumm, f_TotalNDS, f_SummText) VALUES (1, '77', '05.03.2026', @0, "
                 "'ООО «Поставщик»', '7701', 'Генеральный директор', 'ООО «Покупатель»', '12345.5', '0', "
                 "'Двенадцать тысяч триста сорок пять рублей 50 копеек')"),
             {type});
    // Has to be read before the lines go in, because those inserts change the connection's last
    // id.
    const int doc = int(db->LastInsertId());
    // Line i costs 200 * i, so three lines print 200, 400 and 600. With 0 lines the document has a
    // header only.
    for (int i = 1; i <= lines; ++i)
      db->Exec(QStringLiteral("INSERT INTO DocProducts (f_Doc, f_Index, f_Name, f_Price, f_Size, f_Units, f_TotalSumm) "
                              "VALUES (@0, @1, @2, '100', '2', 'шт', @3)"),
               {doc, i, QStringLiteral("Изделие %1").arg(i), QString::number(200.0 * i)});
    return doc;
  }

private slots:
  // Qt Test calls this before each test function and, for data-driven tests, before each data row.
  void init() {
    // A fixed clock, on the same day as the documents' date, keeps the results independent of the
    // day the tests run.
    Seams::SetNow([] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0)); });
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    LogInAs(1, kRoleAdmin);
    // Installs the shipped templates as system ones (DocFormSys = 1). The manager's test counts on
    // there being five of them and on their being protected from change.
    for (const auto& t : DatabaseFactory::ShippedTemplates())
      db->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormSys, DocFormFile) "
                              "VALUES (@0, @1, 1, @2)"),
               {t.Index, t.Name, DatabaseFactory::TemplateBytes(t.Name)});
    db->Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name) VALUES (@0, 'ООО «Покупатель»')"), {client});
    // The tests address this sale as number 1, and addDoc writes that number into its rows.
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client) VALUES (@0)"), {client});
    db->Exec(QStringLiteral("INSERT INTO UserInfo (f_Name, f_current) VALUES ('Наша фирма', 1)"));
    form = std::make_unique<TReportForm>(db.get(), tree->Bin());
    previews = 0;
    // Stands in for the preview window and counts the calls. A test that puts its own lambda here
    // must raise the counter itself if it wants to check it.
    form->ShowPreview = [this](TReportEngine&) { ++previews; };
    form->ShowDesigner = [](const QString&, const QVector<TReportDataset>&) {};
  }
  void cleanup() {
    // The form goes first because it uses the connection's bare pointer, then the connection, then
    // the tree it was opened from.
    form.reset();
    db.reset();
    tree.reset();
    Tests::Session().Clear();
    Seams::SetNow({});
    // Must not outlast the test: managerActions installs a lambda that refers to its own local
    // list, which is gone once that test returns.
    Seams::SetRandom({});
  }

  void documentToPdf() {
    ScriptedPrompter prompter;
    form->Tag = addDoc(QStringLiteral("1001"), 3);
    form->SaleId = 1;
    form->ClientId = client;
    QString pdf = out.filePath(QStringLiteral("invoice.pdf"));
    // The engine is handed over only for the length of this call, so the export happens inside it.
    // A failed check in here leaves just the lambda: the export is then skipped and the test goes
    // on after PrintDocument.
    form->ShowPreview = [&](TReportEngine& engine) {
      ++previews;
      QVERIFY(engine.UnknownNames().isEmpty());
      engine.ExportPdf(pdf);
    };
    form->PrintDocument();
    QCOMPARE(previews, 1);
    QVERIFY(prompter.shown.isEmpty());
    // Printing goes through a working copy of the template on disk, not straight from the database
    // row.
    QVERIFY(QFile::exists(tree->Root() + QStringLiteral("/Reports/template2.fr3")));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("Счет на оплату № 77 от 05.03.2026")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("ООО «Покупатель»")));
    QVERIFY(text.contains(QStringLiteral("Генеральный директор")));  // alias with a trailing blank
    for (int i = 1; i <= 3; ++i) QVERIFY(text.contains(QStringLiteral("Изделие %1").arg(i)));
    // The third line's sum, 200 * 3.
    QVERIFY(text.contains(QStringLiteral("600.00")));
    // Comes from the document's stored total of 12345.5, not from its lines, which add up to 1200.
    // It prints with a blank between the thousands and two decimals.
    QVERIFY(text.contains(QStringLiteral("12 345.50")));
    QVERIFY(text.contains(QStringLiteral("Страница 1 из 1")));
  }

  // The shipped templates print no separator of an empty field: the
  // document's supplier has a name and a taxpayer number only, the buyer a
  // name only.
  void shippedTemplatesLeaveOutEmptyFields() {
    ScriptedPrompter prompter;
    // Matches what is left when an empty field keeps its punctuation: two commas in a row, a label
    // followed by a comma or the end of the line, a trailing slash, or a colon followed by a
    // comma. "ИНН 7701, КПП , тел.:" would match at "КПП ,", while "ИНН 7701" alone does not.
    const QRegularExpression bad(QStringLiteral(
        ",\\s*,|(ИНН|КПП|тел\\.:|р/с|к/с)\\s*(,|$)|/\\s*$|:\\s*,"));
    for (const auto& t : DatabaseFactory::ShippedTemplates()) {
      form->Tag = addDoc(QString::number(t.Index), 2);
      const QString pdf = out.filePath(QStringLiteral("empty-%1.pdf").arg(t.Index));
      form->ShowPreview = [&](TReportEngine& engine) { engine.ExportPdf(pdf); };
      form->PrintDocument();
      const QString text = pdfText(pdf);
      QVERIFY2(text.contains(QStringLiteral("ООО «Поставщик»")), qPrintable(t.Name));
      // Checked line by line because "$" in the pattern stands for the end of the whole string. On
      // the full text a label left bare at the end of an inner line would go unnoticed.
      for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        QVERIFY2(!bad.match(line).hasMatch(), qPrintable(t.Name + QStringLiteral(": ") + line));
      }
      // The line break is part of the expected text: it proves that nothing, not even a comma,
      // follows the taxpayer number.
      if (t.Name == QStringLiteral("Счет"))
        QVERIFY2(text.contains(QStringLiteral("Поставщик: ООО «Поставщик», ИНН 7701\n")), qPrintable(text));
    }
  }

  // The shipped invoice-facture gives its header columns room for their
  // words, and prints the total in words.
  void invoiceFactureHasRoomAndWords() {
    ScriptedPrompter prompter;
    form->Tag = addDoc(QStringLiteral("1004"), 2);
    const QString pdf = out.filePath(QStringLiteral("facture.pdf"));
    form->ShowPreview = [&](TReportEngine& engine) { engine.ExportPdf(pdf); };
    form->PrintDocument();
    QProcess p;
    // With -bbox pdftotext writes one word element for each word it finds on the page. A heading
    // broken inside a word by a narrow column comes out as two pieces, so looking for the whole
    // word among the elements shows whether the column is wide enough.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(-1);
    const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
    QStringList words;
    const QRegularExpression word(QStringLiteral("<word [^>]*>([^<]*)</word>"));
    for (auto it = word.globalMatch(boxes); it.hasNext();) words << it.next().captured(1);
    for (const QString& whole : {QStringLiteral("Наименование"), QStringLiteral("Количество"),
                                 QStringLiteral("единицу"), QStringLiteral("Стоимость"), QStringLiteral("Налоговая"),
                                 QStringLiteral("налога"), QStringLiteral("происхождения"),
                                 QStringLiteral("таможенной"), QStringLiteral("декларации")})
      QVERIFY2(words.contains(whole), qPrintable(whole + QStringLiteral(": ") + words.join(QLatin1Char(' '))));
    // This is the text addDoc stored in f_SummText. The template prints it as it stands.
    QVERIFY2(pdfText(pdf).contains(QStringLiteral("Двенадцать тысяч триста сорок пять рублей 50 копеек")),
             qPrintable(pdfText(pdf)));
  }

  // A sale of three lines on half kopecks made into documents: each line's
  // sum is the kopecks it prints (26.75 less 10 % is 24.08, 1.005 is 1.01,
  // 2.675 is 2.68), the lines add up to the printed total in the PDF and in
  // the workbook, and the amount in words is that total. A sale whose lines
  // an earlier version kept with fractions of a kopeck prints the same way.
  void linesAddUpToTheTotal_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typeIndex");
    QTest::addColumn<bool>("earlier");   // the lines as an earlier version kept them
    QTest::addColumn<double>("first");   // the first line's price (less 10 % when 26.75)
    QTest::addColumn<QStringList>("printed");  // the three lines' sums as printed
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("totalText");
    QTest::addColumn<QString>("words");
    const QList<std::pair<QString, QString>> types = {{QStringLiteral("Счет"), QStringLiteral("1001")},
                                                      {QStringLiteral("Счет-фактура"), QStringLiteral("1004")},
                                                      {QStringLiteral("Товарная накладная"), QStringLiteral("1005")}};
    // Three cases for each of the three document types. The printed sums follow the order in which
    // the test adds the lines, with the discounted one first, and not the order of the amounts in
    // the row's name.
    for (const auto& [type, index] : types) {
      // Tells rounding each line from rounding the sum: 24.08 + 1.01 + 2.68 is 27.77, while the
      // unrounded 24.075 + 1.005 + 2.675 is 27.755 and would print as 27.76.
      QTest::newRow(qPrintable(type + QStringLiteral(", 24.075 + 1.005 + 2.675")))
          << type << index << false << 1.005 << QStringList{QStringLiteral("24.08"), QStringLiteral("1.01"), QStringLiteral("2.68")}
          << 27.77 << QStringLiteral("27.77") << QStringLiteral("двадцать семь руб. семьдесят семь коп.");
      // The same check with a larger amount: 24.08 + 100.01 + 2.68 is 126.77, against 126.755
      // unrounded.
      QTest::newRow(qPrintable(type + QStringLiteral(", 100.005 + 24.075 + 2.675")))
          << type << index << false << 100.005
          << QStringList{QStringLiteral("24.08"), QStringLiteral("100.01"), QStringLiteral("2.68")} << 126.77
          << QStringLiteral("126.77") << QStringLiteral("сто двадцать шесть руб. семьдесят семь коп.");
      QTest::newRow(qPrintable(type + QStringLiteral(", kept by an earlier version")))
          << type << index << true << 1.005 << QStringList{QStringLiteral("24.08"), QStringLiteral("1.01"), QStringLiteral("2.68")}
          << 27.77 << QStringLiteral("27.77") << QStringLiteral("двадцать семь руб. семьдесят семь коп.");
    }
  }
  void linesAddUpToTheTotal() {
    QFETCH(QString, type);
    QFETCH(QString, typeIndex);
    QFETCH(bool, earlier);
    QFETCH(double, first);
    QFETCH(QStringList, printed);
    QFETCH(double, total);
    QFETCH(QString, totalText);
    QFETCH(QString, words);
    ScriptedPrompter prompter;
    // Makes sure that the index in the data table really belongs to the named template, so a row
    // can't pass by printing another kind of document.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT DocFormName FROM DocForms WHERE DocFormIndex = @0"), {typeIndex})
                 .toString(),
             type);
    const TSession& session = Tests::Session();
    const QStringList names = {QStringLiteral("Болт"), QStringLiteral("Гайка"), QStringLiteral("Шайба")};
    // Price and discount in per cent. Only the first line has a discount: 26.75 less 2.675 is
    // 24.075.
    const QList<std::pair<double, double>> lines = {{26.75, 10}, {first, 0}, {2.675, 0}};
    for (int i = 0; i < 3; ++i) {
      const double price = lines[i].first;
      const double discount = lines[i].second;
      // Writes the row directly, because AddLine would round the amounts to kopecks. The quantity
      // is 1, so the same unrounded amount serves as price, sum and total, both as text and as a
      // number.
      if (earlier) {
        const double kept = price - price * discount / 100;  // 24.075, 1.005, 2.675
        db->Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_Units, f_Size, f_SizeInt, f_Price, "
                                "f_PriceFloat, f_Summ, f_NDS, f_NDSSumm, f_NDSSummFloat, f_TotalSumm, f_TotalSummFloat) "
                                "VALUES (1, @0, 'шт', '1', 1, @1, @2, @1, '0', '0', 0, @1, @2)"),
                 {names[i], SaleStore::DecimalText(kept), kept});
        continue;
      }
      SaleLines::TLineInput in;
      in.Name = names[i];
      in.Units = QStringLiteral("шт");
      in.SizeText = QStringLiteral("1");
      in.Size = 1;
      // The three amounts go in before the discount, and the percentage is passed to AddLine
      // separately. The 24.08 of the first line therefore has to be worked out there and not here.
      in.Price = in.Summ = in.Total = price;
      QVERIFY(SaleLines::AddLine(*db, session, 1, QStringLiteral("1"), in, discount) > 0);
    }
    const SaleLines::TTotals totals = SaleLines::Totals(*db, 1);
    // QCOMPARE compares doubles with a tiny relative tolerance. It forgives binary noise in 27.77
    // but not the half kopecks of 27.755.
    QCOMPARE(totals.Summ, total);
    SaleDocs::THeader h;
    h.Number = QStringLiteral("41");
    h.Date = QStringLiteral("05.03.2026");
    h.TypeName = type;
    h.DocType = typeIndex;
    // The document's total and its text both come from the sale's computed totals, not from the
    // expected values, so the printed figures follow the whole path from lines to document.
    SaleDocs::TFigures f;
    f.SaleNumber = QStringLiteral("1");
    f.Total = totals.Summ;
    f.TotalText = SaleStore::SummToGrid(totals.Summ);
    f.NdsText = QStringLiteral("0.00");
    f.Currency = QStringLiteral("руб.");
    const qint64 doc = SaleDocs::Create(*db, session, 1, client, h, {}, f, false).DocId;
    QVERIFY(doc > 0);
    form->Tag = int(doc);
    form->SaleId = 1;
    form->ClientId = client;

    // The PDF: every line prints its sum, the total is their sum, in words too.
    const QString pdf = out.filePath(QStringLiteral("lines-%1-%2.pdf").arg(typeIndex, QTest::currentDataTag()));
    form->ShowPreview = [&](TReportEngine& engine) { engine.ExportPdf(pdf); };
    form->PrintDocument();
    const QString text = pdfText(pdf);
    // Finds the first printed line with the product's name and cuts it into words. The padding of
    // the layout mode is collapsed first, otherwise the split would give empty words. If the name
    // isn't printed, the list is empty and the count below is 0.
    const auto lineOf = [&](const QString& name) {
      for (const QString& l : text.split(QLatin1Char('\n')))
        if (l.contains(name)) return l.simplified().split(QLatin1Char(' '));
      return QStringList();
    };
    // Quantity 1: the price and the sum of each line print the same amount,
    // never the binary neighbour's truncation.
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(lineOf(names[i]).count(printed[i]) >= 2, qPrintable(text));
      // The amounts that come out when half a kopeck is cut off. 1.005 and 2.675 are stored in
      // binary slightly below their decimal values, so plain rounding of the stored number to two
      // decimals gives 1.00 and 2.67.
      for (const QString& wrong : {QStringLiteral("24.07"), QStringLiteral("1.00"), QStringLiteral("2.67"),
                                   QStringLiteral("100.00")})
        QVERIFY2(!lineOf(names[i]).contains(wrong), qPrintable(text));
    }
    QVERIFY2(text.contains(totalText), qPrintable(text));
    // The amount in words may wrap over several printed lines, so runs of blanks and line breaks
    // become one blank before the search.
    const QString flat = QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    QVERIFY2(flat.contains(words), qPrintable(text));

    // The workbook: the lines' sums are numbers that add up to the total's cell.
    const QString xlsx = out.filePath(QStringLiteral("lines-%1-%2.xlsx").arg(typeIndex, QTest::currentDataTag()));
    form->ShowPreview = [&](TReportEngine& engine) { engine.ExportXlsx(xlsx); };
    form->PrintDocument();
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
    QList<int> rows;
    for (const QString& name : names)
      for (int r = 0; r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColumnCount(); ++c)
          if (sheet.Text(r, c).contains(name) && !rows.contains(r)) rows << r;
    // Each product must stand in exactly one row. The rows were collected in the order of the
    // names, so rows[i] belongs to names[i] and printed[i] below.
    QCOMPARE(rows.size(), 3);
    // The line's total is the rightmost number of its row.
    int totalColumn = -1;
    // Goes from left to right without stopping, so the last numeric column wins. The first
    // product's row decides the column for the other two.
    for (int c = 0; c < sheet.ColumnCount(); ++c)
      if (sheet.Value(rows[0], c).typeId() == QMetaType::Double) totalColumn = c;
    QVERIFY(totalColumn >= 0);
    // Added up in whole kopecks, so that the comparison is exact: 2408 + 101 + 268 = 2777.
    qint64 kopecks = 0;
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(sheet.Value(rows[i], totalColumn).typeId(), int(QMetaType::Double));
      QCOMPARE(sheet.Text(rows[i], totalColumn), printed[i]);
      kopecks += qRound64(sheet.Value(rows[i], totalColumn).toDouble() * 100);
    }
    QCOMPARE(kopecks, qRound64(total * 100));
    bool totalCell = false;
    // Searches only below the product rows, where a line's own sum can't be taken for the total.
    for (int r = rows.last() + 1; r < sheet.RowCount(); ++r)
      for (int c = 0; c < sheet.ColumnCount(); ++c)
        if ((sheet.Value(r, c).typeId() == QMetaType::Double && qRound64(sheet.Value(r, c).toDouble() * 100) == kopecks) ||
            sheet.Text(r, c) == QStringLiteral("Итого: ") + totalText)  // the invoice's total stands in its line
          totalCell = true;
    QVERIFY2(totalCell, qPrintable(totalText));
  }

  // Prints each shipped template and requires that the engine knows the names it uses. The results
  // are copied out of the hook and checked outside, where a failure ends the test; the page count
  // starts at 0, so a preview that never came fails too.
  void everyShippedTemplateKnowsItsFields() {
    ScriptedPrompter prompter;
    for (const auto& t : DatabaseFactory::ShippedTemplates()) {
      form->Tag = addDoc(QString::number(t.Index), 2);
      QStringList unknown;
      int pages = 0;
      form->ShowPreview = [&](TReportEngine& engine) {
        unknown = engine.UnknownNames();
        pages = engine.PageCount();
      };
      form->PrintDocument();
      QVERIFY2(unknown.isEmpty(), qPrintable(t.Name + QStringLiteral(": ") + unknown.join(QStringLiteral(", "))));
      QVERIFY(pages >= 1);
    }
    QVERIFY(prompter.shown.isEmpty());
  }

  // The workbook of every shipped template keeps the lines' figures as
  // numbers a spreadsheet adds up (the quantities, kept as text, with their
  // decimals; the VAT rate and the excise), and the codes as text.
  void shippedTemplatesGiveTypedWorkbooks() {
    ScriptedPrompter prompter;
    for (const auto& t : DatabaseFactory::ShippedTemplates()) {
      // Written out here instead of calling addDoc, because this test needs the codes, bank
      // details, VAT rate and excise that addDoc leaves empty. The total is 300 + 112.5.
      db->Exec(QStringLiteral(
                   "INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_DocType, f_UserName, f_UserINN, f_UserKPP, "
                   "f_UserBankBIK, f_UserBankAccount, f_UserBankKor, f_ClientName, f_ClientINN, f_TotalSumm, "
                   "f_TotalNDS) VALUES (1, '77', '05.03.2026', @0, 'ООО «Поставщик»', '7701234567', '770101001', "
                   "'044525225', '40702810900000000001', '30101810400000000225', 'ООО «Покупатель»', "
                   "'500100732259', '412.5', '0')"),
               {QString::number(t.Index)});
      const qint64 doc = db->LastInsertId();
      db->Exec(QStringLiteral(
                   "INSERT INTO DocProducts (f_Doc, f_Index, f_Name, f_Price, f_Size, f_Units, f_NDS, f_Excise, "
                   "f_TotalSumm, f_Summ) VALUES (@0, 1, 'Болт', '100', '3', 'шт', '20', '1.25', '300', '300'), "
                   "(@0, 2, 'Кабель', '45', '2.5', 'м', '20', '1.25', '112.5', '112.5')"),
               {doc});
      form->Tag = int(doc);
      const QString xlsx = out.filePath(QStringLiteral("typed-%1.xlsx").arg(t.Index));
      form->ShowPreview = [&](TReportEngine& engine) { engine.ExportXlsx(xlsx); };
      form->PrintDocument();
      const TXlsxSheet sheet = TXlsxReader::ReadSheet(xlsx);
      int quantityColumn = -1, quantityRow = -1;
      bool rate = false, excise = false;
      for (int r = 0; r < sheet.RowCount(); ++r)
        for (int c = 0; c < sheet.ColumnCount(); ++c) {
          const QString text = sheet.Text(r, c);
          const int type = sheet.Value(r, c).typeId();
          // Whole cells are compared, and 2.5 occurs in the data only as the second line's
          // quantity, so this cell fixes both the quantity column and the row of that line.
          if (text == QLatin1String("2.5")) {
            QVERIFY2(type == QMetaType::Double, qPrintable(t.Name));
            quantityColumn = c;
            quantityRow = r;
          }
          if (text == QLatin1String("20")) {
            QVERIFY2(type == QMetaType::Double, qPrintable(t.Name));
            rate = true;
          }
          if (text == QLatin1String("1.25")) {
            QVERIFY2(type == QMetaType::Double, qPrintable(t.Name));
            excise = true;
          }
          // Codes have to stay text: as a number 044525225 would lose its leading zero, and a
          // 20-digit account has more digits than a double can hold. The search is by part of the
          // cell, so a code printed along with its label is found as well.
          if (text.contains(QLatin1String("7701234567")) || text.contains(QLatin1String("044525225")) ||
              text.contains(QLatin1String("40702810900000000001")) || text.contains(QLatin1String("770101001")))
            QVERIFY2(type == QMetaType::QString, qPrintable(t.Name + QStringLiteral(": ") + text));
        }
      QVERIFY2(quantityColumn >= 0, qPrintable(t.Name));
      // The quantities of both lines add up: 3 + 2.5.
      QCOMPARE(sheet.Value(quantityRow - 1, quantityColumn).typeId(), int(QMetaType::Double));
      QCOMPARE(sheet.Value(quantityRow - 1, quantityColumn).toDouble() + sheet.Value(quantityRow, quantityColumn).toDouble(),
               5.5);
      // Only these two templates must show the rate, and only the first of them the excise as
      // well. In the others the figures may be absent, but where they do appear the checks above
      // still want numbers.
      if (t.Name == QStringLiteral("Счет-фактура")) QVERIFY(rate && excise);
      if (t.Name == QStringLiteral("Товарная накладная")) QVERIFY(rate);
    }
    QVERIFY(prompter.shown.isEmpty());
  }

  void extraParameters() {
    ScriptedPrompter prompter;
    // f_TypeTip tells the sale's parameters ('2') from the client's ('1'). The last name holds
    // quotes and an SQL statement: it has to come through as a plain field name, with neither the
    // query nor the template parser stumbling over it.
    db->Exec(QStringLiteral("INSERT INTO OtherTypes (f_Id, f_TypeName, f_TypeTip, f_ValueType) VALUES "
                            "(31, 'Цвет', '2', 'String'), (32, 'Срок', '2', 'String'), "
                            "(41, 'Отрасль \"Х\"; DROP TABLE Docs', '1', 'String')"));
    db->Exec(QStringLiteral("INSERT INTO CollectionValue (f_Id, f_Value) VALUES (900, 'Синий'), (901, 'Строительство')"));
    // f_Client holds the sale's id for a sale parameter and the client's id for a client
    // parameter. The value is the id of a row in CollectionValue, whose text gets printed.
    // Parameter 32 gets no row at all.
    db->Exec(QStringLiteral("INSERT INTO OtherList (f_Type, f_Client, f_Value) VALUES (31, 1, '900'), (41, @0, '901')"),
             {client});
    TDocTemplate t;
    // Quotes inside a field name are doubled, as in SQL identifiers.
    t.BodyHtml = QStringLiteral(
        "<p>Ц=[ПродажаДопПараметры.\"Цвет\"];С=[ПродажаДопПараметры.\"Срок\"];"
        "О=[КлиентДопПараметры.\"Отрасль \"\"Х\"\"; DROP TABLE Docs\"]</p>");
    db->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormFile) VALUES (7, 'П', @0)"),
             {t.Serialize()});
    form->Tag = addDoc(QStringLiteral("7"), 0);
    form->SaleId = 1;
    form->ClientId = client;
    QString text;
    form->ShowPreview = [&](TReportEngine& engine) { text = engine.PlainText(); };
    form->PrintDocument();
    // The parameter without a value prints as nothing between "С=" and the semicolon, and still
    // counts as a known field.
    QVERIFY2(text.startsWith(QStringLiteral("Ц=Синий;С=;О=Строительство")), qPrintable(text));
    // With no parameter type of a kind the data set still opens: only f_id.
    db->Exec(QStringLiteral("DELETE FROM OtherTypes"));
    form->BuildSaleParamsQuery(0);
    QCOMPARE(form->QuerySaleParam.FieldCount(), 1);
  }

  void missingTemplateAndDocument() {
    ScriptedPrompter prompter;
    form->Tag = 999;  // no such document: nothing shown, nothing said
    form->PrintDocument();
    QCOMPARE(previews, 0);
    QVERIFY(prompter.shown.isEmpty());
    db->Exec(QStringLiteral("INSERT INTO DocForms (DocFormIndex, DocFormName, DocFormFile) VALUES (8, 'Пустой', X'')"));
    // Type 8 has a row with an empty template, type 12345 has no row. Both must give the same
    // message.
    for (const QString& type : {QStringLiteral("8"), QStringLiteral("12345")}) {
      prompter.Clear();
      form->Tag = addDoc(type, 1);
      form->PrintDocument();
      QVERIFY(prompter.Saw(QStringLiteral("Шаблон документа не найден")));
    }
    // A document whose template is missing still reaches the preview, one time for each type, and
    // the engine then holds a single page. A missing document, by contrast, added nothing to the
    // counter above.
    QCOMPARE(previews, 2);
    QCOMPARE(form->Engine().PageCount(), 1);
    prompter.Clear();
    form->DesignDocTemplate(8);
    QVERIFY(prompter.Saw(QStringLiteral("Шаблон документа не найден")));
  }

  void unwritableWorkingFile() {
    ScriptedPrompter prompter;
    // With the directory gone the working copy of the template can't be written, so printing stops
    // with a message before the preview.
    QDir(tree->Root() + QStringLiteral("/Reports")).removeRecursively();
    form->Tag = addDoc(QStringLiteral("1001"), 1);
    form->PrintDocument();
    QCOMPARE(previews, 0);
    QVERIFY(prompter.Saw(QStringLiteral("Не удалось записать файл ")));
    const QByteArray before = stored(1002);
    form->DesignDocTemplate(1002);
    // The designer path uses a working file too. When that can't be written, the stored template
    // must stay byte for byte the same and not be replaced by an empty one.
    QCOMPARE(stored(1002), before);
  }

  void designerRoundTrip() {
    ScriptedPrompter prompter;
    const QByteArray before = stored(1003);
    form->ShowDesigner = [](const QString&, const QVector<TReportDataset>&) {};  // closed without saving
    form->DesignDocTemplate(1003);
    QCOMPARE(stored(1003), before);
    // The real designer: a field inserted and saved reaches the row.
    form->ShowDesigner = [](const QString& file, const QVector<TReportDataset>& sets) {
      // Built on the working file and driven from code, without being shown. The form takes the
      // file back into the database after this lambda returns, so Save has to happen in here.
      TDocDesigner designer(file, sets);
      QTreeWidgetItem* documentSet = designer.FieldTree->topLevelItem(1);
      QCOMPARE(documentSet->text(0), QStringLiteral("Документ"));
      QTreeWidgetItem* field = nullptr;
      // The name ends with a blank that belongs to it, and the comparison is exact.
      for (int i = 0; i < documentSet->childCount(); ++i)
        if (documentSet->child(i)->text(0) == QStringLiteral("Польз. руковод. должность ")) field = documentSet->child(i);
      QVERIFY(field);
      QCOMPARE(designer.FieldTree->topLevelItem(0)->text(0), QStringLiteral("Продукты"));
      // The products' id column must not be offered as a field.
      for (int i = 0; i < designer.FieldTree->topLevelItem(0)->childCount(); ++i)
        QVERIFY(designer.FieldTree->topLevelItem(0)->child(i)->text(0) != QStringLiteral("Идентификатор"));
      // Part 1 is the body of the document. The cursor goes to the end so that the field is added
      // after the existing text, which the last check of this test expects to survive.
      designer.Parts[1]->Editor->moveCursor(QTextCursor::End);
      // Takes the place of the user's double click on the field.
      emit designer.FieldTree->itemDoubleClicked(field, 0);
      QVERIFY(designer.Save());
    };
    form->DesignDocTemplate(1003);
    TDocTemplate t;
    QVERIFY(TDocTemplate::Parse(stored(1003), t));
    // The editor's HTML may write the quotes as entities or as plain characters; both are
    // accepted.
    QVERIFY(t.BodyHtml.contains(QStringLiteral("[Документ.&quot;Польз. руковод. должность &quot;]")) ||
            t.BodyHtml.contains(QStringLiteral("[Документ.\"Польз. руковод. должность \"]")));
    QVERIFY(t.BodyHtml.contains(QStringLiteral("Договор")));
  }

  // What was typed in the designer is not lost without a word, whichever way
  // it is closed: No leaves the file as it was, Cancel keeps the designer
  // open, Yes saves; unchanged, it closes at once.
  void designerAsksBeforeLosingChanges_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Esc") << QStringLiteral("esc");
    QTest::newRow("title bar") << QStringLiteral("close");
    QTest::newRow("Закрыть") << QStringLiteral("menu");
  }
  void designerAsksBeforeLosingChanges() {
    QFETCH(QString, way);
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.fr3"));
    // The file doesn't exist yet, so finding it later proves that something was saved.
    TDocDesigner designer(file, {});
    QAction* closeAction = nullptr;
    for (QAction* a : designer.findChildren<QAction*>())
      if (a->text() == QStringLiteral("Закрыть")) closeAction = a;
    QVERIFY(closeAction);
    const auto leave = [&] {
      if (way == QLatin1String("esc")) QTest::keyClick(&designer, Qt::Key_Escape);
      else if (way == QLatin1String("close")) designer.close();
      else closeAction->trigger();
    };
    designer.show();
    leave();  // nothing changed: no question
    QVERIFY(!designer.isVisible());
    QVERIFY(prompter.shown.isEmpty());

    designer.show();
    designer.Parts[1]->Editor->textCursor().insertText(QStringLiteral("Счет на оплату"));
    // Answers are queued before the question comes up, because the prompter replies from the queue
    // while the designer is closing.
    prompter.Answer(0);  // Cancel
    leave();
    QVERIFY(designer.isVisible());
    QCOMPARE(prompter.shown.value(0).text, QStringLiteral("Сохранить изменения?"));
    prompter.Answer(-1);  // No: closed, nothing written
    leave();
    QVERIFY(!designer.isVisible());
    QVERIFY(!QFile::exists(file));

    // "No" only hid the window. The typed text is still in the editor and still unsaved, so
    // showing it again and leaving brings the question up a third time, with no new typing.
    designer.show();
    prompter.Answer(1);  // Yes: saved, then closed
    leave();
    QVERIFY(!designer.isVisible());
    QCOMPARE(prompter.shown.size(), 3);
    TDocTemplate t;
    QFile saved(file);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(TDocTemplate::Parse(saved.readAll(), t));
    QVERIFY(t.BodyHtml.contains(QStringLiteral("Счет на оплату")));
  }

  void managerActions() {
    ScriptedPrompter prompter;
    // "New" starts from this blank template, so it has to be in the Reports directory first.
    QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/reports/template.fr3"), tree->Root() + QStringLiteral("/Reports/template.fr3"));
    // Exactly enough for this test: 1003 is refused because a shipped template holds it, 4242 goes
    // to the new template and 5151 to the copy. One draw more would find the list empty.
    QVector<qint64> draws{1003, 4242, 5151};  // the first is held by a row: drawn again
    Seams::SetRandom([&](qint64 lo, qint64 hi) {
      // QCOMPARE leaves its function with a bare return on failure, which a lambda that returns a
      // number doesn't allow. The inner lambda returns nothing, so the macro compiles there.
      [&] { QCOMPARE(lo, -2000000000LL); QCOMPARE(hi, 1999999999LL); }();
      return draws.takeFirst();
    });
    TDocSH manager(db.get(), Tests::Session(), tree->Bin(), form.get());
    manager.show();
    // The tool bar decides which buttons fit when it is laid out on screen, so the window has to
    // be exposed before their visibility means anything.
    QVERIFY(QTest::qWaitForWindowExposed(&manager));
    // The whole tool bar shows, none of it behind the bar's overflow button.
    for (QToolButton* b : {manager.RzToolButton8, manager.RzToolButton15, manager.RzToolButton18,
                           manager.RzToolButton19, manager.RzToolButton16, manager.RzToolButton17})
      QVERIFY2(b->isVisible(), qPrintable(b->text()));
    QCOMPARE(manager.Grid->rowCount(), 5);
    QCOMPARE(manager.Grid->horizontalHeaderItem(1)->text(), QStringLiteral("Системный"));
    QCOMPARE(manager.Grid->item(0, 1)->checkState(), Qt::Checked);
    // New from the blank template.
    prompter.Answer(QStringLiteral("Мой счет"));
    manager.RzToolButton8->click();
    QCOMPARE(prompter.shown.last().text, QStringLiteral("Новый шаблон документа / Укажите название шаблона"));
    QCOMPARE(db->Scalar(QStringLiteral("SELECT DocFormName FROM DocForms WHERE DocFormIndex = 4242")).toString(),
             QStringLiteral("Мой счет"));
    QFile blank(tree->Root() + QStringLiteral("/Reports/template.fr3"));
    QVERIFY(blank.open(QIODevice::ReadOnly));
    QCOMPARE(stored(4242), blank.readAll());
    TDocTemplate parsed;
    QVERIFY(TDocTemplate::Parse(stored(4242), parsed));
    // System template: design, rename and delete refused; copy allowed.
    manager.Grid->setCurrentCell(0, 0);
    prompter.Clear();
    manager.RzToolButton15->click();
    manager.RzToolButton18->click();
    manager.RzToolButton16->click();
    // The lists must match exactly: each action gives its refusal and asks nothing further,
    // neither a new name nor a confirmation.
    QCOMPARE(prompter.Texts(), (QStringList{QStringLiteral("Данный шаблон является системным и его нельзя изменить!"),
                                            QStringLiteral("Данный шаблон является системным и его нельзя изменить!"),
                                            QStringLiteral("Данный шаблон является системным и его нельзя удалить!")}));
    prompter.Answer(QString());  // an empty name is accepted
    manager.RzToolButton19->click();
    QCOMPARE(stored(5151), stored(1001));
    // The copy of a system template is an ordinary one, otherwise the rename and the delete below
    // would be refused.
    QCOMPARE(db->Scalar(QStringLiteral("SELECT DocFormSys FROM DocForms WHERE DocFormIndex = 5151")).toInt(), 0);
    QVERIFY(QFile::exists(tree->Root() + QStringLiteral("/Reports/templatecopy.fr3")));
    // Rename the copy, then delete it after a No and a Yes.
    prompter.Answer(QStringLiteral("Копия"));
    // No row is selected here, so this relies on the copy being the current row after it was made.
    manager.RzToolButton18->click();
    QCOMPARE(db->Scalar(QStringLiteral("SELECT DocFormName FROM DocForms WHERE DocFormIndex = 5151")).toString(),
             QStringLiteral("Копия"));
    prompter.Clear();
    prompter.Answer(false);
    manager.RzToolButton16->click();
    QVERIFY(prompter.Saw(QStringLiteral("Удалить выбранный шаблон?")));
    QVERIFY(!stored(5151).isEmpty());
    prompter.Answer(true);
    manager.RzToolButton16->click();
    // The lookup gives an invalid value when no row matches, which tells a deleted row from one
    // with an empty template.
    QVERIFY(!db->Scalar(QStringLiteral("SELECT 1 FROM DocForms WHERE DocFormIndex = 5151")).isValid());
    // The five shipped templates and "Мой счет".
    QCOMPARE(manager.Grid->rowCount(), 6);
  }

  void managerRights_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("right");
    QTest::addColumn<bool>("works");
    QTest::newRow("user with the right") << kRoleUser << true << true;
    QTest::newRow("user without it") << kRoleUser << false << false;
    // The role outweighs the right: a guest can't create a template even with the right granted.
    QTest::newRow("guest") << kRoleGuest << true << false;
  }
  void managerRights() {
    QFETCH(QString, role);
    QFETCH(bool, right);
    QFETCH(bool, works);
    ScriptedPrompter prompter;
    // The manager's own user; the program's current one stays the administrator.
    TSession session = SessionAs(2, role);
    session.MayDeleteTemplates = right;
    // A fixed index, so the last check knows which row to look for.
    Seams::SetRandom([](qint64, qint64) { return qint64(77); });
    QFile::copy(QStringLiteral(ORVANTA_SOURCE_DIR "/reports/template.fr3"), tree->Root() + QStringLiteral("/Reports/template.fr3"));
    TDocSH manager(db.get(), session, tree->Bin(), form.get());
    manager.show();
    // The button's state is checked for the user role only. For the guest just the outcome of the
    // operation counts.
    if (role == kRoleUser) QCOMPARE(manager.RzToolButton8->isEnabled(), works);
    prompter.Answer(QStringLiteral("Х"));
    // Called directly because click() does nothing on a disabled button, and the refusal inside
    // the operation would then go untested.
    manager.RzToolButton8Click();  // the operation checks the right itself
    QCOMPARE(db->Scalar(QStringLiteral("SELECT count(*) FROM DocForms WHERE DocFormIndex = 77")).toInt(), works ? 1 : 0);
  }
};

ORVANTA_TEST_MAIN(TestDocPrinting);

}  // namespace tst_docprinting
#include "tst_docprinting.moc"
