// Every number box of the program's windows (money, quantities, numbers), on
// the offscreen platform against a real database: each takes a typical large
// value of its kind as typed and shows it back whole; the money, quantity and
// percent boxes take "," and "." alike, ignore group blanks and refuse a
// character they cannot take with a word beside the box. Boxes of a time of day
// are no number boxes here; a box not yet classified below fails the test.
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>
#include <functional>
#include <memory>
#include <vector>

#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "MainFormControls.h"
#include "TMainForm.h"
#include "TNumberEdit.h"
#include "TSklad.h"
#include "TaddRelationForm.h"
#include "TestRegistry.h"
#include "TestSession.h"
#include "TestTree.h"
#include "TfmPayEditor.h"
#include "TfmNewProduct.h"
#include "TfmProductEditor.h"
#include "TfmProductTreeForm.h"
#include "TfmSaleEditor.h"
#include "TfmStageEditor.h"
#include "TfrmAddPrihod.h"
#include "TfrmProviders.h"
#include "TfrmSpisanie.h"
#include "TmailBoxForm.h"

namespace tst_numberboxes {

namespace {

// What a box holds and the typical large value a user types into it.
struct TKind {
  const char* Typed;  // typed with "." as the decimal point
  double Value;       // the value the box then holds
  const char* Shown;  // its text without group separators, "." as the point
};

const TKind kPrice{"1234567.89", 1234567.89, "1234567.89"};
const TKind kQuantity{"100000", 100000, "100000"};
const TKind kNumber{"999999", 999999, "999999"};

// Every number box by its name.
const QHash<QString, TKind>& kinds() {
  static const QHash<QString, TKind> k = {
      // money
      {QStringLiteral("zCena"), kPrice},               // "Учётная цена" of a receipt
      {QStringLiteral("textSumm"), kPrice},            // the sale's total
      {QStringLiteral("textSummNDS"), kPrice},         // its VAT
      {QStringLiteral("textSummNoDiscount"), kPrice},  // before the discount
      {QStringLiteral("cxCurrencyEdit1"), kPrice},     // "Рентабельность"
      // quantities
      {QStringLiteral("Kolvo"), kQuantity},  // received
      {QStringLiteral("CountS"), kQuantity},  // written off
      {QStringLiteral("spinSize"), kQuantity},  // of a new product line
      {QStringLiteral("factCount"), {"100000", 100000, "100000.000"}},  // stock on hand
      {QStringLiteral("reservCount"), {"100000", 100000, "100000.000"}},
      // numbers
      {QStringLiteral("textNumber"), kNumber},  // the sale's number
      {QStringLiteral("spNumber"), kNumber},    // a stage's number
      // a discount of the whole sale in percent
      {QStringLiteral("nDiscount"), {"100", 100, "100.0000"}},
      // a TCP port and a sending interval in seconds keep their own ranges
      {QStringLiteral("editPort"), {"65535", 65535, "65535"}},
      {QStringLiteral("timeout"), {"3600", 3600, "3600"}},
  };
  return k;
}

QString plain(const QAbstractSpinBox* box) {
  QString t = box->text();
  t.remove(box->locale().groupSeparator()).remove(QLatin1Char(' ')).remove(QChar(0x00A0));
  t.replace(box->locale().decimalPoint(), QStringLiteral("."));
  return t;
}

double valueOf(const QAbstractSpinBox* box) {
  if (auto* d = qobject_cast<const QDoubleSpinBox*>(box)) return d->value();
  if (auto* i = qobject_cast<const QSpinBox*>(box)) return i->value();
  return qQNaN();
}

// Types the kind's value into the box as a user does (the whole text
// selected first); a read-only box is given the value.
void enter(QAbstractSpinBox* box, const TKind& kind) {
  if (box->isReadOnly()) {
    if (auto* d = qobject_cast<QDoubleSpinBox*>(box)) d->setValue(kind.Value);
    if (auto* i = qobject_cast<QSpinBox*>(box)) i->setValue(int(kind.Value));
    return;
  }
  box->setFocus();
  box->selectAll();
  QString typed = QString::fromLatin1(kind.Typed);
  typed.replace(QLatin1Char('.'), box->locale().decimalPoint());
  QTest::keyClicks(box, typed);
  box->interpretText();
}


// What a typed text gives in a box: its value, its text once the box has
// lost the focus, and the word beside the box when a character was refused.
struct TTyped {
  const char* Typed;
  double Value;
  const char* Shown;
  const char* Refusal;
};

const char* const kLetter = "Символ «x» не принят: число пишется цифрами, дробная часть — после запятой или точки.";
const char* const kMinus = "Символ «-» не принят: здесь не бывает отрицательных чисел.";
const char* const kBeyond = "Символ «0» не принят: число вышло бы за пределы этого поля.";

// A money field of a dialog (the line dialog, the payment): shown as the
// money type writes it, "." before the kopecks, thousands set apart.
const std::vector<TTyped> kMoneyField = {
    {"1 234.56", 1234.56, "1 234.56", nullptr},
    {"1 234,56", 1234.56, "1 234.56", nullptr},
    {"1\u00a0234,56", 1234.56, "1 234.56", nullptr},
    {"1234567,89", 1234567.89, "1 234 567.89", nullptr},
    {"0,5", 0.5, "0.50", nullptr},
    {"-24,075", -24.075, "-24.08", nullptr},
    {"99999999999.99", 99999999999.99, "99 999 999 999.99", nullptr},
    {"-99999999999,99", -99999999999.99, "-99 999 999 999.99", nullptr},
    {"100000000000", 10000000000, "10 000 000 000.00", kBeyond},
    {"5x", 5, "5.00", kLetter},
};

// The VAT rate of the line dialog: the same with its "%".
const std::vector<TTyped> kRateField = {
    {"1 234.56", 1234.56, "1 234.56%", nullptr},
    {"1 234,56", 1234.56, "1 234.56%", nullptr},
    {"1234567,89", 1234567.89, "1 234 567.89%", nullptr},
    {"0,5", 0.5, "0.50%", nullptr},
    {"-24,075", -24.075, "-24.08%", nullptr},
    {"5x", 5, "5.00%", kLetter},
};

// "Учётная цена" of a receipt: four decimals kept, two shown, in the
// program's Russian number form.
const std::vector<TTyped> kReceiptPrice = {
    {"1 234.56", 1234.56, "1234,56", nullptr},
    {"1 234,56", 1234.56, "1234,56", nullptr},
    {"1\u00a0234,56", 1234.56, "1234,56", nullptr},
    {"1234567,89", 1234567.89, "1234567,89", nullptr},
    {"0,5", 0.5, "0,50", nullptr},
    {"-24,075", -24.075, "-24,08", nullptr},
    {"99999999999.99", 99999999999.99, "99999999999,99", nullptr},
    {"-99999999999,99", -99999999999.99, "-99999999999,99", nullptr},
    {"100000000000", 10000000000, "10000000000,00", kBeyond},
    {"5x", 5, "5,00", kLetter},
};

// The sale's total: the same with its thousands set apart.
const std::vector<TTyped> kSaleTotal = {
    {"1 234.56", 1234.56, "1\u00a0234,56", nullptr},
    {"1 234,56", 1234.56, "1\u00a0234,56", nullptr},
    {"1\u00a0234,56", 1234.56, "1\u00a0234,56", nullptr},
    {"1234567,89", 1234567.89, "1\u00a0234\u00a0567,89", nullptr},
    {"0,5", 0.5, "0,50", nullptr},
    {"-24,075", -24.075, "-24,08", nullptr},
    {"99999999999.99", 99999999999.99, "99\u00a0999\u00a0999\u00a0999,99", nullptr},
    {"-99999999999,99", -99999999999.99, "-99\u00a0999\u00a0999\u00a0999,99", nullptr},
    {"100000000000", 10000000000, "10\u00a0000\u00a0000\u00a0000,00", kBeyond},
    {"5x", 5, "5,00", kLetter},
};

// A price of the product card: the text stays as typed (four decimals).
const std::vector<TTyped> kCardPrice = {
    {"1 234.56", 1234.56, "1 234.56", nullptr},
    {"1 234,56", 1234.56, "1 234,56", nullptr},
    {"1\u00a0234,56", 1234.56, "1\u00a0234,56", nullptr},
    {"1234567,89", 1234567.89, "1234567,89", nullptr},
    {"0,5", 0.5, "0,5", nullptr},
    {"-24,075", -24.075, "-24,075", nullptr},
    {"99999999999.99", 99999999999.99, "99999999999.99", nullptr},
    {"-99999999999,99", -99999999999.99, "-99999999999,99", nullptr},
    {"100000000000", 10000000000, "10000000000", kBeyond},
    {"5x", 5, "5", kLetter},
};

// A quantity of a line or a receipt, shown as plain decimal text.
const std::vector<TTyped> kTypedQuantity = {
    {"1 234.56", 1234.56, "1234.56", nullptr},
    {"1 234,56", 1234.56, "1234.56", nullptr},
    {"1\u00a0234,56", 1234.56, "1234.56", nullptr},
    {"1234567,89", 1234567.89, "1234567.89", nullptr},
    {"0,5", 0.5, "0.5", nullptr},
    {"-24,075", -24.075, "-24.075", nullptr},
    {"5x", 5, "5", kLetter},
};

// A quantity written off: never below 0.
const std::vector<TTyped> kWriteOff = {
    {"1 234.56", 1234.56, "1234.56", nullptr},
    {"1 234,56", 1234.56, "1234.56", nullptr},
    {"1234567,89", 1234567.89, "1234567.89", nullptr},
    {"0,5", 0.5, "0.5", nullptr},
    {"-24,075", 24.075, "24.075", kMinus},
    {"5x", 5, "5", kLetter},
};

// A stock of the product card: three decimals, never below 0.
const std::vector<TTyped> kStock = {
    {"1 234.56", 1234.56, "1234,560", nullptr},
    {"1 234,56", 1234.56, "1234,560", nullptr},
    {"1\u00a0234,56", 1234.56, "1234,560", nullptr},
    {"1234567,89", 1234567.89, "1234567,890", nullptr},
    {"0,5", 0.5, "0,500", nullptr},
    {"-24,075", 24.075, "24,075", kMinus},
    {"5x", 5, "5,000", kLetter},
};

// The discount of the lines in percent, four decimals.
const std::vector<TTyped> kDiscount = {
    {"1 234.56", 1234.56, "1234.5600", nullptr},
    {"1 234,56", 1234.56, "1234.5600", nullptr},
    {"1234567,89", 1234567.89, "1234567.8900", nullptr},
    {"0,5", 0.5, "0.5000", nullptr},
    {"-24,075", -24.075, "-24.0750", nullptr},
    {"5x", 5, "5.0000", kLetter},
};

// Every money, quantity and percent box a user types into: its window, its
// name and what it makes of typed texts.
struct TBox {
  const char* Window;
  const char* Name;
  const std::vector<TTyped>* Texts;
};

const std::vector<TBox> kTypedBoxes = {
    {"TfmNewProduct", "textPrice", &kMoneyField},      // "Цена за ед."
    {"TfmNewProduct", "textSumm", &kMoneyField},       // "Сумма (без НДС)"
    {"TfmNewProduct", "textNDSSumm", &kMoneyField},    // "Сумма НДС"
    {"TfmNewProduct", "textTotalSumm", &kMoneyField},  // "Всего к оплате"
    {"TfmNewProduct", "textExcise", &kMoneyField},     // "В т.ч. акциз"
    {"TfmNewProduct", "textNDS", &kRateField},         // "Ставка НДС %"
    {"TfmNewProduct", "spinSize", &kTypedQuantity},         // "Количество"
    {"TfmPayEditor", "textSumm", &kMoneyField},        // "Сумма" of a payment
    {"TfrmAddPrihod", "zCena", &kReceiptPrice},        // "Учётная цена"
    {"TfrmAddPrihod", "Kolvo", &kTypedQuantity},            // "Количество"
    {"TfmSaleEditor", "textSumm", &kSaleTotal},        // "Итоговая сумма продажи"
    {"TfmSaleEditor", "textSummNDS", &kSaleTotal},     // its VAT
    {"TfmSaleEditor", "textSummNoDiscount", &kSaleTotal},  // before the discount
    {"TfmSaleEditor", "cxCurrencyEdit1", &kSaleTotal},     // "Рентабельность"
    {"TfmSaleEditor", "nDiscount", &kDiscount},        // the discount in percent
    {"TfrmSpisanie", "CountS", &kWriteOff},            // "Количество" written off
    {"TfmProductEditor", "textPrice", &kCardPrice},
    {"TfmProductEditor", "textPriceStart", &kCardPrice},
    {"TfmProductEditor", "textPriceOPT", &kCardPrice},
    {"TfmProductEditor", "textPriceOPT1", &kCardPrice},
    {"TfmProductEditor", "textPriceOPT2", &kCardPrice},
    {"TfmProductEditor", "textPriceOPT3", &kCardPrice},
    {"TfmProductEditor", "textPriceMerc", &kCardPrice},
    {"TfmProductEditor", "textPriceSale", &kCardPrice},
    {"TfmProductEditor", "kvant", &kCardPrice},
    {"TfmProductEditor", "factCount", &kStock},  // "Фактический остаток"
};

// Types text key by key: ASCII by key clicks, other characters (a no-break
// space) as key events carrying the character.
void typeInto(QWidget* box, const QString& text) {
  for (const QChar ch : text) {
    if (ch.unicode() < 128) QTest::keyClick(box, ch.toLatin1());
    else QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
}

double typedValue(const QWidget* box) {
  if (auto* e = qobject_cast<const TNumberEdit*>(box)) return e->Value();
  if (auto* l = qobject_cast<const TNumberLine*>(box)) return l->TypedValue();
  if (auto* d = qobject_cast<const QDoubleSpinBox*>(box)) return d->value();
  return qQNaN();
}

QString shownText(const QWidget* box) {
  if (auto* l = qobject_cast<const QLineEdit*>(box)) return l->text();
  if (auto* s = qobject_cast<const QAbstractSpinBox*>(box)) return s->text();
  return {};
}
}  // namespace

class TestNumberBoxes : public QObject {
  Q_OBJECT
  std::unique_ptr<TestTree> tree;
  std::unique_ptr<TConnection> db;
  std::unique_ptr<ScriptedPrompter> prompter;

