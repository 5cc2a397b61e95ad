/*
 * Builds the card's address page, a toolbar above a property grid, and moves three addresses
 * between the database, the grid rows and the composed full texts. A load fills the rows and the
 * Remembered parts; an edit updates Remembered and composes the full text again; a save reads the
 * rows back and hands all three addresses over in one call. The card reaches loading and saving
 * through two hooks set in the constructor. AddressChanged on the card marks unsaved edits and is
 * cleared after a load or a successful save.
 */
#include "ClientAddressesTab.h"

#include <QComboBox>
#include <QLabel>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "ClientCardHost.h"
#include "ClientCardTabs.h"
#include "ClientMainInfo.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "Guarded.h"
#include "TPrompter.h"
#include "TPropertyGrid.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace {

// Positions in ClientAddresses::Parts(), so the order here must follow that table: both index the
// second dimension of m_rows, which has room for ten parts.
enum { kCountry, kIndex, kRegion, kArea, kCity, kStreet, kHouse, kHousing, kOffice, kFull };
constexpr int kAddressTopic = 3983;

QString rowName(int kind, int part) {
  // The actual address's index row is spelled so.
  if (kind == ClientAddresses::kActual && part == kIndex) return QStringLiteral("factindexRow");
  return ClientAddresses::RowPrefix(kind) + QString::fromLatin1(ClientAddresses::Parts()[part].Row);
}

}  // namespace

TClientAddressesTab::TClientAddressesTab(TclientEditorForm* card, TSession& session) : QObject(card), m_card(card), m_session(session) {
  setObjectName(QStringLiteral("addresses"));
  QWidget* body = card->Page(ClientCardTabs::kAddresses);
  RzToolbar8 = new TToolBar(body);
  RzToolbar8->setObjectName(QStringLiteral("RzToolbar8"));
  RzToolbar8->addWidget(new QLabel(QStringLiteral("Продублировать адреса из"), RzToolbar8));
  // The order is the address kind order, because btnCopyAddressClick uses the combo index directly
  // as a kind.
  const QStringList kinds = {QStringLiteral("Юридический"), QStringLiteral("Фактический"),
                             QStringLiteral("Для корреспонденции")};
  cbAddressSrc = new QComboBox(RzToolbar8);
  cbAddressSrc->setObjectName(QStringLiteral("cbAddressSrc"));
  cbAddressSrc->addItems(kinds);
  RzToolbar8->addWidget(cbAddressSrc);
  RzToolbar8->addWidget(new QLabel(QStringLiteral("в"), RzToolbar8));
  cbAddressDest = new QComboBox(RzToolbar8);
  cbAddressDest->setObjectName(QStringLiteral("cbAddressDest"));
  cbAddressDest->addItems(kinds);
  // The source combo starts at its first item, so the pair offered at first is legal to actual.
  cbAddressDest->setCurrentIndex(ClientAddresses::kActual);
  RzToolbar8->addWidget(cbAddressDest);
  btnCopyAddress = new QToolButton(RzToolbar8);
  btnCopyAddress->setObjectName(QStringLiteral("btnCopyAddress"));
  btnCopyAddress->setText(QStringLiteral("Выполнить"));
  btnCopyAddress->setToolTip(QStringLiteral("Выполнить!"));
  RzToolbar8->addWidget(btnCopyAddress);
  saveAddressBtn = new QToolButton(RzToolbar8);
  saveAddressBtn->setObjectName(QStringLiteral("saveAddressBtn"));
  saveAddressBtn->setText(QStringLiteral("Сохранить изменения"));
  RzToolbar8->addWidget(saveAddressBtn);
  body->layout()->addWidget(RzToolbar8);

  addressVerticalGrid = new TPropertyGrid(body);
  addressVerticalGrid->setObjectName(QStringLiteral("addressVerticalGrid"));
  addressVerticalGrid->SetHeaderWidth(240);
  body->layout()->addWidget(addressVerticalGrid);
  TPropertyGrid* g = addressVerticalGrid;
  TPropertyRow* top = g->AddCategory(QStringLiteral("addressCategory"), QStringLiteral("Адреса"));
  static const char* const categories[][2] = {{"infoUrAddressCategory", "Юридический адрес"},
                                               {"infoFactAddressCategory", "Фактический адрес"},
                                               {"infoCorrAddressCategory", "Адрес для корреспонденции"}};
  // The item sources below keep this pointer and use it when they are asked for values, so the
  // connection must live as long as the rows.
  TConnection* db = &card->Db();
  for (int kind = 0; kind < ClientAddresses::kKindCount; ++kind) {
    TPropertyRow* category = g->AddCategory(QString::fromLatin1(categories[kind][0]),
                                            QString::fromUtf8(categories[kind][1]), top);
    for (int part = 0; part < int(ClientAddresses::Parts().size()); ++part) {
      const ClientAddresses::TPart& p = ClientAddresses::Parts()[part];
      const QString name = rowName(kind, part);
      TPropertyRow* row = g->AddRow(name, QString::fromUtf8(p.Caption),
                                    p.List ? TEditorKind::EditCombo : TEditorKind::Line, category);
      // A nonzero List makes the row a combo: its number, as text, becomes the hint and the key
      // under which ListValues finds the items. The name goes to the card's list of reference
      // combos.
      if (p.List) {
        row->Hint = QString::number(p.List);
        const QString list = row->Hint;
        row->SetItemsSource([db, list] { return ClientMainInfo::ListValues(*db, list); });
        card->ReferenceComboRows << name;
      }
      if (part == kIndex) {
        QToolButton* b = row->AddButton(QStringLiteral("Загрузить адрес по индексу"));
        b->setObjectName(name + QStringLiteral("Button"));
        // kind is captured by value, since the loop variable is gone by the time the button is
        // clicked.
        connect(b, &QToolButton::clicked, this, [this, kind] { Guarded([this, kind] { IndexButtonClick(kind); }); });
      }
      m_rows[kind][part] = row;
    }
  }
  connect(g, &TPropertyGrid::changed, this, [this] { m_card->AddressChanged = true; });
  connect(g, &TPropertyGrid::valueChanged, this, &TClientAddressesTab::onValueChanged);
  connect(btnCopyAddress, &QToolButton::clicked, this, &TClientAddressesTab::btnCopyAddressClick);
  connect(saveAddressBtn, &QToolButton::clicked, this, [this] { Guarded([this] { saveAddressBtnClick(); }); });

  // Unlike the button, the save hook runs without Guarded, so an exception from saving passes to
  // whoever calls the hook.
  card->Hooks.LoadAddresses = [this] { LoadAddresses(); };
  card->Hooks.SaveAddresses = [this] { saveAddressBtnClick(); };
}

