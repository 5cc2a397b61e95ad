// The main window as a user with a 1024 × 768 screen meets it, through the
// offscreen platform against a real database: every named control of every
// page lies whole inside the window, every text box shows its whole value and
// every tab its caption; tool tips are texts for users, the help buttons still
// reach their topics; each page shows its own status line; the sales
// statistics are reachable from the sales page.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "CrmRows.h"
#include "HelpKey.h"
#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TDateEdit.h"
#include "TGrid.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainProductsPage.h"
#include "TMainSalesPage.h"
#include "TestRegistry.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TYearCalendar.h"
#include "TfmText.h"

namespace tst_mainlayout {

namespace {

// The control, or the scrolled area or grid it lies in, lies whole inside each of
// its parents up to the window (nothing of it cut off or off the window).
bool lies_whole_inside(QWidget* window, QWidget* w) {
  QWidget* shown = w;
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<TGrid*>(p)) shown = p;
  QRect r = shown->rect();
  for (QWidget* c = shown; c != window; c = c->parentWidget()) {
    r.translate(c->pos());
    if (!c->parentWidget()->rect().contains(r)) return false;
  }
  return true;
}

// Inside a scrolled area or a grid, which show their content by scrolling.
bool insideScrolled(QWidget* window, QWidget* w) {
  for (QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
    if (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<TGrid*>(p)) return true;
  return false;
}

// The named controls on screen that do not lie whole inside the window, and
// tool bars that hide commands behind their extension button, and captions
// squeezed narrower than they are.
QStringList cutOff(QWidget* window, const QString& where) {
  QStringList out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisible()) continue;
    if (w->objectName() == QLatin1String("qt_toolbar_ext_button")) {
      out << QStringLiteral("commands hidden behind » in ") + w->parentWidget()->objectName() + QStringLiteral(" (") + where + QStringLiteral(")");
      continue;
    }
    if (w->objectName().isEmpty() || w->objectName().startsWith(QLatin1String("qt_")) || w->size().isEmpty()) continue;
    if (!lies_whole_inside(window, w)) out << w->objectName() + QStringLiteral(" (") + where + QStringLiteral(")");
    // A caption squeezed below its own width is cut off too.
    else if ((qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w)) &&
             !insideScrolled(window, w) && w->width() < w->minimumSizeHint().width())
      out << w->objectName() + QStringLiteral(" squeezed (") + where + QStringLiteral(")");
  }
  return out;
}

// Every inner page of the page shown, one after the other.
void eachInnerPage(QWidget* page, const std::function<void(const QString&)>& check) {
  check(QString());
  for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
    if (!tabs->isVisible()) continue;
    const int was = tabs->currentIndex();
    for (int i = 0; i < tabs->count(); ++i) {
      if (!tabs->isTabVisible(i)) continue;
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      check(tabs->tabText(i));
    }
    tabs->setCurrentIndex(was);
  }
}

// The name a user's eye would give a control: its own, or its nearest named
// parent's (the row of a property grid, the combo box of an editable combo).
QString nameOf(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (!p->objectName().isEmpty() && !p->objectName().startsWith(QLatin1String("qt_"))) return p->objectName();
  return QStringLiteral("?");
}

bool lies_inside_window(QWidget* window, QWidget* w, QRect r) {
  for (QWidget* c = w; c != window; c = c->parentWidget()) {
    if (!c->rect().contains(r)) return false;
    r.translate(c->pos());
  }
  return window->rect().contains(r);
}

