/*
 * Fills the dialog from defaults, a stored sale line or a picked product, and keeps the amounts in
 * step while the user types. A new price or quantity goes through summChange into the sum and on
 * to RecalcVat, which derives the VAT amount and the total; a change of the sum, VAT method or
 * rate enters at RecalcVat directly. queryProduct stays open on the last product read, and a later
 * change of price type takes its price from there. OK only validates and closes, leaving the
 * results in the fields, while every way of cancelling sets ProductId to 0.
 */
#include "TfmNewProduct.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QStyle>
#include <QAbstractItemView>
#include <memory>

#include "ApplyRights.h"
#include "Errors.h"
#include "Money.h"
#include "SaleLines.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TNumberEdit.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TfmProductTreeForm.h"
#include "HelpKey.h"

namespace {

// A text read as a number; a text that is no number reads as 0.
double number(const QVariant& v) {
  bool ok = false;
  const double d = v.toString().trimmed().toDouble(&ok);
  return ok ? d : 0;
}

}  // namespace

TfmNewProduct::TfmNewProduct(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmNewProduct"));
  setWindowTitle(QStringLiteral("Товар (услуга) к продаже"));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);

  // Inside the constructor this lambda hides the file's number() function; FormShow uses the
  // function.
  const auto number = [this](const char* name, const QString& suffix = {}) {
    auto* e = new TNumberEdit(this, suffix);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  const auto line = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };

  textProductName = line("textProductName");
  textProductNameButton = textProductName->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                                     QLineEdit::TrailingPosition);
  textProductNameButton->setText(QStringLiteral("…"));
  form->addRow(QStringLiteral("Товар (услуга):"), textProductName);
  txtEI = line("txtEI");
  txtEI->setReadOnly(true);
  form->addRow(QStringLiteral("Единица измерения:"), txtEI);
  cbSelectTypePrice = new QComboBox(this);
  cbSelectTypePrice->setObjectName(QStringLiteral("cbSelectTypePrice"));
  cbSelectTypePrice->addItems(SaleLines::PriceTypeCaptions());
  form->addRow(QStringLiteral("Тип цены"), cbSelectTypePrice);
  textPrice = number("textPrice");
  form->addRow(QStringLiteral("Цена за ед.:"), textPrice);
  spinSize = new TQuantitySpin(this);
  spinSize->setObjectName(QStringLiteral("spinSize"));
  form->addRow(QStringLiteral("Количество:"), spinSize);
  textSumm = number("textSumm");
  form->addRow(QStringLiteral("Сумма (без НДС):"), textSumm);
  cxCalcEdit1 = number("cxCalcEdit1");
  cxCalcEdit1->setEnabled(false);
  form->addRow(QStringLiteral("Текущий остаток"), cxCalcEdit1);

  auto* vat = new QGroupBox(QStringLiteral(" НДС "), this);
  auto* vatForm = new QFormLayout(vat);
  cbNDSMethod = new QComboBox(vat);
  cbNDSMethod->setObjectName(QStringLiteral("cbNDSMethod"));
  cbNDSMethod->addItems(SaleLines::VatMethods());
  vatForm->addRow(QStringLiteral("Способ расчета:"), cbNDSMethod);
  textNDS = number("textNDS", QStringLiteral("%"));
  // Set before the signals are connected below, so it starts no recalculation.
  textNDS->SetValue(18);
  vatForm->addRow(QStringLiteral("Ставка НДС %:"), textNDS);
  textNDSSumm = number("textNDSSumm");
  vatForm->addRow(QStringLiteral("Сумма НДС:"), textNDSSumm);
  outer->addWidget(vat);

  auto* rest = new QFormLayout;
  outer->addLayout(rest);
  textTotalSumm = number("textTotalSumm");
  auto* totalLabel = new QLabel(QStringLiteral("Всего к оплате:"), this);
  QFont bold = totalLabel->font();
  bold.setBold(true);
  totalLabel->setFont(bold);
  rest->addRow(totalLabel, textTotalSumm);
  textExcise = number("textExcise");
  rest->addRow(QStringLiteral("В т.ч. акциз:"), textExcise);
  textOKDP = line("textOKDP");
  rest->addRow(QStringLiteral("Код по ОКДП:"), textOKDP);
  textCity = new QComboBox(this);
  textCity->setObjectName(QStringLiteral("textCity"));
  textCity->setEditable(true);
  // The key equals the f_collection number in the query of FillCountries.
  HelpKey::Set(textCity, QStringLiteral("4"));
  rest->addRow(QStringLiteral("Страна\nпроисхождения:"), textCity);
  textNTD = line("textNTD");
  rest->addRow(QStringLiteral("Номер тамож.\nдекларации:"), textNTD);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  for (QPushButton* b : {btnOk, btnCancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  outer->addLayout(buttons);
  // The window takes its size from the layout, and the user cannot resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  query = new TDataSet(m_db, this);
  queryProduct = new TDataSet(m_db, this);

  // ProductPicker is looked at on each call, so it may be set after construction. Without one, a
  // picker is created that lives only until this function returns.
  PickProduct = [this] {
    TfmProductTreeForm* picker = ProductPicker;
    std::unique_ptr<TfmProductTreeForm> own;
    if (!picker) {
      own = std::make_unique<TfmProductTreeForm>(m_db, m_session, this);
      picker = own.get();
    }
    picker->PickMode = 1;
    // Cleared before the picker opens, so closing it without a choice returns 0 and not the id
    // picked last time.
    picker->PickedProductId = 0;
    picker->exec();
    const int id = picker->PickedProductId;
    // A shared picker outlives this call and must not stay in pick mode.
    picker->PickMode = 0;
    return id;
  };

  connect(textProductNameButton, &QAction::triggered, this, &TfmNewProduct::cxButtonEdit1PropertiesButtonClick);
  connect(cbSelectTypePrice, &QComboBox::currentIndexChanged, this, &TfmNewProduct::cxComboBox1PropertiesChange);
  connect(spinSize, &QDoubleSpinBox::valueChanged, this, &TfmNewProduct::summChange);
  connect(textPrice, &TNumberEdit::ValueChanged, this, &TfmNewProduct::summChange);
  // textNDSSumm and textTotalSumm are not connected, as they are results: a value typed there
  // stands until the next recalculation overwrites it.
  connect(textSumm, &TNumberEdit::ValueChanged, this, &TfmNewProduct::Change);
  connect(cbNDSMethod, &QComboBox::currentIndexChanged, this, &TfmNewProduct::Change);
  connect(textNDS, &TNumberEdit::ValueChanged, this, &TfmNewProduct::Change);
  connect(btnOk, &QPushButton::clicked, this, &TfmNewProduct::btnOkClick);
  connect(btnCancel, &QPushButton::clicked, this, &TfmNewProduct::btnCancelClick);
  // Has to stay last, because findChildren returns only the widgets that exist at that moment; a
  // field created later would miss the Enter and Escape handling.
  watchKeys();
}

TfmNewProduct::~TfmNewProduct() = default;

void TfmNewProduct::watchKeys() {
  // The window sees the keys before its fields.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

bool TfmNewProduct::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    auto* combo = qobject_cast<QComboBox*>(watched);
    // While a drop-down list is open, its keys pass through, so Enter picks an item and Escape
    // closes the list instead of the whole dialog.
    if (combo && combo->view() && combo->view()->isVisible()) return QDialog::eventFilter(watched, event);
    // The buttons have autoDefault off, so Enter is turned into OK here. Returning true keeps the
    // key from the field and from QDialog.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnOkClick();
      return true;
    }
    if (key == Qt::Key_Escape) {
      btnCancelClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfmNewProduct::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Rights are applied once, at the first show, although the instance is reused; the values are
  // loaded anew at every show.
  if (!m_rightsApplied) {
    RoleRights::Apply(this, QStringLiteral("newProduct"), m_session);
    m_rightsApplied = true;
  }
  FormShow();
}

void TfmNewProduct::FillCountries() {
  // clear() on an editable combo box also empties its edit text, so the text is saved first and
  // put back after the list is filled. It does not have to be one of the listed countries.
  const QString typed = textCity->currentText();
  textCity->blockSignals(true);
  textCity->clear();
  TDataSet q(m_db);
  q.SQL = QStringLiteral("SELECT f_value FROM CollectionValue WHERE f_collection = 4");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) textCity->addItem(q.Value(0).toString());
  textCity->setEditText(typed);
  textCity->blockSignals(false);
}

