#pragma once
#include <sqlite3.h>

#include <optional>

#include "TConnection.h"

// Small services shared by the rules of the client card's tabs.
namespace ClientCardRules {

// A write transaction of its own, or the caller's when one is already open.
class TJoinedTransaction {
public:
  explicit TJoinedTransaction(TConnection& db) {
    if (sqlite3_get_autocommit(db.Handle())) m_own.emplace(db);
  }
  void Commit() {
    if (m_own) m_own->Commit();
  }

private:
  std::optional<TTransaction> m_own;
};

}  // namespace ClientCardRules