// The room a line edit gives its text: its contents less the frame, the
// margins and the buttons of its actions.
int textRoom(QLineEdit* e) {
  QStyleOptionFrame opt;
  opt.initFrom(e);
  opt.rect = e->rect();
  opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
  int room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width();
  room -= e->textMargins().left() + e->textMargins().right() + 4;
  for (QToolButton* b : e->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
    if (b->isVisible()) room -= b->width();
  return room;
}

// On screen: shown, in its window, and not in a pane folded away to nothing.
bool onScreen(QWidget* window, QWidget* w) {
  if (w->window() != window || !w->isVisible()) return false;
  for (QWidget* p = w; p && p != window; p = p->parentWidget())
    if (p->size().isEmpty()) return false;
  return true;
}

// Text boxes on screen whose value does not show whole, buttons of editor rows
// squeezed below their caption, and tabs whose caption is not on screen.
QStringList notWhole(QWidget* window, const QString& where) {
  QStringList out;
  const QString at = QStringLiteral(" (") + where + QStringLiteral(")");
  for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
    if (!onScreen(window, e) || e->text().isEmpty()) continue;
    if (e->fontMetrics().horizontalAdvance(e->text()) > textRoom(e))
      out << nameOf(e) + QStringLiteral(" shows «") + e->text() + QStringLiteral("» cut") + at;
  }
  for (QComboBox* c : window->findChildren<QComboBox*>()) {
    if (!onScreen(window, c) || c->isEditable() || c->currentText().isEmpty()) continue;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    const QRect field = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    if (c->fontMetrics().horizontalAdvance(c->currentText()) > field.width() - 4)
      out << nameOf(c) + QStringLiteral(" shows «") + c->currentText() + QStringLiteral("» cut") + at;
  }
  for (QToolButton* b : window->findChildren<QToolButton*>()) {
    if (!onScreen(window, b) || b->text().isEmpty() || !insideScrolled(window, b)) continue;
    if (b->width() < b->sizeHint().width())
      out << nameOf(b) + QStringLiteral(" button «") + b->text() + QStringLiteral("» squeezed") + at;
  }
  // A day's number of the year calendar keeps a gap to its neighbours.
  for (TYearCalendar* c : window->findChildren<TYearCalendar*>()) {
    if (!onScreen(window, c)) continue;
    const QRect day = c->DayRect(c->StartMonth().addDays(27));
    if (day.width() < c->fontMetrics().horizontalAdvance(QStringLiteral("28")) + 4)
      out << nameOf(c) + QStringLiteral(" days ") + QString::number(day.width()) + QStringLiteral(" px wide") + at;
  }
  for (QTabBar* bar : window->findChildren<QTabBar*>()) {
    if (!onScreen(window, bar)) continue;
    for (QToolButton* arrow : bar->findChildren<QToolButton*>())
      if (arrow->isVisible()) out << nameOf(bar) + QStringLiteral(" tabs behind scroll arrows") + at;
    for (int i = 0; i < bar->count(); ++i) {
      if (!bar->isTabVisible(i)) continue;
      if (!lies_inside_window(window, bar, bar->tabRect(i)))
        out << nameOf(bar) + QStringLiteral(" tab «") + bar->tabText(i) + QStringLiteral("» off screen") + at;
    }
  }
  return out;
}

// What a check finds on every page of the main window and every inner page,
// each named once and told in the test's output.
QStringList onEveryPage(TMainForm& f, const std::function<QStringList(const QString&)>& check) {
  QStringList found;
  for (int i = 0; i < f.pageControl->count(); ++i) {
    if (!f.pageControl->isTabVisible(i)) continue;
    f.pageControl->setCurrentIndex(i);
    QCoreApplication::processEvents();
    const QString page = f.pageControl->tabText(i);
    eachInnerPage(f.pageControl->widget(i), [&](const QString& inner) {
      found << check(inner.isEmpty() ? page : page + QStringLiteral(" / ") + inner);
    });
  }
  found.removeDuplicates();
  for (const QString& o : std::as_const(found)) qWarning("%s", qPrintable(o));
  return found;
}

// An ASCII-only tool tip is a key of the program, not a text for the user.
bool keyLike(const QString& tip) {
  static const QRegularExpression key(QStringLiteral("^[A-Za-z0-9_ ]+$"));
  return key.match(tip).hasMatch();
}

}  // namespace

