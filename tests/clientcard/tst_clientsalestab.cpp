// The card's "Продажи и документы" tab and the card's workbook on the
// offscreen platform against a real database, with the scripted prompter.
#include <unzip.h>

#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "ClientCardExcel.h"
#include "ClientCardTabs.h"
#include "ClientRegistry.h"
#include "CrmRows.h"
#include "FileOpener.h"
#include "SaleDeletion.h"
#include "ScriptedPrompter.h"
#include "Seams.h"
#include "TClientRelationsTab.h"
#include "TClientSalesTab.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TXlsxReader.h"
#include "Tdata.h"
#include "TclientEditorForm.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "TestRegistry.h"

namespace tst_clientsalestab {

namespace CT = ClientCardTabs;

namespace {

// One entry of a workbook (a zip file) as text.
QString zipEntry(const QString& path, const char* entry) {
  // The path is encoded to the byte form the zip library takes. A file that cannot be opened and
  // an entry that is not there both give an empty string, so a caller sees a failed comparison and
  // no separate error.
  unzFile zip = unzOpen64(QFile::encodeName(path).constData());
  if (!zip) return {};
  QByteArray bytes;
  // The entry is closed only inside this branch because only a successful open needs a matching
  // close; the archive itself is closed on either path.
  if (unzLocateFile(zip, entry, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
    char buffer[8192];
    // The read returns the number of bytes copied, 0 at the end of the entry and a negative value
    // on an error. Both of the latter end the loop, so an error leaves the text read up to that
    // point.
    int n;
    while ((n = unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    unzCloseCurrentFile(zip);
  }
  unzClose(zip);
  return QString::fromUtf8(bytes);
}

// The style index of a cell ("A1") in the first sheet, -1 without one.
int cellStyle(const QString& sheetXml, const QString& ref) {
  // The closing quote after the reference keeps "A1" from matching "A16", and excluding ">" keeps
  // the search for the style attribute inside the tag of that one cell.
  const QRegularExpression re(QStringLiteral("<c r=\"%1\"[^>]*? s=\"(\\d+)\"").arg(ref));
  const auto m = re.match(sheetXml);
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The font of a cell style: "name size bold".
QString styleFont(const QString& stylesXml, int style) {
  // Cuts one list out of the styles, from its opening tag up to its closing tag. Cell styles are
  // positions within cellXfs, so counting must not run over the similar entries of other lists,
  // and "fonts" does not match a single "font" element.
  const auto list = [&](const QString& tag) {
    const int begin = stylesXml.indexOf(QLatin1Char('<') + tag);
    const int end = stylesXml.indexOf(QStringLiteral("</") + tag, begin);
    return stylesXml.mid(begin, end - begin);
  };
  // Positions are counted by matches, so the result is right only while each xf entry of the list
  // carries a fontId.
  const QRegularExpression xf(QStringLiteral("<xf [^>]*fontId=\"(\\d+)\""));
  auto it = xf.globalMatch(list(QStringLiteral("cellXfs")));
  // Stays -1 for a style that is not in the list, including the -1 that cellStyle returns. No font
  // has that position, so the result is then an empty string.
  int font = -1;
  for (int i = 0; it.hasNext(); ++i) {
    const auto m = it.next();
    if (i == style) font = m.captured(1).toInt();
  }
  // A font element may span several lines, hence the option. The lazy group stops at the first
  // closing tag, so each match is one font and the loop counter is its index.
  const QRegularExpression fontRe(QStringLiteral("<font>(.*?)</font>"), QRegularExpression::DotMatchesEverythingOption);
  auto fonts = fontRe.globalMatch(list(QStringLiteral("fonts")));
  for (int i = 0; fonts.hasNext(); ++i) {
    const QString f = fonts.next().captured(1);
    if (i != font) continue;
    const QString name = QRegularExpression(QStringLiteral("<name val=\"([^\"]+)\"")).match(f).captured(1);
    const QString size = QRegularExpression(QStringLiteral("<sz val=\"([^\"]+)\"")).match(f).captured(1);
    // Gives, for example, "Times New Roman 12 bold". Only the exact element <b/> counts as bold,
    // and a missing name or size leaves its part empty.
    return name + QLatin1Char(' ') + size + (f.contains(QStringLiteral("<b/>")) ? QStringLiteral(" bold") : QString());
  }
  return {};
}

}  // namespace

// Each test runs on a fresh tree and database with a fixed clock. A test queues the answers to the
// coming questions, drives the tab through its buttons or handlers, and then compares the rows,
// the captions and what was recorded in m_editorRuns, m_opened and the prompter.
class TestClientSalesTab : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> m_tree;
  // The cards and both editors get this connection as a raw pointer, so it must outlive them.
  std::unique_ptr<TConnection> m_db;
  std::unique_ptr<ScriptedPrompter> m_prompter;
  std::unique_ptr<TfmSaleEditor> m_saleEditor;
  std::unique_ptr<TfmStageEditor> m_stageEditor;
  // Local paths handed to the file opener, in order; nothing is really opened.
  QStringList m_opened;
  // Ids of the rows init adds for the ordinary user and the guest. The administrator is user 1.
  int m_user = 0, m_guest = 0;
  TConnection& db() { return *m_db; }

  // What the sale editor was given, one line per showing.
  QStringList m_editorRuns;

  int count(const QString& sql, const QVariantList& p = {}) { return db().Scalar(sql, p).toInt(); }
  // The debt is derived as the sum less the paid part, and the grid text has two decimals: 200.5
  // with 50 paid stores "200.50" and a debt of 150.5. A null date is allowed. The author is user
  // 1, which the card export test relies on when it expects "admin".
  qint64 addSale(qint64 client, int number, const QVariant& date, double summ, double paid = 0) {
    db().Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_Summ, f_SummToGrid, f_dept, f_payment, "
                             "f_StatusText, f_user) VALUES (@0, @1, @2, @3, @4, @5, @6, 'Открыта', 1)"),
              {client, number, date, summ, QString::number(summ, 'f', 2), summ - paid, paid});
    // Has to be read before another insert on this connection, as it reports the latest one.
    return db().LastInsertId();
  }
  // The date is stored as the text given, in the day.month.year form that the delete question
  // later shows.
  qint64 addDoc(qint64 sale, const QString& number, const QString& date) {
    db().Exec(QStringLiteral("INSERT INTO Docs (f_Sale, f_DocNumber, f_DocDate, f_TypeName, f_ClientName, f_Status) "
                             "VALUES (@0, @1, @2, 'Счет', 'Ромашка', '0')"),
              {sale, number, date});
    return db().LastInsertId();
  }
  // Opens a card on its sales page with the editors replaced. The caller must hold the returned
  // card for as long as it uses the tab found through it.
  std::unique_ptr<TclientEditorForm> openTab(qint64 client) {
    auto card = std::make_unique<TclientEditorForm>(m_db.get(), Tests::Session());
    // Both callbacks hand out the fixture's own editors. The cards are local to the tests, so they
    // are gone before cleanup destroys those editors.
    card->Host().SaleEditor = [this] { return m_saleEditor.get(); };
    card->Host().StageEditor = [this] { return m_stageEditor.get(); };
    card->show();
    card->OpenClient(int(client));
    card->pageControl->setCurrentIndex(CT::kSales);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    // Takes the place of running the dialog, which would wait for a user. Each line is sale id,
    // client, relation and title; a new sale has id 0, as in "0/501/0/...". Returning 0 stands for
    // a dialog closed without accepting.
    tab->ExecSaleEditor = [this](TfmSaleEditor& e) {
      m_editorRuns << QStringLiteral("%1/%2/%3/%4").arg(e.Tag).arg(e.ClientId).arg(e.RelationId).arg(e.windowTitle());
      return 0;
    };
    // Lets the events queued by showing and loading run before a test looks at the tab.
    QCoreApplication::processEvents();
    return card;
  }
  // Tests call this before openTab, so that the card is built and loaded under the new role. A
  // role other than administrator or guest gets the ordinary user's id.
  void logIn(const QString& role) {
    LogInAs(role == kRoleAdmin ? 1 : role == kRoleGuest ? m_guest : m_user, role);
  }

private slots:
  // The order matters: the connection comes from the tree, the users need the connection, and the
  // editors take both the connection and the session.
  void init() {
    m_tree = std::make_unique<TestTree>();
    m_db = m_tree->Connect();
    TclientEditorForm::DefaultProgramDir = m_tree->Bin();
    m_prompter = std::make_unique<ScriptedPrompter>();
    m_user = CrmRows::AddUser(db(), QStringLiteral("Иванов"), kRoleUser);
    m_guest = CrmRows::AddUser(db(), QStringLiteral("Гость"), kRoleGuest);
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"));
    // A fixed time makes date stamps predictable; stages() expects the client's update date to
    // start with 2024-06-03.
    Seams::SetNow([] { return QDateTime(QDate(2024, 6, 3), QTime(9, 0)); });
    m_saleEditor = std::make_unique<TfmSaleEditor>(m_db.get(), Tests::Session());
    m_stageEditor = std::make_unique<TfmStageEditor>(m_db.get(), Tests::Session());
    // One object serves all the tests, so the records of the previous test would otherwise still
    // be here.
    m_editorRuns.clear();
    m_opened.clear();
    FileOpener::SetOpener([this](const QUrl& url) {
      m_opened << url.toLocalFile();
      return true;
    });
    // The full and short names differ on purpose: the editor titles expected below carry the full
    // name for a new sale and the short one for an existing sale.
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_INN) VALUES (501, 'ООО Ромашка', 'Ромашка', '7701')"));
  }
  // Runs after a failed test too. The editors go before the connection they point to, and the
  // connection before the tree that holds the database.
  void cleanup() {
    // An empty function drops the lambda that captured this object; the clock is handled the same
    // way below.
    FileOpener::SetOpener({});
    m_saleEditor.reset();
    m_stageEditor.reset();
    Seams::SetNow({});
    TclientEditorForm::DefaultProgramDir.clear();
    Tests::Session().Clear();
    m_prompter.reset();
    m_db.reset();
    m_tree.reset();
  }

