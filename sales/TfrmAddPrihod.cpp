/*
 * Collects the data of one goods receipt and stores nothing itself. TButtonEdit shows the name of
 * a chosen record and keeps its id in Tag; its button and a double click send the same signal,
 * which opens the provider or product picker. The pickers' results go into text and Tag together,
 * and Input() gathers all fields into one receipt. OK accepts only when Receipts::Missing finds
 * nothing lacking, after which the caller reads Input() and saves it.
 */
#include "TfrmAddPrihod.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "TDataSet.h"
#include "TDateEdit.h"
#include "TNumberEdit.h"
#include "TUtility.h"
#include "Tdata.h"
#include "TfmProductTreeForm.h"
#include "TfrmSelectProv.h"

TButtonEdit::TButtonEdit(QWidget* parent) : QLineEdit(parent), m_button(new QToolButton(this)) {
  setReadOnly(true);
  // A button with its text: an action of the line edit would show only an
  // icon, and there is none.
  m_button->setObjectName(QStringLiteral("ChooseButton"));
  m_button->setText(QStringLiteral("…"));
  m_button->setToolTip(QStringLiteral("Выбрать"));
  // Without this the button would show the text cursor it inherits from the line edit.
  m_button->setCursor(Qt::ArrowCursor);
  // Clicking the button leaves the keyboard focus where it was.
  m_button->setFocusPolicy(Qt::NoFocus);
  connect(m_button, &QToolButton::clicked, this, &TButtonEdit::ButtonClicked);
}

// Keeps the button at the right end, at least as wide as it is high. In a field of 200 by 24 with
// a button hint of 18, h is 20, w is 20 and the button starts at 178, which leaves 2 pixels at the
// right edge.
void TButtonEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  // The lower limit keeps the size positive in a field of 4 pixels or less.
  const int h = qMax(1, height() - 4);
  const int w = qMax(h, m_button->sizeHint().width());
  m_button->setGeometry(width() - w - 2, 2, w, h);
  // Reserves the button's width and its gap, 22 pixels in that example, so that a long name does
  // not run under the button.
  setTextMargins(0, 0, w + 2, 0);
}

void TButtonEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  emit ButtonClicked();
}

