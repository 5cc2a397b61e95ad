#include "HoverHelp.h"

namespace HoverHelp {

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

}  // namespace HoverHelp