class TestMainLayout : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;

  // The main window with its registry and products, its rights applied, on
  // a 1024 × 768 screen.
  bool showOnASmallScreen(TMainForm& f) {
    f.ProgramDir = tree->Bin();
    f.LoadClientRegistry(db.get());
    f.ProductsPage()->LoadProductPage();
    f.ApplyRights();
    f.resize(1024, 768);
    f.show();
    return QTest::qWaitForWindowExposed(&f);
  }

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    // A client as a business keeps it: every box of the card beside the list
    // holds a typical value.
    db->Exec(QStringLiteral(
        "INSERT INTO Clients (f_InternalId, f_Name, f_ShortName, f_folder, f_INN, f_KPP, f_OGNR, f_Phone, f_EMail, f_Web, "
        "f_UrIndex, f_UrFullAddress, f_FactIndex, f_CorrIndex) VALUES (555, 'ООО «Ромашка»', 'ООО «Ромашка»', 0, "
        "'7707083893', '770701001', '1027700132195', '+7 (495) 123-45-67', 'info@romashka.ru', 'www.romashka.ru', "
        "'101000', '101000, Москва', '101000', '101000')"));
    db->Exec(QStringLiteral("INSERT INTO Sales (f_Client, f_Number, f_Date, f_CloseState, f_Summ, f_SummToGrid, f_user) "
                            "VALUES (555, 1, '2026-03-02 00:00:00', 0, 1500, 1500, 1)"));
    db->Exec(QStringLiteral("INSERT INTO Providers (f_ShortName, f_FullName) VALUES ('Поставщик', 'ООО «Поставщик»')"));
    // An administrator with every page of the main window.
    TSession s = SessionAs(1, kRoleAdmin, QStringLiteral("admin"));
    s.CanReestr = s.CanSklad = s.CanReport = s.CanCalendar = s.CanSender = true;
    Tests::Session() = s;
  }
  void cleanup() {
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  void everyPageFitsASmallScreen() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    QVERIFY(showOnASmallScreen(f));
    int pages = 0;
    for (int i = 0; i < f.pageControl->count(); ++i) pages += f.pageControl->isTabVisible(i) ? 1 : 0;
    QCOMPARE(pages, 7);
    // "Справка" and "О программе" beside the pages' tabs.
    for (const char* name : {"helpBtn1", "aboutButton"}) {
      auto* b = f.findChild<QToolButton*>(QString::fromLatin1(name));
      QVERIFY2(b && b->isVisible(), name);
    }
    QVERIFY2(f.width() <= 1024 && f.height() <= 768,
             qPrintable(QStringLiteral("%1 × %2").arg(f.width()).arg(f.height())));
    const QStringList outside = onEveryPage(f, [&f](const QString& where) { return cutOff(&f, where); });
    QVERIFY2(outside.isEmpty(), qPrintable(QStringLiteral("%1 controls cut off").arg(outside.size())));
    prompter.Answer(true);
    f.close();
  }

  // Before the login the main window is no larger than the screen (under
  // CTest the offscreen screen is 1024 × 768; by itself 800 × 800).
  void mainWindowFitsTheScreenBeforeTheLogin() {
    TMainForm f(Tests::Session());
    const QSize screen = f.screen()->availableGeometry().size();
    QVERIFY2(f.width() <= screen.width() && f.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 × %2 on %3 × %4").arg(f.width()).arg(f.height()).arg(screen.width()).arg(screen.height())));
  }

  // Shown as the program shows it, the window lies on the screen with its
  // frame, and so does its status line with the number of clients.
  void theWindowWithItsFrameLiesOnTheScreen() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree->Bin();
    f.LoadClientRegistry(db.get());
    f.ApplyRights();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const QRect screen = f.screen()->availableGeometry();
    if (screen.width() < 1024 || screen.height() < 768) QSKIP("The window needs a screen of 1024 × 768 (CTest gives it one).");
    const auto text = [](const QRect& r) {
      return QStringLiteral("%1,%2 %3 × %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    // The platform draws a frame round the window.
    QVERIFY2(f.frameGeometry().size() != f.size(), qPrintable(text(f.frameGeometry())));
    QVERIFY2(screen.contains(f.frameGeometry()),
             qPrintable(text(f.frameGeometry()) + QStringLiteral(" on ") + text(screen)));
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество клиентов: 1"));
    QVERIFY(f.textSize->isVisible());
    const QRect status(f.textSize->mapToGlobal(QPoint(0, 0)), f.textSize->size());
    QVERIFY2(screen.contains(status), qPrintable(text(status) + QStringLiteral(" on ") + text(screen)));
    prompter.Answer(true);
    f.close();
  }

  // At 1024 × 768, with the card beside the list and a due reminder in the
  // calendar's caption, every text box shows its whole value and every tab
  // its caption, on every page and inner page (the card's tabs among them).
  void everyTextAndTabShowsWhole() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    QVERIFY(showOnASmallScreen(f));
    f.ClientsPage()->LoadClientCard();
    CrmRows::AddReminder(*db, 555, 1, QStringLiteral("2026-01-15 10:00:00"), QStringLiteral("позвонить"));
    f.TimerCalcCountTimer();
    QCOMPARE(f.pageControl->tabText(f.pageControl->indexOf(f.dateTabSheet)), QStringLiteral("Календарь (1)"));
    QCoreApplication::processEvents();
    const QStringList cut = onEveryPage(f, [&f](const QString& where) { return notWhole(&f, where); });
    QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts not whole").arg(cut.size())));
    // No page made the window grow past the screen.
    QVERIFY2(f.width() <= 1024 && f.height() <= 768,
             qPrintable(QStringLiteral("%1 × %2").arg(f.width()).arg(f.height())));
    prompter.Answer(true);
    f.close();
  }

  void toolTipsAreTextsAndHelpButtonsReachTheirTopics() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree->Bin();
    f.LoadClientRegistry(db.get());
    QStringList keys;
    f.OpenHelpTopic = [&keys](const QString& key) {
      keys << key;
      return true;
    };
    QStringList tips;
    for (QWidget* w : f.findChildren<QWidget*>())
      if (!w->toolTip().isEmpty() && keyLike(w->toolTip())) tips << w->objectName() + QStringLiteral(" «") + w->toolTip() + QStringLiteral("»");
    QVERIFY2(tips.isEmpty(), qPrintable(tips.join(QStringLiteral(", "))));
    // Nor two blanks between words in a tool tip.
    for (QWidget* w : f.findChildren<QWidget*>())
      if (w->toolTip().trimmed().contains(QStringLiteral("  "))) tips << w->toolTip();
    QVERIFY2(tips.isEmpty(), qPrintable(tips.join(QStringLiteral(" | "))));
    const QList<QPair<QWidget*, const char*>> buttons = {{f.clientTabSheet, "RzToolButton17"},
                                                          {f.dateTabSheet, "RzToolButton40"},
                                                          {f.clientTabSheet, "RzToolButton26"},
                                                          {f.clientTabSheet, "RzToolButton29"}};
    for (const auto& [page, name] : buttons) {
      auto* b = page->findChild<QToolButton*>(QString::fromLatin1(name));
      QVERIFY2(b, name);
      b->click();
    }
    QVERIFY2(keys == (QStringList{"MainClient", "MainCalendar", "FastPanel", "GroupClient"}),
             qPrintable(keys.join(QStringLiteral(", "))));
  }

  // The products page shows the catalogue's line, the providers page the
  // providers' one, the sales and documents pages theirs; none follows
  // another page.
  void eachPageShowsItsOwnStatusLine() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree->Bin();
    f.LoadClientRegistry(db.get());
    f.ProductsPage()->LoadProductPage();
    f.show();
    f.pageControl->setCurrentWidget(f.skladTabSheet);
    QTabWidget* sklad = f.ProductsPage()->SubPages();
    sklad->setCurrentIndex(1);
    QVERIFY2(f.textSize->text().startsWith(QStringLiteral("Всего поставщиков: 1")), qPrintable(f.textSize->text()));
    sklad->setCurrentIndex(0);
    QVERIFY2(!f.textSize->text().contains(QStringLiteral("поставщик")), qPrintable(f.textSize->text()));
    sklad->setCurrentIndex(1);
    f.pageControl->setCurrentWidget(f.DocsTabSheet);
    const QString sales = f.textSize->text();
    QVERIFY2(sales.startsWith(QStringLiteral("Количество продаж: 1")), qPrintable(sales));
    auto* salesDocs = f.DocsTabSheet->findChild<QTabWidget*>(QStringLiteral("pageControlSalesDocs"));
    QVERIFY(salesDocs);
    salesDocs->setCurrentIndex(1);
    QCOMPARE(f.textSize->text(), QStringLiteral("Количество документов: 0"));
    salesDocs->setCurrentIndex(0);
    QCOMPARE(f.textSize->text(), sales);
    prompter.Answer(true);
    f.close();
  }

  // "Статистика" on the sales page's tool bar shows the statistics of the
  // period of the search bar.
  void statisticsFromTheSalesPage() {
    ScriptedPrompter prompter;
    TMainForm f(Tests::Session());
    f.ProgramDir = tree->Bin();
    f.LoadClientRegistry(db.get());
    f.resize(1024, 768);
    f.show();
    f.pageControl->setCurrentWidget(f.DocsTabSheet);
    auto* statBtn = f.DocsTabSheet->findChild<QToolButton*>(QStringLiteral("statBtn"));
    QVERIFY(statBtn);
    QVERIFY(statBtn->isVisible());
    QVERIFY(statBtn->isEnabled());
    f.DocsTabSheet->findChild<TDateEdit*>(QStringLiteral("DocDateA"))->setValue(QDate(2026, 3, 1));
    f.DocsTabSheet->findChild<TDateEdit*>(QStringLiteral("DocDateB"))->setValue(QDate(2026, 3, 31));
    TfmText* window = f.TextWindow();
    QStringList lines;
    QTimer::singleShot(0, window, [&] {
      lines = window->Lines();
      window->okBtn->click();
    });
    statBtn->click();
    QCOMPARE(lines.value(0), QStringLiteral("Статистика за период с 01.03.2026 по 31.03.2026"));
    QCOMPARE(lines.value(2), QStringLiteral("Всего продаж 1 на сумму 1500"));
    QCOMPARE(lines.value(6), QStringLiteral("           открытых 1 на сумму 1500"));
    prompter.Answer(true);
    f.close();
  }
};

ORVANTA_TEST_MAIN(TestMainLayout);

}  // namespace tst_mainlayout
#include "tst_mainlayout.moc"