// Loads the dialog for each use. SaleLineId 0 resets the line's fields and sets ProductId to 0, so
// OK refuses until a product is picked; any other id reads the stored line. The VAT method is
// touched in neither case.
void TfmNewProduct::FormShow() {
  FillCountries();
  if (SaleLineId == 0) {
    textProductName->clear();
    spinSize->setValue(1);
    textPrice->SetValue(0);
    textSumm->SetValue(0);
    textTotalSumm->SetValue(0);
    textExcise->SetValue(0);
    textOKDP->clear();
    txtEI->clear();
    textCity->setEditText(QString());
    textNTD->clear();
    UnitsName.clear();
    ProductNote.clear();
    ProductId = 0;
    // Signals are blocked because queryProduct may still hold the product of the previous use.
    // Going from index 2 back to 0 would otherwise run cxComboBox1PropertiesChange and put that
    // product's price over the 0 just set.
    cbSelectTypePrice->blockSignals(true);
    cbSelectTypePrice->setCurrentIndex(0);
    cbSelectTypePrice->blockSignals(false);
    cxCalcEdit1->SetValue(0);
  } else {
    query->SQL = QStringLiteral("SELECT * FROM SaleProducts WHERE f_Id = @0");
    query->Params = {SaleLineId};
    query->Open();
    const auto text = [this](const char* f) { return query->Value(QString::fromLatin1(f)).toString(); };
    textProductName->setText(text("f_Name"));
    UnitsName = text("f_Units");
    txtEI->setText(UnitsName);
    // A stored quantity that is no number opens as 0.
    spinSize->setValue(number(query->Value(QStringLiteral("f_Size"))));
    textNDS->SetValue(number(query->Value(QStringLiteral("f_NDS"))));
    // A discounted line opens with its price before the discount: f_Discount 10, f_PriceNoDiscount
    // 100 and f_PriceFloat 90 show 100. With f_Discount 0 the field shows f_PriceFloat.
    textPrice->SetValue(query->Value(QStringLiteral("f_Discount")).toDouble() > 0
                            ? query->Value(QStringLiteral("f_PriceNoDiscount")).toDouble()
                            : query->Value(QStringLiteral("f_PriceFloat")).toDouble());
    textExcise->SetValue(number(query->Value(QStringLiteral("f_Excise"))));
    textOKDP->setText(text("f_OKDP"));
    textCity->setEditText(text("f_City"));
    textNTD->setText(text("f_NTD"));
    // A null here converts to 0, and OK then asks for a product as it does for a new line.
    ProductId = int(query->Value(QStringLiteral("f_Product")).toLongLong());
    ProductNote = text("f_Note");
    // Besides the stock shown below, this gives a later change of price type the right product to
    // read from.
    readProduct(ProductId);
    // A product that no longer exists shows no stock.
    cxCalcEdit1->SetValue(
        queryProduct->IsEmpty() ? 0 : SaleStore::RoundMoney(queryProduct->Value(QStringLiteral("f_factq")).toDouble()));
    // The stored price type is shown; the stored price stays.
    const int type = int(query->Value(QStringLiteral("f_TypePriceId")).toLongLong());
    cbSelectTypePrice->blockSignals(true);
    // The stored index is used only if the type's name is filled in and the index lies in 0 to 7:
    // 3 with a name selects entry 3, while 9, or 3 without a name, selects entry 0.
    cbSelectTypePrice->setCurrentIndex(!text("f_TypePrice").isEmpty() && type >= 0 && type < 8 ? type : 0);
    cbSelectTypePrice->blockSignals(false);
  }
  // The sum, VAT amount and total are derived again from the loaded values, not read from the
  // line: price 100 and quantity 3 give a sum of 300.
  summChange();
}