  // The lists, the parameter column and the sum captions; the create
  // button's caption follows the inner page.
  void showsTheListsAndSums() {
    db().Exec(QStringLiteral("INSERT INTO OtherTypes (f_TypeName, f_TypeTip, f_ValueType) VALUES ('Регион', '2', 'String')"));
    const qint64 type = db().LastInsertId();
    // Fully paid, so its debt is 0. Together with the next two sales the debts are 0 + 150.5 +
    // 399.5 = 550 and the payments 100 + 50 + 0 = 150.
    const qint64 a = addSale(501, 1, QStringLiteral("2024-01-10"), 100, 100);
    addSale(501, 2, QStringLiteral("2024-03-01"), 200.5, 50);
    addSale(501, 3, QVariant(), 399.5);
    addDoc(a, QStringLiteral("7"), QStringLiteral("05.02.2024"));
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    QCOMPARE(tab->DocGrid->RowCount(), 2);
    // The first row is sale 2, which has the later date, so the list runs from newest to oldest.
    QCOMPARE(tab->SaleQuery1->ValueAt(0, tab->SaleQuery1->FieldIndex(QStringLiteral("f_Number"))).toInt(), 2);
    const auto caption = [&](const QString& field) {
      return tab->DocGrid->Model()->Caption(tab->DocGrid->Model()->FieldColumn(field));
    };
    // The caption totals all three sales, the one without a date included, although the grid is
    // expected to hold two rows: 100 + 200.5 + 399.5 = 700.
    QCOMPARE(caption(QStringLiteral("f_SummShown")), QStringLiteral("Сумма продажи: 700.00"));
    QCOMPARE(caption(QStringLiteral("f_dept")), QStringLiteral("Долг: 550.00"));
    QCOMPARE(caption(QStringLiteral("f_payment")), QStringLiteral("Сумма Оплаты: 150.00"));
    // A parameter's column is named "Value" plus the id of its OtherTypes row and takes its
    // caption from the type name.
    QCOMPARE(caption(QStringLiteral("Value%1").arg(type)), QStringLiteral("Регион"));
    QVERIFY(tab->DocGrid->IsColumnVisible(QStringLiteral("Value%1").arg(type)));
    QVERIFY(!tab->DocGrid->IsColumnVisible(QStringLiteral("f_SummText")));
    QCOMPARE(tab->DocsGrid->RowCount(), 1);
    QCOMPARE(tab->DocCreate->text(), QStringLiteral("Новая продажа"));
    tab->pageControlSalesDocs->setCurrentIndex(1);
    QCOMPARE(tab->DocCreate->text(), QStringLiteral("Новый документ"));
  }