// Walks the part table and fills each field through its member pointer, so a part added to the
// table needs no code here. The callers in this class commit the open editor first; otherwise text
// still being typed could be missed.
ClientAddresses::TAddress TClientAddressesTab::Rows(int kind) const {
  ClientAddresses::TAddress a;
  for (int part = 0; part < int(ClientAddresses::Parts().size()); ++part) a.*(ClientAddresses::Parts()[part].Field) = m_rows[kind][part]->Text();
  return a;
}

// Writes all parts, empty ones too, so nothing of the previous address stays behind.
void TClientAddressesTab::SetRows(int kind, const ClientAddresses::TAddress& address) {
  for (int part = 0; part < int(ClientAddresses::Parts().size()); ++part) m_rows[kind][part]->SetValue(address.*(ClientAddresses::Parts()[part].Field));
}

void TClientAddressesTab::LoadAddresses() {
  if (m_card->Host().ShowQuickHelp) m_card->Host().ShowQuickHelp(kAddressTopic);
  ClientAddresses::TAddresses addresses;
  ClientAddresses::Load(m_card->Db(), m_card->Tag, addresses);
  for (int kind = 0; kind < ClientAddresses::kKindCount; ++kind) {
    const ClientAddresses::TAddress& a = addresses[kind];
    SetRows(kind, a);
    // Only these four parts are remembered; ComposeAddress takes house, housing and office from
    // the rows.
    Remembered[kind] = {a.Region, a.City, a.Street, a.Index};
  }
  // Cleared after the rows are filled, so that filling them does not count as a user's edit.
  m_card->AddressChanged = false;
}

