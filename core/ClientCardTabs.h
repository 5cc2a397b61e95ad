#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "HoverHelp.h"
#include "TSession.h"

// The tabs of the client card, which of them the tab settings may hide
// (clietnPages.ini beside the program), the rights that disable them, and
// the quick-help topics of the card's controls.
namespace ClientCardTabs {

enum TPage {
  kInfo = 0,
  kAddresses = 1,
  kContacts = 2,
  kRelations = 3,
  kSales = 4,
  kBanks = 5,
  kReminders = 6,
  kFiles = 7,
  kNote = 8,
  kOther = 9,
  kAccess = 10,
  kPageCount = 11
};

struct TTabInfo {
  int Index;
  const char* Name;     // objectName of the page
  const char* Caption;
  QStringList HelpKeys;  // the hints of the tab's help buttons
  bool TSession::*Right;  // the flag that disables the tab; null: none
};
const std::vector<TTabInfo>& Tabs();

inline const QString kSettingsFile = QStringLiteral("clietnPages.ini");

// The tabs listed in the file (page indexes 1 to 8 and 10; other lines are
// ignored). A missing file is created empty.
QList<int> ReadHiddenTabs(const QString& path);
// Writes one line per tab, in the order given.
void WriteHiddenTabs(const QString& path, const QList<int>& tabs);

// The items of the tab-settings dialog: text and the page index it hides.
struct TSettingsItem {
  const char* Text;
  int Tag;
};
const std::vector<TSettingsItem>& SettingsItems();

// Control → quick-help topic for the whole card.
const std::vector<THoverTopic>& HoverTopics();

// Topics the loaders show.
inline constexpr int kMainInfoTopic = 7739;
inline constexpr int kNoteTopic = 5511;
inline constexpr int kAccessTopic = 8958;

}  // namespace ClientCardTabs
