#pragma once
#include "ClientAddresses.h"
#include "TLookupWindow.h"

// "Загрузка адреса по индексу": finds an address by its postal index and hands
// the found parts back to the window that opened it, which keeps one (made on
// first use).
class TLoadAdressToIndex : public TLookupWindow {
  Q_OBJECT
public:
  explicit TLoadAdressToIndex(QWidget* parent = nullptr);

  QString IndexText;   // put into the search edit when the window is shown
  int Loaded = 0;      // 1 when the user took a found address with "Загрузить"
  QString FoundIndex;  // the index searched last

  void searchClick() override;
  // Closes; Loaded is 1 only when the last search found an address.
  void loadClick() override;
  // Run by the callers after taking the result: FoundIndex becomes the search
  // text and the eight part rows (not the full address) are emptied.
  void ResetParts();

  // Entry point: shows the window modally for the index; true when the user
  // took an address, which is then in found (FullAddress, Index = FoundIndex
  // and the parts; the window's parts are reset). The client card takes it
  // with ClientAddresses::TakeLookup; an own organisation its full address and index.
  bool Ask(const QString& index, ClientAddresses::TAddress& found);

protected:
  void showEvent(QShowEvent* event) override;
};