// Overwrites the full address row, so a full text typed by hand lasts only until the next edit of
// a part that composes it.
void TClientAddressesTab::ComposeAddress(int kind) {
  const TRemembered& r = Remembered[kind];
  const auto& rows = m_rows[kind];
  rows[kFull]->SetValue(
      ClientAddresses::Compose(r.Index, r.Region, r.City, r.Street, rows[kHouse]->Text(), rows[kHousing]->Text(), rows[kOffice]->Text()));
}

void TClientAddressesTab::onValueChanged(TPropertyRow* row) {
  for (int kind = 0; kind < ClientAddresses::kKindCount; ++kind) {
    // A row that is not in this address gives the array size, 10, which the next line skips. For
    // the actual city row, kind 0 gives 10 and kind 1 gives 4 (kCity), so Remembered[1].City is
    // updated and address 1 composed.
    const int part = int(std::find(m_rows[kind].begin(), m_rows[kind].end(), row) - m_rows[kind].begin());
    if (part >= int(ClientAddresses::Parts().size())) continue;
    TRemembered& r = Remembered[kind];
    switch (part) {
      case kIndex: r.Index = row->Text(); break;
      case kRegion: r.Region = row->Text(); break;
      case kCity: r.City = row->Text(); break;
      case kStreet: r.Street = row->Text(); break;
      // Nothing to remember for these, but they must still reach ComposeAddress, which reads their
      // rows.
      case kHouse:
      case kHousing:
      case kOffice: break;
      default: return;  // country, district and the full address compose nothing
    }
    ComposeAddress(kind);
    return;
  }
}

void TClientAddressesTab::saveAddressBtnClick() {
  // Brings the text of an open editor into its row before Rows reads it.
  addressVerticalGrid->CommitEdit();
  m_card->setFocus();
  const TSession& session = m_session;
  // Addresses are stored under the client's id, so the client must exist first. Tag 0 is refused
  // without a query; the second test also catches an id whose client is no longer there.
  if (m_card->Tag == 0 || !ClientMainInfo::ClientExists(m_card->Db(), m_card->Tag)) {
    TUtility::Info(QStringLiteral("Сначала необходимо сохранить сведения о клиенте"));
    return;
  }
  if (session.IsGuest() || !ClientMainInfo::CanEditClient(m_card->Db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  ClientAddresses::TAddresses addresses;
  for (int kind = 0; kind < ClientAddresses::kKindCount; ++kind) addresses[kind] = Rows(kind);
  // A refused save leaves AddressChanged set, so the edits still count as unsaved.
  if (!ClientAddresses::Save(m_card->Db(), session, m_card->Tag, addresses)) return;
  m_card->AddressChanged = false;
  // The host may have left this entry empty. It runs after the flag is cleared, because a failing
  // list reload does not undo the save.
  if (const auto& reload = m_card->Host().ReloadClientListCurrentMode) {
    try {
      reload();
    } catch (const std::exception& e) {
      // Saved already: the list shows the change the next time it is read.
      Log::Write(QStringLiteral("Список клиентов не обновлен после сохранения"), e.what());
    }
  }
}

void TClientAddressesTab::btnCopyAddressClick() {
  addressVerticalGrid->CommitEdit();
  m_card->setFocus();
  const int from = cbAddressSrc->currentIndex(), to = cbAddressDest->currentIndex();
  // A combo with nothing selected gives -1, which must not index m_rows.
  if (from < 0 || to < 0) return;
  // Copies all ten parts, the full text included. With the same address chosen on both sides its
  // own texts are written back.
  SetRows(to, Rows(from));
  m_card->AddressChanged = true;
}

void TClientAddressesTab::IndexButtonClick(int kind) {
  addressVerticalGrid->CommitEdit();
  // Without a lookup, or when it finds nothing, the address stays as it was.
  if (!IndexLookup) return;
  ClientAddresses::TAddress found;
  if (!IndexLookup(m_rows[kind][kIndex]->Text(), found)) return;
  // The lookup result is merged into the current texts rather than written directly, so TakeLookup
  // decides which parts are replaced and the rest go back unchanged.
  ClientAddresses::TAddress a = Rows(kind);
  ClientAddresses::TakeLookup(a, found);
  SetRows(kind, a);
}