  // The boxes of the window that do not take their kind's value, and those
  // of no known kind.
  QStringList refused(QWidget& window, const QString& where, QSet<QString>& seen) {
    QStringList out;
    for (QAbstractSpinBox* box : window.findChildren<QAbstractSpinBox*>()) {
      if (qobject_cast<QDateTimeEdit*>(box)) continue;  // a date or a time of day
      const QString name = box->objectName();
      const auto it = kinds().constFind(name);
      if (it == kinds().constEnd()) {
        out << where + QStringLiteral(": unknown box \"") + name + QLatin1Char('"');
        continue;
      }
      seen.insert(name);
      enter(box, *it);
      const QString shown = plain(box);
      if (valueOf(box) != it->Value || shown != QString::fromLatin1(it->Shown))
        out << where + QLatin1Char('.') + name + QStringLiteral(" holds ") + QString::number(valueOf(box), 'f', 4) +
                   QStringLiteral(" shown \"") + box->text() + QLatin1Char('"');
    }
    return out;
  }

private slots:
  void init() {
    tree = std::make_unique<TestTree>();
    db = tree->Connect();
    prompter = std::make_unique<ScriptedPrompter>();
    LogInAs(1, kRoleAdmin, QStringLiteral("admin"), true);
    Tests::Session().CanSklad = true;
  }
  void cleanup() {
    prompter.reset();
    db.reset();
    tree.reset();
    Tests::Session().Clear();
  }