void TfmNewProduct::readProduct(int id) {
  // f_Units in Products holds the id of a reference value; the subquery adds its text as
  // f_UnitsName, which is null when no value matches.
  queryProduct->SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Units) AS f_UnitsName FROM Products "
      "WHERE f_Id = @0");
  queryProduct->Params = {id};
  queryProduct->Open();
}

// Needs queryProduct open on a row. The combo box index is also the index into PriceTypes, whose
// Column names the product field with that price, so captions and types must keep the same order.
void TfmNewProduct::takeProductPrice() {
  const int type = cbSelectTypePrice->currentIndex();
  // The index is -1 when nothing is selected in the combo box.
  if (type < 0 || type >= int(SaleLines::PriceTypes().size())) return;
  textPrice->SetValue(
      SaleStore::RoundMoney(queryProduct->Value(QString::fromLatin1(SaleLines::PriceTypes()[type].Column)).toDouble()));
}

void TfmNewProduct::cxButtonEdit1PropertiesButtonClick() {
  if (!PickProduct) return;
  const int id = PickProduct();
  if (id == 0) return;  // nothing picked: the dialog stays as it was
  readProduct(id);
  // Checked before any field is changed: if the product is gone by now, the line keeps its
  // previous product and values.
  if (queryProduct->IsEmpty()) return;
  ProductId = id;
  textProductName->setText(queryProduct->Value(QStringLiteral("f_Name")).toString());
  UnitsName = queryProduct->Value(QStringLiteral("f_UnitsName")).toString();
  txtEI->setText(UnitsName);
  ProductNote = queryProduct->Value(QStringLiteral("f_Note")).toString();
  takeProductPrice();
  cxCalcEdit1->SetValue(SaleStore::RoundMoney(queryProduct->Value(QStringLiteral("f_factq")).toDouble()));
  // Called explicitly, so the amounts are brought up to date even if the new product has the same
  // price as the old one.
  summChange();
}

