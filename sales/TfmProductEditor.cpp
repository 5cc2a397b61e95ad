/*
 * Edits one product in a card that can be shown repeatedly. Every showing runs FormShow, which
 * loads the row for ProductId into the fields and keeps a copy in m_loaded; btnOk_Click collects
 * the fields through CardValues and hands Save both the old and the new state. Enter and Esc are
 * caught by the event filter and act as the two buttons. ProductId and GroupId have to be set
 * before showing, and Saved tells afterwards whether the row was stored.
 */
#include "TfmProductEditor.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Collections.h"
#include "Errors.h"
#include "Log.h"
#include "Money.h"
#include "TNumberEdit.h"
#include "TConnection.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "Tdata.h"
#include "HelpKey.h"

namespace {

const QString kEmptyNameText = QStringLiteral("Необходимо заполнить поле \"Наименование\".");

// Gives 0 for a field that is not a TNumberLine; the fields made by amountEdit are.
double amount(const QLineEdit* e) {
  const auto* line = qobject_cast<const TNumberLine*>(e);
  return line ? line->TypedValue() : 0;
}

}  // namespace

TfmProductEditor::TfmProductEditor(TConnection* db, TSession& session, QWidget* parent)
    : QDialog(parent), m_db(db), m_session(session) {
  setObjectName(QStringLiteral("fmProductEditor"));
  setWindowTitle(QStringLiteral("Редактирование товара / услуги"));
  auto* outer = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  outer->addLayout(form);
  const auto line = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  textName = line("textName");
  form->addRow(QStringLiteral("Наименование:"), textName);
  cbUnits = new TListCombo(this);
  cbUnits->setObjectName(QStringLiteral("cbUnits"));
  cbUnits->setEditable(true);
  HelpKey::Set(cbUnits, QStringLiteral("18"));
  cbUnits->BeforePopup = [this] { InitPopup(); };
  // textEdited and activated report the user's own actions only. Setting the text from code, as
  // FormShow and InitPopup do, leaves m_unitEdited alone.
  connect(cbUnits->lineEdit(), &QLineEdit::textEdited, this, [this] { m_unitEdited = true; });
  connect(cbUnits, &QComboBox::activated, this, [this] { m_unitEdited = true; });
  form->addRow(QStringLiteral("Ед. измерения:"), cbUnits);
  textPrice = amountEdit(QStringLiteral("textPrice"));
  form->addRow(QStringLiteral("Цена продажи:"), textPrice);
  textPriceStart = amountEdit(QStringLiteral("textPriceStart"));
  form->addRow(QStringLiteral("Себестоимость:"), textPriceStart);
  textPriceOPT = amountEdit(QStringLiteral("textPriceOPT"));
  form->addRow(QStringLiteral("Цена ОПТ:"), textPriceOPT);
  textPriceOPT1 = amountEdit(QStringLiteral("textPriceOPT1"));
  form->addRow(QStringLiteral("Цена ОПТ1:"), textPriceOPT1);
  textPriceOPT2 = amountEdit(QStringLiteral("textPriceOPT2"));
  form->addRow(QStringLiteral("Цена ОПТ2:"), textPriceOPT2);
  textPriceOPT3 = amountEdit(QStringLiteral("textPriceOPT3"));
  form->addRow(QStringLiteral("Цена ОПТ3:"), textPriceOPT3);
  textPriceMerc = amountEdit(QStringLiteral("textPriceMerc"));
  form->addRow(QStringLiteral("Цена Razodure:"), textPriceMerc);
  textPriceSale = amountEdit(QStringLiteral("textPriceSale"));
  form->addRow(QStringLiteral("Цена РОЗНИЦА:"), textPriceSale);
  txtProdId = line("txtProdId");
  form->addRow(QStringLiteral("Идентификатор товара:"), txtProdId);
  txtProdNom = line("txtProdNom");
  form->addRow(QStringLiteral("Номенклатурный номер:"), txtProdNom);
  const auto spin = [this](const char* name) {
    auto* s = new TDecimalSpin(this);
    s->setObjectName(QString::fromLatin1(name));
    s->setDecimals(3);
    // A stock is never negative: a minus is refused as it is typed, and a
    // negative quantity becomes 0 at once.
    s->setRange(0, 1e12);
    connect(s, &QDoubleSpinBox::valueChanged, s, [s](double v) {
      if (v < 0) s->setValue(0);
    });
    return s;
  };
  factCount = spin("factCount");
  form->addRow(QStringLiteral("Фактический остаток:"), factCount);
  reservCount = spin("reservCount");
  auto* reservLabel = new QLabel(QStringLiteral("Резерв:"), this);
  form->addRow(reservLabel, reservCount);
  // Hidden, yet still in use: FormShow loads the reserve into the box and CardValues reads it
  // back, so saving a card carries the value along.
  reservLabel->hide();
  reservCount->hide();
  kvant = amountEdit(QStringLiteral("kvant"));
  form->addRow(QStringLiteral("Количество вложений (квант)"), kvant);
  mmNote = new QPlainTextEdit(this);
  mmNote->setObjectName(QStringLiteral("mmNote"));
  mmNote->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  form->addRow(QStringLiteral("Комментарий:"), mmNote);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnOk->setAutoDefault(false);
  btnCancel->setAutoDefault(false);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOk_Click(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancel_Click(); });
  // The flag also goes up for the two identifying numbers, not just the name. It later decides
  // whether btnOk_Click asks about changing existing sales.
  for (QLineEdit* e : {textName, txtProdId, txtProdNom})
    connect(e, &QLineEdit::textEdited, this, [this] { NameChanged = true; });
  // The card previews keys: Enter saves and Esc cancels from any field.
  for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
}

TfmProductEditor::~TfmProductEditor() {
}