  std::unique_ptr<QWidget> window(const QString& name) {
    TSession& s = Tests::Session();
    if (name == QLatin1String("TfmNewProduct")) return std::make_unique<TfmNewProduct>(db.get(), s);
    if (name == QLatin1String("TfmPayEditor")) return std::make_unique<TfmPayEditor>(db.get(), s);
    if (name == QLatin1String("TfrmAddPrihod")) return std::make_unique<TfrmAddPrihod>(db.get(), s);
    if (name == QLatin1String("TfmSaleEditor")) return std::make_unique<TfmSaleEditor>(db.get(), s);
    if (name == QLatin1String("TfrmSpisanie")) return std::make_unique<TfrmSpisanie>();
    if (name == QLatin1String("TfmProductEditor")) return std::make_unique<TfmProductEditor>(db.get(), s);
    return nullptr;
  }

  void typedTexts_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("refusal");
    for (const TBox& b : kTypedBoxes)
      for (const TTyped& t : *b.Texts)
        QTest::addRow("%s.%s \"%s\"", b.Window, b.Name, t.Typed)
            << QString::fromLatin1(b.Window) << QString::fromLatin1(b.Name) << QString::fromUtf8(t.Typed) << t.Value
            << QString::fromUtf8(t.Shown) << (t.Refusal ? QString::fromUtf8(t.Refusal) : QString());
  }
  // Each box is typed into key by key in the program's Russian locale, then
  // left; a refused character is told beside the box and changes nothing.
  void typedTexts() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    QFETCH(QString, refusal);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    std::unique_ptr<QWidget> w = this->window(window);
    QVERIFY(w);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // The line dialog keeps a typed VAT rate only with VAT counted.
    if (auto* line = qobject_cast<TfmNewProduct*>(w.get())) line->cbNDSMethod->setCurrentIndex(1);
    QWidget* target = nullptr;
    for (QWidget* c : w->findChildren<QWidget*>(box))
      if (c->window() == w.get()) target = c;
    QVERIFY2(target, qPrintable(box));
    // The page that holds the box is brought up, as a user opens its tab.
    for (QWidget* c = target; c->parentWidget() && c != w.get(); c = c->parentWidget())
      if (auto* pages = qobject_cast<QStackedWidget*>(c->parentWidget())) pages->setCurrentWidget(c);
    target->setFocus();
    QVERIFY(target->hasFocus());
    if (auto* l = qobject_cast<QLineEdit*>(target)) l->selectAll();
    if (auto* sp = qobject_cast<QAbstractSpinBox*>(target)) sp->selectAll();
    QSignalSpy refusals(target, SIGNAL(Refused(QString)));
    QVERIFY(refusals.isValid());
    typeInto(target, typed);
    target->clearFocus();
    QVERIFY(!target->hasFocus());
    QCOMPARE(typedValue(target), value);
    QCOMPARE(shownText(target), shown);
    QStringList told;
    for (const QList<QVariant>& r : refusals) told << r.at(0).toString();
    QCOMPARE(told, refusal.isEmpty() ? QStringList() : QStringList{refusal});
    if (!refusal.isEmpty()) QCOMPARE(QToolTip::text(), refusal);
    QToolTip::hideText();
  }