  // A sale kept by an earlier version with fractions of a kopeck (lines of
  // 24.075, 1.005 and 2.675, its total 27.755) shows the total its lines
  // print, 27.77, in the list and in the sum caption.
  void earlierSaleShowsTheTotalItsLinesPrint() {
    // Each line is rounded before adding: 24.08 + 1.01 + 2.68 = 27.77. Rounding the stored total
    // 27.755 instead would give 27.76, so the test tells the two ways apart.
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-01-10"), 27.755);
    // The sums are bound as text with three decimals, so the halves stay exact; as binary numbers,
    // values such as 1.005 lie slightly off the half and could round the other way.
    for (const double sum : {24.075, 1.005, 2.675})
      db().Exec(QStringLiteral("INSERT INTO SaleProducts (f_Sale, f_Name, f_TotalSumm, f_TotalSummFloat) "
                               "VALUES (@0, 'Товар', @1, @1)"),
                {sale, QString::number(sum, 'f', 3)});
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    QCOMPARE(tab->DocGrid->RowCount(), 1);
    const int column = tab->DocGrid->Model()->FieldColumn(QStringLiteral("f_SummShown"));
    QCOMPARE(tab->DocGrid->Model()->Text(0, column), QStringLiteral("27.77"));
    QCOMPARE(tab->DocGrid->Model()->Caption(column), QStringLiteral("Сумма продажи: 27.77"));
  }

