/*
 * Holds the role restrictions of the windows as data: a table of rows, each naming a window, a
 * control in it, the condition under which the row applies and what then happens to the control. A
 * separate function answers whether a condition holds for a session, so applying the rights means
 * walking the rows, asking for each one and carrying out its effect. A second, shorter table pairs
 * tabs of the program with the session flag that belongs to each. Nothing here touches a widget or
 * keeps a session, so both tables are the same for whoever is logged in.
 */
#include "RoleRights.h"

#include "TSession.h"

namespace RoleRights {

namespace {
using W = TRightWhen;
using E = TRightEffect;
}  // namespace

// Every row takes something away; none enables or shows a control. A session that is neither a
// user nor a guest matches no row and keeps everything. Most rows disable; the exceptions are one
// read-only row, one hidden tab and the menus that are switched off. To restrict a further
// control, add a row, and one more for each other role it should apply to.
const std::vector<TRightRule>& Rules() {
  // Window and control name form the key together, because control names repeat: btnOk stands for
  // three different windows, btnAddOtherType for two. They are plain strings that the compiler
  // cannot check, so a control renamed in its window has to be renamed here as well. A control may
  // also appear under several conditions: btnProductEdit is disabled for a user only without the
  // list right, but for a guest regardless of it.
  static const std::vector<TRightRule> rules = {
      // A user: administration of the settings tab.
      {"main", "UsersButton", W::User, E::Disable},
      {"main", "NastrSist", W::User, E::Disable},
      {"main", "SaveDBButton", W::User, E::Disable},
      {"main", "btnLoadFromExcel", W::User, E::Disable},
      {"main", "RzbtnRnB", W::User, E::Disable},
      {"main", "RzbtnSotr", W::User, E::Disable},
      {"main", "RzbtnProductWindowOpen", W::User, E::Disable},
      {"docTemplates", "RzToolButton8", W::UserWithoutTemplateRight, E::Disable},
      {"docTemplates", "RzToolButton15", W::UserWithoutTemplateRight, E::Disable},
      {"docTemplates", "RzToolButton16", W::UserWithoutTemplateRight, E::Disable},
      {"docTemplates", "RzToolButton18", W::UserWithoutTemplateRight, E::Disable},
      {"docTemplates", "RzToolButton19", W::UserWithoutTemplateRight, E::Disable},
      {"card", "VladelecRow", W::User, E::ReadOnly},
      // A user who may not change reference lists.
      {"card", "btnAddOtherType", W::UserWithoutListRight, E::Disable},
      {"card", "btnDeleteOtherType", W::UserWithoutListRight, E::Disable},
      {"card", "editOtherBtn", W::UserWithoutListRight, E::Disable},
      // "Справочник товаров (услуг)" has no button of its own: the catalogue is
      // the products page, whose change commands carry the productTree rows.
      // The reference lists' own commands live in the lists window ("Справочники"):
      // "Добавить", "Редактировать", "Удалить".
      {"otherSpr", "cxButton3", W::UserWithoutListRight, E::Disable},
      {"otherSpr", "cxButton2", W::UserWithoutListRight, E::Disable},
      {"otherSpr", "cxButton1", W::UserWithoutListRight, E::Disable},
      {"main", "BtnSave", W::UserWithoutListRight, E::Disable},
      {"main", "newOrgBtn", W::UserWithoutListRight, E::Disable},
      {"main", "deleteOrgName", W::UserWithoutListRight, E::Disable},
      {"main", "editOutFaceBtn", W::UserWithoutListRight, E::Disable},
      {"main", "addOurFaceBtn", W::UserWithoutListRight, E::Disable},
      {"main", "deleteOurFaceBtn", W::UserWithoutListRight, E::Disable},
      {"productTree", "btnProductEdit", W::UserWithoutListRight, E::Disable},
      {"productTree", "btnProductAdd", W::UserWithoutListRight, E::Disable},
      {"productTree", "btnProductDelete", W::UserWithoutListRight, E::Disable},
      {"productTree", "btnAddGroup", W::UserWithoutListRight, E::Disable},
      {"productTree", "btnDeleteGruuop", W::UserWithoutListRight, E::Disable},
      {"saleEditor", "saveInfoButton", W::UserWithoutListRight, E::Disable},
      {"saleEditor", "btnAddOtherType", W::UserWithoutListRight, E::Disable},
      {"saleEditor", "btnDeleteOtherType", W::UserWithoutListRight, E::Disable},
      {"saleEditor", "editOtherBtn", W::UserWithoutListRight, E::Disable},
      // A guest reads only.
      {"main", "TabSheet5", W::Guest, E::Hide},
      {"main", "UsersButton", W::Guest, E::Disable},
      {"main", "newClientButton", W::Guest, E::Disable},
      {"main", "deleteClientButton", W::Guest, E::Disable},
      {"main", "btnDocCreate", W::Guest, E::Disable},
      {"main", "btnDocDelete", W::Guest, E::Disable},
      {"main", "btnCalNew", W::Guest, E::Disable},
      {"main", "btnCalEdit", W::Guest, E::Disable},
      {"main", "btnCalDelete", W::Guest, E::Disable},
      {"main", "btnCalClose", W::Guest, E::Disable},
      {"main", "btnCalOpen", W::Guest, E::Disable},
      {"productTree", "btnProductEdit", W::Guest, E::Disable},
      {"productTree", "btnProductAdd", W::Guest, E::Disable},
      {"productTree", "btnProductDelete", W::Guest, E::Disable},
      {"productTree", "btnAddGroup", W::Guest, E::Disable},
      {"productTree", "btnDeleteGruuop", W::Guest, E::Disable},
      // A guest is refused the settings a user is refused.
      {"main", "NastrSist", W::Guest, E::Disable},
      {"main", "SaveDBButton", W::Guest, E::Disable},
      {"main", "btnLoadFromExcel", W::Guest, E::Disable},
      {"main", "RzbtnRnB", W::Guest, E::Disable},
      {"main", "RzbtnSotr", W::Guest, E::Disable},
      {"main", "RzbtnProductWindowOpen", W::Guest, E::Disable},
      {"main", "RzToolbar4", W::Guest, E::Disable},
      // The "Организации" group of "Реквизиты и банки" (a window the main window owns).
      {"main", "orgListPanel", W::Guest, E::Disable},
      {"main", "btnAddUserBank", W::Guest, E::Disable},
      {"main", "btnEditUserBank", W::Guest, E::Disable},
      {"main", "btnDeleteUserBank", W::Guest, E::Disable},
      {"main", "sampleBar", W::Guest, E::Disable},
      {"main", "TabSheet8", W::Guest, E::Disable},
      {"main", "addOurFaceBtn", W::Guest, E::Disable},
      {"main", "editOutFaceBtn", W::Guest, E::Disable},
      {"main", "deleteOurFaceBtn", W::Guest, E::Disable},
      {"main", "panelGroups", W::Guest, E::Disable},
      // "Справочник товаров (услуг)": no button, see above.
      // The drop-down of the client's persons on the sale editor's persons page.
      {"saleEditor", "facesMenu", W::Guest, E::NoContextMenu},
      {"main", "clientMenu", W::Guest, E::NoContextMenu},
      {"main", "folderMenu", W::Guest, E::NoContextMenu},
      {"card", "infoToolbar", W::Guest, E::Disable},
      {"card", "contactToolbar", W::Guest, E::Disable},
      {"card", "RzToolbar6", W::Guest, E::Disable},
      {"card", "bangToolbar", W::Guest, E::Disable},
      {"card", "RzToolbar3", W::Guest, E::Disable},
      {"card", "RzToolbar5", W::Guest, E::Disable},
      {"card", "DocCreate", W::Guest, E::Disable},
      {"card", "relInsertFile", W::Guest, E::Disable},
      {"card", "relDeleteButton", W::Guest, E::Disable},
      {"card", "stageInsert", W::Guest, E::Disable},
      {"card", "DocDelete", W::Guest, E::Disable},
      {"card", "stageEdit", W::Guest, E::Disable},
      {"card", "relFileDelete", W::Guest, E::Disable},
      // Stages are added and changed from the card, never deleted there: no
      // delete command to disable.
      {"card", "fileAddButton", W::Guest, E::Disable},
      {"card", "fileDeleteButton", W::Guest, E::Disable},
      {"card", "userList", W::Guest, E::Disable},
      {"card", "btnAddOtherType", W::Guest, E::Disable},
      {"card", "btnDeleteOtherType", W::Guest, E::Disable},
      {"saleEditor", "btnProdAdd", W::Guest, E::Disable},
      {"saleEditor", "btnProdDelete", W::Guest, E::Disable},
      {"saleEditor", "btnOk", W::Guest, E::Disable},
      {"saleEditor", "btnDocAdd", W::Guest, E::Disable},
      {"saleEditor", "btnDocEdit", W::Guest, E::Disable},
      {"saleEditor", "btnDocDelete", W::Guest, E::Disable},
      {"saleEditor", "rgCloseState1", W::Guest, E::Disable},
      {"saleEditor", "RzToolbar2", W::Guest, E::Disable},
      {"saleEditor", "btnFileAdd", W::Guest, E::Disable},
      {"saleEditor", "btnFileDelete", W::Guest, E::Disable},
      {"saleEditor", "facesPanel", W::Guest, E::Disable},
      {"saleEditor", "infoToolbar", W::Guest, E::Disable},
      {"saleEditor", "RzToolbar5", W::Guest, E::Disable},
      {"stageEditor", "btnOk", W::Guest, E::Disable},
      {"newProduct", "btnOk", W::Guest, E::Disable},
      {"newProduct", "textProductName", W::Guest, E::Disable},
  };
  // The table is built on the first call and lives until the program ends, so the reference may be
  // kept.
  return rules;
}

// Conditions are not exclusive, so each row has to be asked for separately. Take a user with
// MayChangeCollections off and MayDeleteTemplates on: User and UserWithoutListRight both hold,
// UserWithoutTemplateRight does not. He gets VladelecRow read-only and the lists window's buttons
// disabled, while the template buttons stay usable.
bool Holds(TRightWhen when, const TSession& session) {
  switch (when) {
    case TRightWhen::User:
      return session.IsUser();
    // The missing right counts only together with the user role. A session whose IsUser is false
    // does not match here even with the flag off, which is why the guest rows repeat many of the
    // same controls.
    case TRightWhen::UserWithoutListRight:
      return session.IsUser() && !session.MayChangeCollections;
    case TRightWhen::Guest:
      return session.IsGuest();
    // Works like the list right but reads its own flag, so the two rights can be given
    // independently.
    case TRightWhen::UserWithoutTemplateRight:
      return session.IsUser() && !session.MayDeleteTemplates;
  }
  // Reached only by a value outside the cases above. A condition added to the enum without a case
  // here would end up false, and its rows would silently restrict nothing.
  return false;
}

// Each entry stores a pointer to a session member, not a value. The flag is read only when the
// pointer is applied to a session, as in session.*flag, so the table stays right after another
// user logs in.
const std::vector<TFeatureTab>& FeatureTabs() {
  // TabSheet8 is also in the table of rules, where it is disabled for a guest. A change to that
  // tab's rights has to consider both places.
  static const std::vector<TFeatureTab> tabs = {
      {"DocsTabSheet", &TSession::CanReestr},
      {"skladTabSheet", &TSession::CanSklad},
      {"ReportsTabSheet", &TSession::CanReport},
      {"dateTabSheet", &TSession::CanCalendar},
      {"TabSheet8", &TSession::CanSender},
  };
  // As with the rules, one shared table built on first use; callers get a read-only reference, not
  // a copy.
  return tabs;
}

}  // namespace RoleRights
