/*
 * Binds control names to help topic numbers in two fixed tables, one per window, and hands them
 * out by constant reference. Each table is a local static, built on the first call of its function
 * and kept until the program ends, so callers may hold the reference. The tables stay separate
 * because the windows reuse names: btnDocEdit means topic 6783 in the main window but 71561 in the
 * sale editor. The names are matched as text, so renaming a control means changing its entry too.
 */
#include "HoverHelp.h"

namespace HoverHelp {

// Several names may share a topic, as btnLoadFromExcel and RzToolButton3 share 70021. TabSheet8 is
// the one entry that sets Always, so topic 6 is shown again even when it is already on screen.
const std::vector<THoverTopic>& MainWindowTopics() {
  static const std::vector<THoverTopic> topics = {
      {"newClientButton", 4}, {"TabSheet8", 6, true}, {"tree", 7}, {"addSampleBtn", 5445},
      {"noFilterBtn", 1408}, {"execfilterBtn", 3642}, {"autosearch", 5577}, {"edtClientFilter", 9395},
      {"cbFilterMode", 2026}, {"deleteClientButton", 6590}, {"noFilterBtn2", 8908}, {"clientInfo", 5316},
      {"removeFromGroupBtn", 71789}, {"sampleBar", 33715}, {"RzToolButton1", 4505}, {"docFilter", 118},
      {"docFilterMode", 7387}, {"RzPanel19", 232}, {"btnDocEdit", 6783}, {"btnDocDelete", 8035},
      {"BtnDocPrint", 9374}, {"BtnMonthView", 7555}, {"statBtn", 7060}, {"DocGridDBTableView1", 8813},
      {"cxGridDBTableView5", 33335}, {"RzToolButton13", 20337}, {"BtnViewDetails", 5295},
      {"BtnViewList1", 1607}, {"ReportTableView", 2117}, {"btnChartToImage", 68866},
      {"BtnReportPrint", 68867}, {"BtnChatrTableToExcel", 68868}, {"btnCalNew", 3291},
      {"btnCalEdit", 1116}, {"btnCalDelete", 1639}, {"btnCalClose", 7189}, {"btnCalOpen", 4661},
      {"gotoClientBtn", 25664}, {"RzPanel20", 44904}, {"cxGridDBTableView1", 33335},
      {"UsersButton", 10060}, {"NastrSist", 41587}, {"RzToolButton14", 47278}, {"SaveDBButton", 47993},
      {"DBPathButton", 50104}, {"SynchButton", 59998}, {"btnLoadFromExcel", 70021}, {"RzToolButton3", 70021},
  };
  return topics;
}

// A caption and its field carry the same number, so moving from cxLabel2 to cbDate stays on 21341
// and does not show the topic again. No entry here sets Always. The groups follow the editor's
// pages, but the list is flat, so a name has to be unique across all the pages.
const std::vector<THoverTopic>& SaleEditorTopics() {
  static const std::vector<THoverTopic> topics = {
      // "Основное"
      {"cxGridDBTableView2", 21337}, {"cxLabel1", 21340}, {"textNumber", 21340}, {"cxLabel2", 21341},
      {"cbDate", 21341}, {"cxLabel9", 21345}, {"cbCurrency", 21345}, {"cxLabel10", 21346}, {"textSumm", 21346},
      {"cxLabel3", 21347}, {"cxLabel11", 21347}, {"textSummNDS", 21347}, {"textSummNoDiscount", 21347},
      {"cxLabel14", 21339}, {"mmNote", 21339},
      // status page
      {"rgCloseState1", 71554}, {"cxLabel8", 21341}, {"textDateShipment", 21341}, {"cxLabel7", 21337},
      {"commentStatus", 21339},
      // "Оплаты"
      {"otherGridDBTableView", 71557}, {"totalSum2", 97200}, {"cxLabel_Dolg", 97201}, {"cxLabel_oplata", 97201},
      // "Документы и шаблоны"
      {"cxGridDBTableView1", 71558}, {"btnDocAdd", 71559}, {"BtnPrintPreview", 71560}, {"btnDocEdit", 71561},
      {"btnDocDelete", 71562}, {"RzToolButton10", 71563}, {"RzToolButton9", 71564}, {"RzToolButton11", 71565},
      // "Файлы"
      {"cxGridDBTableView3", 71566},
      // "Исполнители"
      {"cxGridDBTableView4", 71567}, {"RzToolButton1", 71567}, {"deleteUserBtn", 71567}, {"BtnView", 71567},
      {"RzLabel1", 71567}, {"cxGridDBTableView5", 71568}, {"RzToolButton2", 71568}, {"RzToolButton3", 71568},
      {"BtnView1", 71568}, {"RzLabel3", 71568}, {"RzLabel2", 71568}, {"RzLabel4", 71568}, {"RzLabel5", 71568},
      {"RzLabel6", 71568},
      // "Отношения"
      {"cxGridDBTableView6", 21337},
      // "Затраты"
      {"RzLabel7", 71568},
      // "Доп. параметры"
      {"infoGrid", 21338}, {"cxLabel5", 21338}, {"saveInfoButton", 21338}, {"resetInfoButton", 21338},
      {"btnAddOtherType", 21338}, {"btnDeleteOtherType", 21338}, {"editOtherBtn", 21338},
  };
  return topics;
}

}  // namespace HoverHelp