  // A client without sales: empty sums; edit, delete and double clicks do nothing.
  void clientWithoutSales() {
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    // With no rows the caption ends after the colon and its space; it does not show 0.00.
    QCOMPARE(tab->DocGrid->Model()->Caption(tab->DocGrid->Model()->FieldColumn(QStringLiteral("f_SummShown"))),
             QStringLiteral("Сумма продажи: "));
    // The buttons act on the inner page shown, so both pages have to be tried.
    for (int page : {0, 1}) {
      tab->pageControlSalesDocs->setCurrentIndex(page);
      tab->DocEdit->click();
      tab->DocDelete->click();
    }
    // The handlers are called directly, as there is no row to click on.
    tab->DocGridDBTableView1CellDblClick();
    tab->cxGridDBTableView6CellDblClick();
    QVERIFY(m_editorRuns.isEmpty());
    QVERIFY(m_prompter->shown.isEmpty());
  }

  // A double click opens the sale for a user who may edit the client, and
  // does nothing for one who may only see it.
  void doubleClickOpensTheSale_data() {
    QTest::addColumn<int>("allowEdit");  // -1: nobody listed
    QTest::addColumn<bool>("opens");
    QTest::newRow("nobody listed") << -1 << true;
    QTest::newRow("edit") << 1 << true;
    QTest::newRow("view only") << 0 << false;
  }
  void doubleClickOpensTheSale() {
    QFETCH(int, allowEdit);
    QFETCH(bool, opens);
    // -1 leaves ClientUsers without a row for the client, which is expected to leave it open to an
    // ordinary user.
    if (allowEdit >= 0)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (501, @0, @1)"),
                {m_user, allowEdit});
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    // A recognisable relation id, to prove that the sale's own relation reaches the editor.
    db().Exec(QStringLiteral("UPDATE Sales SET f_rel = 33 WHERE f_Id = @0"), {sale});
    logIn(kRoleUser);
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    QCOMPARE(tab->DocGrid->RowCount(), 1);
    // The signal is emitted by hand, which needs no mouse position on the offscreen platform.
    emit tab->DocGrid->RowActivated(0);
    QCOMPARE(m_editorRuns, opens ? QStringList{QStringLiteral("%1/501/33/Редактирование продажи для Ромашка").arg(sale)}
                                 : QStringList());
  }

