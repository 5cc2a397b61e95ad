// Every number box of the program's windows (money, quantities, numbers), on
// the offscreen platform against a real database: each takes a typical large
// value of its kind as typed and shows it back whole. Boxes of a time of day
// are no number boxes here; a box not yet classified below fails the test.
#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>
#include <functional>
#include <memory>

#include "ScriptedPrompter.h"
#include "TConnection.h"
#include "TMainForm.h"
#include "TSklad.h"
#include "TaddRelationForm.h"
#include "TestRegistry.h"
#include "TestSession.h"
#include "TestTree.h"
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

  void everyNumberBoxTakesALargeValue() {
    TSession& s = Tests::Session();
    std::vector<std::pair<QString, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {QStringLiteral("TMainForm"),
         [&] {
           auto f = std::make_unique<TMainForm>(s);
           f->ProgramDir = tree->Bin();
           f->RestartProgram = [] {};
           f->LoadClientRegistry(db.get());
           return std::unique_ptr<QWidget>(std::move(f));
         }},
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
