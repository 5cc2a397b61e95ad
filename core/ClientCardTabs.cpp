/*
 * Holds the fixed tables behind the client card's tabs and keeps the list of hidden tabs in a
 * small text file. The tables are built on the first call and handed out by reference, so callers
 * share one copy for the whole run. ReadHiddenTabs and WriteHiddenTabs share a format of one page
 * index per line, and reading drops whatever is not a tab that may be hidden.
 */
#include "ClientCardTabs.h"

#include <QFile>
#include <QSaveFile>

#include "Errors.h"

namespace ClientCardTabs {

// The rows follow TPage, so the position of a row equals its Index; keep it that way when adding a
// page. The two rows without a right, kInfo and kOther, are also the two that ReadHiddenTabs
// refuses to hide.
const std::vector<TTabInfo>& Tabs() {
  static const std::vector<TTabInfo> tabs = {
      {kInfo, "InfoTabSheet", "Основные", {QStringLiteral("ClientMain")}, nullptr},
      {kAddresses, "adressesTabSheet", "Адреса", {QStringLiteral("ClientAdress")}, &TSession::CanAdress},
      {kContacts, "contactTabSheet", "Сотрудники и контакты", {QStringLiteral("ClientContact")},
       &TSession::CanContacts},
      {kRelations, "relationTabSheet", "Отношения", {QStringLiteral("ClientRelation")}, &TSession::CanRelations},
      {kSales, "SalesTabSheet", "Продажи и документы", {QStringLiteral("MainSaleDoc")}, &TSession::CanDocsClient},
      {kBanks, "bangTabSheet", "Реквизиты и банки(паспорт)",
       {QStringLiteral("ClientRecvz"), QStringLiteral("ClientBank")}, &TSession::CanRecvizit},
      {kReminders, "ReminderTabSheet", "Напоминания", {QStringLiteral("ClientRemember")}, &TSession::CanRemembers},
      {kFiles, "filesTabSheet", "Файлы", {QStringLiteral("ClientFiles")}, &TSession::CanFiles},
      {kNote, "noteTabSheet", "Примечание", {QStringLiteral("ClientPrimech")}, &TSession::CanComment},
      {kOther, "OtherTabSheet", "Прочее", {}, nullptr},
      {kAccess, "usersTabSheet", "Доступ", {QStringLiteral("ClientAccess")}, &TSession::CanAccess},
  };
  return tabs;
}

QList<int> ReadHiddenTabs(const QString& path) {
  QFile f(path);
  // Only the missing file is created, and that can throw TFileError when the folder is not
  // writable. A file that exists but cannot be opened just counts as hiding nothing.
  if (!f.exists()) {
    WriteHiddenTabs(path, {});
    return {};
  }
  QList<int> out;
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  for (const QString& line : lines) {
    bool ok = false;
    const int n = line.trimmed().toInt(&ok);
    if (ok && ((n >= kAddresses && n <= kNote) || n == kAccess) && !out.contains(n)) out << n;
  }
  return out;
}

void WriteHiddenTabs(const QString& path, const QList<int>& tabs) {
  // QSaveFile writes to a temporary file and replaces the real one on commit, so a failed write
  // leaves the earlier settings in place.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
    throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
  for (int n : tabs) f.write(QByteArray::number(n) + '\n');
  // A write that failed in the loop is reported here too, because commit then returns false; that
  // is why the single writes are not checked.
  if (!f.commit()) throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
}

// Each tag is a TPage index and must be one that ReadHiddenTabs accepts, otherwise the choice
// would be lost at the next read.
const std::vector<TSettingsItem>& SettingsItems() {
  static const std::vector<TSettingsItem> items = {
      {"Адреса", 1},         {"Сотрудники и контакты", 2}, {"Отношения", 3}, {"Продажи и документы", 4},
      {"Реквизиты и банки", 5}, {"Напоминания", 6},        {"Файлы", 7},     {"Примечание", 8},
      {"Доступ", 10},
  };
  return items;
}

// The keys are object names of controls, so renaming a control means changing its row here. The
// number of infoVerticalGrid is also kMainInfoTopic in the header; change both together.
const std::vector<THoverTopic>& HoverTopics() {
  static const std::vector<THoverTopic> topics = {
      {"saveInfoButton", 18412},        {"infoVerticalGrid", 7739},      {"resetInfoButton", 18433},
      {"btnAddOtherType", 3346},        {"btnDeleteOtherType", 34687},   {"editOtherBtn", 86514},
      {"addressVerticalGrid", 3983},    {"RzToolbar8", 72549},           {"cbAddressSrc", 56291},
      {"cbAddressDest", 44961},         {"btnCopyAddress", 97194},       {"saveAddressBtn", 64745},
      {"contactVerticalGrid", 2009},    {"contactToolbar", 53939},       {"contactAddButton", 83377},
      {"contactEditButton", 62036},     {"contactLoadButton", 96051},    {"contactDeleteButton", 96052},
      {"contactGridDBTableView1", 96054}, {"relVerticalGrid", 98060},    {"RzToolbar1", 98061},
      {"relAddButton", 98062},          {"relEditButton", 98063},        {"btnLoadRel", 98064},
      {"relPlanCheck", 98065},          {"relInsertFile", 98068},        {"relDeleteButton", 98069},
      {"relFileOpen", 98073},           {"relFileDelete", 98074},        {"cxGridDBTableView2", 98077},
      {"cxGridDBTableView6", 97059},    {"btnSaveCodes", 97050},         {"btnResetCodes", 97051},
      {"cxVerticalGrid2", 97052},       {"bangVerticalGrid", 97053},     {"newBangButton", 97055},
      {"editBangButton", 97056},        {"LoadBangButton", 97057},       {"deleteBangButton", 97058},
      {"cxGridDBTableView1", 97059},    {"cxVerticalGrid1", 99080},      {"btnNewRemind", 99081},
      {"btnSaveRemind", 99082},         {"btnLoadRemind", 99083},        {"btnDeleteRemind", 99084},
      {"cxGridDBTableView4", 99085},    {"cxGridDBTableView5", 10010},   {"fileAddButton", 10011},
      {"fileOpenButton", 10012},        {"fileSaveButton", 10013},       {"fileDeleteButton", 10014},
      {"noteMemo", 10015},              {"btnSaveNote", 10016},          {"btnLoadNote", 10017},
      {"namesList", 10020},             {"userList", 10021},             {"allowEditList", 10022},
  };
  return topics;
}

}  // namespace ClientCardTabs
