#pragma once
#include <memory>

struct TSession;
class TLoadAdressToIndex;
class TLoadBankBIK;
class TLoadClientINN;

// The lookup windows of one window that opens them (a card, the organisations
// window): each made on first use and deleted with its owner, so that it keeps
// its last search for that owner only.
class TLookupWindows {
public:
  explicit TLookupWindows(TSession& session);
  ~TLookupWindows();
  TLookupWindows(const TLookupWindows&) = delete;
  TLookupWindows& operator=(const TLookupWindows&) = delete;

  TLoadBankBIK& Bank();
  TLoadClientINN& Company();
  TLoadAdressToIndex& Address();

private:
  TSession& m_session;
  std::unique_ptr<TLoadBankBIK> m_bank;
  std::unique_ptr<TLoadClientINN> m_company;
  std::unique_ptr<TLoadAdressToIndex> m_address;
};
