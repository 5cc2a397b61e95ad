#pragma once
#include <QObject>
#include <array>
#include <functional>

#include "ClientAddresses.h"

struct TSession;
class QComboBox;
class TToolBar;
class QToolButton;
class TPropertyGrid;
class TPropertyRow;
class TclientEditorForm;

// The card's "Адреса" tab: the legal, actual and correspondence address part
// by part, each composing its full address while it is edited.
class TClientAddressesTab : public QObject {
  Q_OBJECT
public:
  TClientAddressesTab(TclientEditorForm* card, TSession& session);

  // The lookup by postal index: true when it found an address (filled into
  // found); the card sets it.
  std::function<bool(const QString& index, ClientAddresses::TAddress& found)> IndexLookup;

  void LoadAddresses();
  void saveAddressBtnClick();
  void btnCopyAddressClick();
  // The index button of an address (0 legal, 1 actual, 2 correspondence).
  void IndexButtonClick(int kind);
  void ComposeAddress(int kind);

  // The rows of one address as texts, and back.
  ClientAddresses::TAddress Rows(int kind) const;
  void SetRows(int kind, const ClientAddresses::TAddress& address);
  TPropertyRow* Row(int kind, int part) const { return m_rows[kind][part]; }

  // Part texts remembered from the last load or edit, per address.
  struct TRemembered {
    QString Region, City, Street, Index;
  };
  std::array<TRemembered, ClientAddresses::kKindCount> Remembered;

  TPropertyGrid* addressVerticalGrid;
  TToolBar* RzToolbar8;
  QComboBox *cbAddressSrc, *cbAddressDest;
  QToolButton *btnCopyAddress, *saveAddressBtn;

private:
  void onValueChanged(TPropertyRow* row);

  TclientEditorForm* m_card;
  TSession& m_session;
  std::array<std::array<TPropertyRow*, 10>, ClientAddresses::kKindCount> m_rows{};
};
