/*
 * Makes each lookup window on the first call of its accessor and returns the same window on later
 * calls.
 */
#include "TLookupWindows.h"

#include "TLoadAdressToIndex.h"
#include "TLoadBankBIK.h"
#include "TLoadClientINN.h"

TLookupWindows::TLookupWindows(TSession& session) : m_session(session) {}

// Defined here because the unique_ptr members need the complete window types to delete them.
TLookupWindows::~TLookupWindows() = default;

TLoadBankBIK& TLookupWindows::Bank() {
  if (!m_bank) m_bank = std::make_unique<TLoadBankBIK>(m_session);
  return *m_bank;
}

TLoadClientINN& TLookupWindows::Company() {
  if (!m_company) m_company = std::make_unique<TLoadClientINN>(m_session);
  return *m_company;
}

TLoadAdressToIndex& TLookupWindows::Address() {
  if (!m_address) m_address = std::make_unique<TLoadAdressToIndex>();
  return *m_address;
}