  // A new sale: the client must be saved and editable; client 0 never
  // reaches the editor.
  void newSaleRefusals_data() {
    QTest::addColumn<qint64>("client");
    QTest::addColumn<int>("allowEdit");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("new client") << qint64(0) << -1 << QStringLiteral("Сначала необходимо сохранить сведения о клиенте") << true;
    QTest::newRow("view only") << qint64(501) << 0 << kNoRightsText << false;
    // 2 is not a stored value: the test turns it into a row with f_allowEdit off and f_noDel on.
    QTest::newRow("no-delete lock only") << qint64(501) << 2 << kNoRightsText << false;
    QTest::newRow("editable") << qint64(501) << 1 << QString() << true;
  }
  void newSaleRefusals() {
    QFETCH(qint64, client);
    QFETCH(int, allowEdit);
    QFETCH(QString, warning);
    QFETCH(bool, enabled);
    if (allowEdit >= 0)
      db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit, f_noDel) VALUES (501, @0, @1, @2)"),
                {m_user, allowEdit == 1, allowEdit == 2});
    // For the unsaved client the administrator is used, so that the refusal can only come from the
    // missing client and not from rights.
    logIn(client == 0 ? kRoleAdmin : kRoleUser);
    auto card = openTab(client);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    QCoreApplication::processEvents();
    // The "view only" row is left out here; viewOnlyUserChangesNoSale checks the button for that
    // case.
    if (allowEdit != 0) QCOMPARE(tab->DocCreate->isEnabled(), enabled);
    // Calls the handler and not click(), because a disabled button ignores clicks and the
    // handler's own check would go untested.
    tab->DocCreate1Click();
    if (warning.isEmpty()) {
      QCOMPARE(m_editorRuns, QStringList{QStringLiteral("0/501/0/Редактирование продажи для ООО Ромашка")});
    } else {
      QVERIFY(m_editorRuns.isEmpty());
      // value(0) gives an empty entry when nothing was shown, so a missing warning fails the
      // comparison and does not read past the end of the list.
      QCOMPARE(m_prompter->shown.value(0).text, warning);
    }
  }

  // "Новый документ" with no document asks for a new sale first; with a
  // document it opens the document's sale.
  void newDocument() {
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    tab->pageControlSalesDocs->setCurrentIndex(1);
    // Answers are queued before the click, since the question is asked and answered while the
    // click is being handled.
    m_prompter->Answer(false);
    tab->DocCreate->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Не обнаружена связанная продажа. Для создания документа необходимо создать "
                                           "продажу! Создать новую продажу?")));
    QVERIFY(m_editorRuns.isEmpty());
    m_prompter->Answer(true);
    tab->DocCreate->click();
    QCOMPARE(m_editorRuns, QStringList{QStringLiteral("0/501/0/Редактирование продажи для ООО Ромашка")});

    const qint64 sale = addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    addDoc(sale, QStringLiteral("1"), QStringLiteral("01.02.2024"));
    // The sale and the document were written straight to the database, so the tab does not know
    // them until it reloads.
    tab->LoadSales();
    m_editorRuns.clear();
    m_prompter->Clear();
    tab->DocCreate->click();
    // The same button now passes the id of the document's sale where it passed 0 before.
    QCOMPARE(m_editorRuns, QStringList{QStringLiteral("%1/501/0/Редактирование продажи для Ромашка").arg(sale)});
    QVERIFY(m_prompter->shown.isEmpty());
  }

  // Deleting a sale and a document from the tab; the lists follow.
  void deletesFromTheTab() {
    const qint64 keep = addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    const qint64 gone = addSale(501, 2, QStringLiteral("2024-02-10"), 50);
    const qint64 doc = addDoc(keep, QStringLiteral("3"), QStringLiteral("01.02.2024"));
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    // Makes the sale current, as the delete button works on the current row.
    QVERIFY(tab->DocGrid->LocateKey(gone));
    m_prompter->Answer(true);
    tab->DocDelete->click();
    QCOMPARE(m_prompter->shown.value(0).text, QStringLiteral("Удаляемая продажа №2 связана с клиентом Ромашка. Продолжить?"));
    QCOMPARE(tab->DocGrid->RowCount(), 1);
    // The caption was recalculated along with the list: 150.00 less the deleted 50 leaves 100.00.
    QCOMPARE(tab->DocGrid->Model()->Caption(tab->DocGrid->Model()->FieldColumn(QStringLiteral("f_SummShown"))),
             QStringLiteral("Сумма продажи: 100.00"));
    // From here the same delete button removes documents.
    tab->pageControlSalesDocs->setCurrentIndex(1);
    m_prompter->Answer(true);
    tab->DocDelete->click();
    // The prompter was not cleared, so the question about the document is the second entry.
    QCOMPARE(m_prompter->shown.value(1).text, QStringLiteral("Удалить документ (Счет) №3 от 01.02.2024"));
    QCOMPARE(tab->DocsGrid->RowCount(), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Docs WHERE f_Id = @0"), {doc}), 0);
    // The register's door: the same routine on the program's database.
    Tdata module(m_tree->Bin());
    // A second connection to the same database file while the first one is still open.
    module.adoConnection.SetPath(m_tree->DatabasePath());
    module.adoConnection.Open();
    m_prompter->Answer(true);
    QVERIFY(SaleDeletion::AskAndDelete(module.adoConnection, Tests::Session(), keep));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sales")), 0);
    // One journal row for each of the two deleted sales, one deleted from the tab and one through
    // the direct call. The deleted document adds none of this type.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM HistoryJournal WHERE f_type = 'Продажа'")), 2);
  }

  // Stages of the current sale: new and change through the stage dialog, the
  // client stamped after a save; a guest is refused.
  void stages() {
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    db().Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number, f_Note) VALUES (@0, 1, 'Предложение')"), {sale});
    // Belongs to a sale that is not on the card and must not appear, so one row is expected below.
    db().Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number, f_Note) VALUES (999, 1, 'Чужой')"));
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    QCOMPARE(tab->stageGrid->RowCount(), 1);
    QStringList runs;
    // Plays the stage dialog: for a new stage it inserts the row itself and reports it as saved,
    // while an existing stage is closed unsaved. The insert has to happen here for the reloaded
    // grid to reach 2 rows.
    tab->ExecStageEditor = [&](TfmStageEditor& e) {
      runs << QStringLiteral("%1/%2").arg(e.SaleId).arg(e.StageId);
      if (e.StageId == 0)
        db().Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number, f_Note) VALUES (@0, 2, 'Договор')"), {e.SaleId});
      e.Saved = e.StageId == 0;
      return 0;
    };
    tab->stageInsert->click();
    QCOMPARE(tab->stageGrid->RowCount(), 2);
    // The stamp comes from the fixed clock, which shows that the tab itself updated the client
    // after the save.
    QVERIFY(db().Scalar(QStringLiteral("SELECT f_UpdateDate FROM Clients WHERE f_InternalId = 501")).toString().startsWith(
        QStringLiteral("2024-06-03")));
    const qint64 first = db().Scalar(QStringLiteral("SELECT f_Id FROM Stages WHERE f_Sale = @0 AND f_Number = 1"), {sale}).toLongLong();
    QVERIFY(tab->stageGrid->LocateKey(first));
    tab->stageEdit->click();
    // The extra parentheses keep the commas of the list from being taken as separate macro
    // arguments.
    QCOMPARE(runs, (QStringList{QStringLiteral("%1/0").arg(sale), QStringLiteral("%1/%2").arg(sale).arg(first)}));

    // Rights are tested on a new card; the administrator's card stays open beside it.
    logIn(kRoleGuest);
    auto guestCard = openTab(501);
    TClientSalesTab* guestTab = TClientSalesTab::Of(guestCard.get());
    QVERIFY(!guestTab->stageInsert->isEnabled());
    QVERIFY(!guestTab->stageEdit->isEnabled());
    // Without the recorder an unwanted run of the editor would leave no trace in runs.
    guestTab->ExecStageEditor = tab->ExecStageEditor;
    runs.clear();
    guestTab->stageInsertClick();
    QVERIFY(runs.isEmpty());
    QVERIFY(m_prompter->Saw(kNoRightsText));
  }

  // A user who may only see the client: the tab's change commands are
  // disabled, and reached anyway they say why and change nothing.
  void viewOnlyUserChangesNoSale() {
    const qint64 sale = addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    db().Exec(QStringLiteral("INSERT INTO Stages (f_Sale, f_Number, f_Note) VALUES (@0, 1, 'Предложение')"), {sale});
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (501, @0, 0)"), {m_user});
    logIn(kRoleUser);
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    QCoreApplication::processEvents();
    QCOMPARE(tab->DocGrid->RowCount(), 1);
    // The sale edit button is not among those expected to be disabled.
    for (QToolButton* b : {tab->DocCreate, tab->DocDelete, tab->stageInsert, tab->stageEdit})
      QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
    QStringList runs;
    // Reports a save on purpose, so that a handler that wrongly ran the editor would have a change
    // to act on.
    tab->ExecStageEditor = [&](TfmStageEditor& e) {
      runs << QString::number(e.StageId);
      e.Saved = true;
      return 0;
    };
    // Reached directly, past the disabled buttons; each call must add its own refusal, hence
    // entries 0 and 1 below.
    tab->stageInsertClick();
    tab->stageEditClick();
    QVERIFY(runs.isEmpty());
    QCOMPARE(m_prompter->shown.value(0).text, kNoRightsText);
    QCOMPARE(m_prompter->shown.value(1).text, kNoRightsText);
    m_prompter->Clear();
    tab->DocDeleteClick();
    QCOMPARE(m_prompter->shown.value(0).text, kNoRightsText);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sales")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Stages")), 1);

    // The same card on a client he may edit gives the commands back.
    db().Exec(QStringLiteral("INSERT INTO Clients (f_InternalId, f_Name, f_ShortName) VALUES (502, 'ООО Лютик', 'Лютик')"));
    db().Exec(QStringLiteral("INSERT INTO ClientUsers (f_client, f_user, f_allowEdit) VALUES (502, @0, 1)"), {m_user});
    card->OpenClient(502);
    // The tab reloads for the new client before the buttons are read; the test asks for this
    // explicitly.
    tab->LoadSales();
    QCoreApplication::processEvents();
    for (QToolButton* b : {tab->DocCreate, tab->DocDelete, tab->stageInsert, tab->stageEdit})
      QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
  }

  // "Открыть продажу" of the relations tab opens the relation's sale.
  void relationOpensItsSale() {
    // The older of two sales, so it is not the first row. Opening whatever row happens to be
    // current would give the wrong id.
    const qint64 sale = addSale(501, 4, QStringLiteral("2024-01-10"), 100);
    addSale(501, 5, QStringLiteral("2024-02-10"), 100);
    auto card = openTab(501);
    TClientRelationsTab* relations = TClientRelationsTab::Of(card.get());
    // Checks that the card has connected the callback before the test calls it.
    QVERIFY(relations->OpenSale);
    relations->OpenSale(sale);
    QCOMPARE(m_editorRuns, QStringList{QStringLiteral("%1/501/0/Редактирование продажи для Ромашка").arg(sale)});
    m_editorRuns.clear();
    relations->OpenSale(424242);  // a sale the list does not hold: nothing is opened
    QVERIFY(m_editorRuns.isEmpty());
  }

  // "Экспорт в MS Excel" writes the grid shown and opens it; "Печать" is on Letter pages.
  void exportsAndPrintsTheGrid() {
    addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    const QString path = QDir(m_tree->Root()).filePath(QStringLiteral("Table"));
    // The answer has no extension; the file written and opened is expected to have ".xlsx" added.
    m_prompter->Answer(path);
    tab->MonthView->click();
    QCOMPARE(m_prompter->proposed.value(0), QStringLiteral("Table.xlsx"));
    QCOMPARE(m_opened, QStringList{path + QStringLiteral(".xlsx")});
    // Row 0 of the sheet holds the captions and the data starts at row 1.
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(path + QStringLiteral(".xlsx"));
    QCOMPARE(sheet.Text(0, 0), QStringLiteral("Номер продажи"));
    QCOMPARE(sheet.Text(1, 0), QStringLiteral("1"));

    const QString pdf = QDir(m_tree->Root()).filePath(QStringLiteral("sales.pdf"));
    tab->DocGrid->PrintToPdf(pdf);
    QProcess info;
    // Needs the pdfinfo tool on the machine. Without it the wait fails, and so does the test. The
    // tool names the paper format after the page size, which is the text looked for.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished());
    QVERIFY(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("(letter)")));
  }

  // The card's workbook: main rows with unsaved edits, the sales with a
  // hidden column, the fonts; a client without sales; the replace question.
  void exportsTheCard() {
    addSale(501, 1, QStringLiteral("2024-01-10"), 100);
    addSale(501, 2, QStringLiteral("2024-03-01"), 250, 50);
    auto card = openTab(501);
    TClientSalesTab* tab = TClientSalesTab::Of(card.get());
    // The hidden column and the filter affect only the list on screen; the workbook is expected to
    // hold the column and both sales all the same.
    tab->DocGrid->SetColumnVisible(QStringLiteral("f_user2"), false);
    tab->DocGrid->SetFilterText(QStringLiteral("f_number"), QStringLiteral("2"));
    card->nameRow->SetValue(QStringLiteral("ООО Ромашка и партнёры"));  // not saved
    QVERIFY(card->btnClientPrint->isEnabled());
    const QString path = QDir(m_tree->Root()).filePath(QStringLiteral("card"));
    // Two prompts follow in this order: the file name, then whether to open the result.
    m_prompter->Answer(path);
    m_prompter->Answer(false);  // do not open it
    card->btnClientPrint->click();
    QVERIFY(m_prompter->Saw(QStringLiteral("Карточка клиента сохранена. Открыть карточку для просмотра?")));
    QVERIFY(m_opened.isEmpty());
    const QString file = path + QStringLiteral(".xlsx");
    const TXlsxSheet sheet = TXlsxReader::ReadSheet(file);
    QCOMPARE(sheet.Name, QStringLiteral("Карточка клиента"));
    QCOMPARE(sheet.Text(0, 0), QStringLiteral("ИНН"));
    QCOMPARE(sheet.Text(0, 1), QStringLiteral("7701"));
    QCOMPARE(sheet.Text(1, 1), QStringLiteral("ООО Ромашка и партнёры"));
    QCOMPARE(sheet.Text(12, 0), QStringLiteral("Дополнительная информация"));
    QCOMPARE(sheet.Text(14, 0), QStringLiteral("Номер продажи"));
    // The total covers both sales, 100 + 250 = 350, despite the filter on number 2.
    QCOMPARE(sheet.Text(14, 2), QStringLiteral("Сумма продажи: 350.00"));
    QCOMPARE(sheet.Text(14, 8), QStringLiteral("Создан пользователем"));  // hidden in the list
    QCOMPARE(sheet.Text(15, 0), QStringLiteral("2"));
    QCOMPARE(sheet.Text(16, 0), QStringLiteral("1"));  // filtered out of the list
    QCOMPARE(sheet.Text(16, 8), QStringLiteral("admin"));
    // 15 rows up to and including the sales captions, then one for each of the two sales.
    QCOMPARE(sheet.RowCount(), 17);
    const QString styles = zipEntry(file, "xl/styles.xml");
    const QString xml = zipEntry(file, "xl/worksheets/sheet1.xml");
    // Cell names count from 1 while Text counts from 0: A1 is the first label, A16 the number of
    // the first sale (row 15) and C15 the sum caption (row 14, column 2). B2 below is the client's
    // name, which must not have this font.
    for (const QString& ref : {QStringLiteral("A1"), QStringLiteral("A16"), QStringLiteral("C15")})
      QCOMPARE(styleFont(styles, cellStyle(xml, ref)), QStringLiteral("Times New Roman 12 bold"));
    QVERIFY(styleFont(styles, cellStyle(xml, QStringLiteral("B2"))) != QStringLiteral("Times New Roman 12 bold"));

    // The file exists: No asks for a name again, and a cancel then keeps the file.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // With the sales gone a new export would differ from the old one, so equal bytes prove that
    // the file was not rewritten.
    db().Exec(QStringLiteral("DELETE FROM Sales"));
    m_prompter->Clear();
    m_prompter->Answer(path);
    m_prompter->Answer(false);
    // An empty name stands for cancelling the second save dialog.
    m_prompter->Answer(QString());
    card->btnClientPrint->click();
    // Checked first, as the entries below are read by index: the save dialog, the replace question
    // and the save dialog again.
    QCOMPARE(m_prompter->shown.size(), 3);
    QCOMPARE(m_prompter->shown[1].text, QStringLiteral("Файл с таким именем уже существует. Заменить файл?"));
    QCOMPARE(m_prompter->shown[2].kind, QStringLiteral("save"));
    QFile same(file);
    QVERIFY(same.open(QIODevice::ReadOnly));
    QCOMPARE(same.readAll(), before);
    same.close();

    // Yes replaces it with the card of a client without sales; Yes opens it.
    m_prompter->Clear();
    // The name now carries its extension already, and the file opened is expected to have exactly
    // this path, with no second ".xlsx".
    m_prompter->Answer(file);
    m_prompter->Answer(true);
    m_prompter->Answer(true);
    card->btnClientPrint->click();
    // A single entry, because the earlier exports on this card were not opened.
    QCOMPARE(m_opened, QStringList{file});
    const TXlsxSheet empty = TXlsxReader::ReadSheet(file);
    QCOMPARE(empty.Text(14, 0), QStringLiteral("Номер продажи"));
    QCOMPARE(empty.Text(14, 2), QStringLiteral("Сумма продажи: "));
    // Only the fixed part is left, 15 rows ending with the sales captions; the old sale rows must
    // not survive the replacement.
    QCOMPARE(empty.RowCount(), 15);
  }

  // A workbook that cannot be written says so and leaves nothing behind.
  void cardExportFailure() {
    auto card = openTab(501);
    // The folders in this path do not exist, so the file cannot be created there.
    const QString path = QDir(m_tree->Root()).filePath(QStringLiteral("missing/folder/card.xlsx"));
    m_prompter->Answer(path);
    // Called directly, without the card's button; the name still comes from the prompter.
    ClientCardExcel::Export(card.get(), 501);
    QVERIFY(m_prompter->Saw(QStringLiteral("Не удалось сохранить файл")));
    QVERIFY(!QFile::exists(path));
  }
};

ORVANTA_TEST_MAIN(TestClientSalesTab);

}  // namespace tst_clientsalestab
#include "tst_clientsalestab.moc"