void TfmNewProduct::cxComboBox1PropertiesChange() {
  // The price of the new type, when a product has been read.
  if (queryProduct->Active() && !queryProduct->IsEmpty()) takeProductPrice();
}

// Overwrites a sum typed by hand. With price 50 and quantity 4 the sum is 200; a typed 180 stays,
// with VAT computed from it, until the price or quantity changes.
void TfmNewProduct::summChange() {
  textSumm->SetValue(textPrice->Value() * spinSize->value());
  RecalcVat();
}

void TfmNewProduct::Change() { RecalcVat(); }

void TfmNewProduct::RecalcVat() {
  const int method = cbNDSMethod->currentIndex();
  // Without VAT the rate itself is set to 0, and it stays 0 when another method is chosen
  // afterwards. This must precede ComputeVat, which reads the rate back from the field.
  if (method == SaleLines::kNoVat) textNDS->SetValue(0);
  const auto v = SaleLines::ComputeVat(method, textSumm->Value(), textNDS->Value());
  textNDSSumm->SetValue(v.Amount);
  textTotalSumm->SetValue(v.Total);
}

void TfmNewProduct::btnOkClick() {
  // For a guest OK does nothing, and the dialog stays open.
  if (m_session.IsGuest()) return;
  if (ProductId == 0) {
    TPrompter::Instance().Info(QStringLiteral("Необходимо выбрать товар(услугу)"));
    return;
  }
  // An amount money cannot hold is refused here, while the dialog still has
  // everything the user typed.
  for (TNumberEdit* e : {textPrice, textSumm, textNDSSumm, textTotalSumm, textExcise}) {
    const QString refusal = Money::Check(e->Value());
    if (refusal.isEmpty()) continue;
    TPrompter::Instance().Warning(refusal);
    // Only the first refused amount is reported, and the focus goes to its field.
    e->setFocus();
    return;
  }
  try {
    // Done before accept(), so a failure to store the country leaves the dialog open with
    // everything typed.
    SaleLines::RememberCountry(*m_db, m_session, textCity->currentText());
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Message);
    return;
  }
  accept();
}

// ProductId 0 is how the caller learns of a cancel. The base class method is named explicitly
// because this class's reject() calls back here, and an unqualified call would recurse without
// end.
void TfmNewProduct::btnCancelClick() {
  ProductId = 0;
  QDialog::reject();
}

// QDialog calls reject() when the window is closed by its title bar, so ProductId is cleared on
// that path too.
void TfmNewProduct::reject() { btnCancelClick(); }