QLineEdit* TfmProductEditor::amountEdit(const QString& name) {
  // Four decimals, as money is stored, up to the largest amount.
  auto* e = new TNumberLine({4, double(TMoney::kMaxUnits) / double(TMoney::kScale), true}, this);
  e->setObjectName(name);
  // No further character once the text is longer than 15 characters.
  e->setMaxLength(16);
  return e;
}

// The position here is the index into TProductCard::Prices, for loading and saving alike:
// Prices[3] belongs to textPriceOPT1. An order that differs from that array would put prices under
// the wrong captions. The index must be 0 to 7; nothing checks it.
QLineEdit* TfmProductEditor::priceEdit(int index) const {
  QLineEdit* const edits[8] = {textPrice,     textPriceStart, textPriceOPT,  textPriceOPT1,
                               textPriceOPT2, textPriceOPT3,  textPriceMerc, textPriceSale};
  return edits[index];
}

TConnection* TfmProductEditor::db() const { return m_db; }

void TfmProductEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Returning true consumes the key, so Enter adds no line break in the comment and QDialog does not
// act on it a second time. Only the key code is compared, so Shift+Enter saves too.
bool TfmProductEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      btnOk_Click();
      return true;
    }
    if (key == Qt::Key_Escape) {
      btnCancel_Click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfmProductEditor::FormShow() {
  bool found = false;
  m_loaded = ProductStore::Load(*db(), ProductId, &found);
  textName->setText(m_loaded.Name);
  cbUnits->setEditText(m_loaded.Units);
  for (int i = 0; i < 8; ++i) priceEdit(i)->setText(ProductStore::NumberText(m_loaded.Prices[i]));
  kvant->setText(ProductStore::NumberText(m_loaded.Kvant));
  txtProdId->setText(m_loaded.IdentNum);
  txtProdNom->setText(m_loaded.NomNum);
  factCount->setValue(m_loaded.Factq);
  reservCount->setValue(m_loaded.Reserv);
  // The spin boxes show three decimals: compare with what they show.
  m_loaded.Factq = factCount->value();
  // A stored 2.0004 shows as 2.000. Were the stored figure kept, an untouched card would differ
  // from CardValues by 0.0004.
  m_loaded.Reserv = reservCount->value();
  mmNote->setPlainText(m_loaded.Note);
  // The flags are reset after the fields are filled, so they speak only of what happens from now
  // on.
  Saved = false;
  NameChanged = false;
  m_unitEdited = false;
  // Typing starts in the name, whichever field had the focus last time.
  textName->setFocus();
  textName->selectAll();
}

void TfmProductEditor::InitPopup() {
  // The number of the list of units is held in the combo's help key, set in the constructor;
  // without a key, list 0 is asked for.
  const QString list = HelpKey::Of(cbUnits).isEmpty() ? QStringLiteral("0") : HelpKey::Of(cbUnits);
  // Clearing and refilling an editable combo changes its text, so what stood there is kept and put
  // back at the end, also after a failed read.
  const QString text = cbUnits->currentText();
  cbUnits->clear();
  try {
    for (const auto& item : Collections::Values(*db(), list.toLongLong())) cbUnits->addItem(item.Name);
  } catch (const std::exception& e) {
    // The list drops down empty; what is typed is still taken.
    Log::Write(QStringLiteral("Список единиц измерения не прочитан"), e.what());
  }
  cbUnits->setEditText(text);
}

TProductCard TfmProductEditor::CardValues() const {
  TProductCard c;
  c.Name = textName->text();
  // Text that reached the unit field other than by the user's typing or
  // choice there never becomes a unit.
  c.Units = m_unitEdited ? cbUnits->currentText() : m_loaded.Units;
  for (int i = 0; i < 8; ++i) c.Prices[i] = amount(priceEdit(i));
  c.Kvant = amount(kvant);
  c.IdentNum = txtProdId->text();
  c.NomNum = txtProdNom->text();
  c.Factq = factCount->value();
  c.Reserv = reservCount->value();
  // The lines of the comment joined without a separator.
  c.Note = mmNote->toPlainText().split(QLatin1Char('\n')).join(QString());
  return c;
}

void TfmProductEditor::btnOk_Click() {
  // Enter arrives with the focus still inside a field. Moving it to the dialog ends the editing
  // there before the values are read.
  setFocus();
  // Spaces alone do not count as a name; otherwise CardValues passes the text on untrimmed.
  if (textName->text().trimmed().isEmpty()) {
    TPrompter::Instance().Warning(kEmptyNameText);
    textName->setFocus();
    return;
  }
  const TSession& s = m_session;
  try {
    // The row may have gone since the card was shown. Then exists is false, no question about
    // sales is asked, and Save gets id 0 as for a new product.
    bool exists = false;
    ProductStore::Load(*db(), ProductId, &exists);
    const bool rename = exists && NameChanged &&
                        TUtility::AskYesNo(QStringLiteral(
                            "Изменить наименование данного товара в тех продажах, где он фигурирует?"));
    // Save returns the row's id, so after adding a product the card holds its new id. If it
    // throws, ProductId and Saved stay as they were and the card stays open for another try.
    ProductId = ProductStore::Save(*db(), s, exists ? ProductId : 0, GroupId, m_loaded, CardValues(), rename);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
    return;
  } catch (const std::exception& e) {
    // Not one of ours: the user gets our words, the log the reason.
    Log::Write(QStringLiteral("Товар не сохранен"), e.what());
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить товар."));
    return;
  }
  Saved = true;
  accept();
}

// Closing the card by its title bar counts as cancelling too, since FormShow has already lowered
// Saved.
void TfmProductEditor::btnCancel_Click() {
  Saved = false;
  reject();
}