  void everyNumberBoxTakesALargeValue() {
    TSession& s = Tests::Session();
    std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {QStringLiteral("TMainForm"),
         [&] { return std::unique_ptr<QWidget>(MainFormOn(s, tree->Bin(), db.get())); }},
        {QStringLiteral("TfmSaleEditor"), [&] { return std::make_unique<TfmSaleEditor>(db.get(), s); }},
        {QStringLiteral("TSklad"), [&] { return std::make_unique<TSklad>(db.get(), s); }},
        {QStringLiteral("TfrmProviders"), [&] { return std::make_unique<TfrmProviders>(db.get(), s); }},
        {QStringLiteral("TfrmAddPrihod"), [&] { return std::make_unique<TfrmAddPrihod>(db.get(), s); }},
        {QStringLiteral("TfmProductTreeForm"), [&] { return std::make_unique<TfmProductTreeForm>(db.get(), s); }},
        {QStringLiteral("TfmProductEditor"), [&] { return std::make_unique<TfmProductEditor>(db.get(), s); }},
        {QStringLiteral("TfmNewProduct"), [&] { return std::make_unique<TfmNewProduct>(db.get(), s); }},
        {QStringLiteral("TfrmSpisanie"), [&] { return std::make_unique<TfrmSpisanie>(); }},
        {QStringLiteral("TfmStageEditor"), [&] { return std::make_unique<TfmStageEditor>(db.get(), s); }},
        {QStringLiteral("TmailBoxForm"), [&] { return std::make_unique<TmailBoxForm>(s); }},
        {QStringLiteral("TaddRelationForm"), [&] { return std::make_unique<TaddRelationForm>(); }},
    };
    QStringList failures;
    QSet<QString> seen;
    for (auto& [name, make] : windows) {
      std::unique_ptr<QWidget> w = make();
      w->show();
      failures << refused(*w, name, seen);
      w->hide();
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    // Every box named above was met in some window.
    QStringList unseen;
    for (auto it = kinds().constBegin(); it != kinds().constEnd(); ++it)
      if (!seen.contains(it.key())) unseen << it.key();
    unseen.sort();
    QCOMPARE(unseen, QStringList());
  }
};

ORVANTA_TEST_MAIN(TestNumberBoxes);

}  // namespace tst_numberboxes
#include "tst_numberboxes.moc"