// Builds the form and both pickers. The fields are public because the caller fills them directly
// before showing the dialog.
TfrmAddPrihod::TfrmAddPrihod(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("frmAddPrihod"));
  setModal(true);
  auto* col = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // Puts each label above its field instead of beside it.
  form->setRowWrapPolicy(QFormLayout::WrapAllRows);
  NomerPrihoda = new QLineEdit(this);
  NomerPrihoda->setObjectName(QStringLiteral("NomerPrihoda"));
  form->addRow(QStringLiteral("Номер прихода"), NomerPrihoda);
  DatePrihod = new TDateEdit(this);
  DatePrihod->setObjectName(QStringLiteral("DatePrihod"));
  form->addRow(QStringLiteral("Дата прихода"), DatePrihod);
  Postav = new TButtonEdit(this);
  Postav->setObjectName(QStringLiteral("Postav"));
  Postav->setMinimumWidth(380);
  form->addRow(QStringLiteral("Поставщик"), Postav);
  Product = new TButtonEdit(this);
  Product->setObjectName(QStringLiteral("Product"));
  form->addRow(QStringLiteral("Товар/Услуга"), Product);
  Munit = new QLineEdit(this);
  Munit->setObjectName(QStringLiteral("Munit"));
  // Unit and description belong to the product, so SetProduct fills them and the user cannot type
  // here.
  Munit->setReadOnly(true);
  form->addRow(QStringLiteral("Единица измерения"), Munit);
  Kolvo = new TQuantitySpin(this);
  Kolvo->setObjectName(QStringLiteral("Kolvo"));
  form->addRow(QStringLiteral("Количество"), Kolvo);
  zCena = new TMoneySpin(this);
  zCena->setObjectName(QStringLiteral("zCena"));
  form->addRow(QStringLiteral("Учётная цена"), zCena);
  Descript = new QPlainTextEdit(this);
  Descript->setObjectName(QStringLiteral("Descript"));
  Descript->setReadOnly(true);
  Descript->setFixedHeight(80);
  form->addRow(QStringLiteral("Описание"), Descript);
  col->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("ОК"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  col->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, [this] {
    // Takes over numbers still being typed; otherwise Input() could check and return the previous
    // quantity or price.
    Kolvo->interpretText();
    zCena->interpretText();
    // An incomplete receipt keeps the dialog open with what was typed.
    const QString missing = Receipts::Missing(*m_db, Input());
    if (!missing.isEmpty()) {
      TUtility::Warning(missing);
      return;
    }
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(Postav, &TButtonEdit::ButtonClicked, this, [this] { PostavPropertiesButtonClick(); });
  connect(Product, &TButtonEdit::ButtonClicked, this, [this] { ProductPropertiesButtonClick(); });

  // Both pickers are made once and reused for each choice, so state from an earlier choice is
  // still in them when they open again.
  SelectProv = new TfrmSelectProv(m_db, this);
  ProductTree = new TfmProductTreeForm(m_db, m_session, this);
  // A widget with a parent would be drawn inside this dialog; the flag makes it a window of its
  // own.
  ProductTree->setWindowFlag(Qt::Dialog);
}

TConnection* TfrmAddPrihod::db() const { return m_db; }

// Lets the user choose the provider. Cancelling leaves the earlier provider in place; otherwise
// name and id change together, so that the text shown and the id sent by Input() name the same
// provider.
void TfrmAddPrihod::PostavPropertiesButtonClick() {
  const int rc = ExecProviders ? ExecProviders(*SelectProv) : SelectProv->exec();
  if (rc != QDialog::Accepted) return;
  Postav->setText(SelectProv->SelectedName);
  Postav->Tag = SelectProv->SelectedId;
}

void TfrmAddPrihod::ProductPropertiesButtonClick() {
  ProductTree->PickMode = 1;
  // Cleared first because the form is reused: if the user closes it without a choice, the id of
  // the last choice would otherwise be taken as a new one.
  ProductTree->PickedProductId = 0;
  if (ExecProducts)
    ExecProducts(*ProductTree);
  else
    ProductTree->exec();
  // The picked id decides, not the result of the dialog; 0 means nothing was chosen.
  const int id = ProductTree->PickedProductId;
  if (id == 0) return;
  SetProduct(id);
}

void TfrmAddPrihod::SetProduct(int id) {
  TDataSet q(db());
  // The unit is stored in the product as an id, so the inner query fetches its name. If no unit
  // matches, the name is null and the unit field is left empty.
  q.SQL = QStringLiteral(
      "SELECT *, (SELECT f_Value FROM CollectionValue WHERE f_Id = f_Units) AS f_UnitsName FROM Products "
      "WHERE f_Id = @0");
  q.Params = {id};
  q.Open();
  // An unknown id changes nothing: the earlier product stays with its Tag, unit and description.
  if (q.IsEmpty()) return;
  Product->setText(q.Value(QStringLiteral("f_Name")).toString());
  Product->Tag = id;
  Munit->setText(q.Value(QStringLiteral("f_UnitsName")).toString());
  Descript->setPlainText(q.Value(QStringLiteral("f_Note")).toString());
}

// Reads the fields as they stand, without checking them. A Tag of 0 means that no provider or
// product was chosen. OK uses it for the check, and the caller uses it again for saving.
Receipts::TReceiptInput TfrmAddPrihod::Input() const {
  Receipts::TReceiptInput in;
  in.Number = NomerPrihoda->text();
  in.Date = DatePrihod->value();
  in.Provider = Postav->Tag;
  in.Product = Product->Tag;
  in.Quantity = Kolvo->value();
  in.Price = zCena->value();
  return in;
}

void TfrmAddPrihod::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  QDialog::keyReleaseEvent(event);
}
