/*
 * Shows who may view and edit the client in three lists whose rows belong together, and stores
 * each click immediately. A click passes from itemChanged to the handler of its list and on to
 * writeChange, which checks the rights, writes, and reads everything again on failure. Row i of
 * every list and userIdes[i] describe the same user, so the four are always cleared and filled
 * together. Since Qt reports changes made by code like clicks, m_filling is set during them to
 * keep them from being written.
 */
#include "TClientAccessTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "ClientCardTabs.h"
#include "ClientRegistry.h"
#include "ClientUserChecks.h"
#include "Errors.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace CU = ClientUserChecks;

TClientAccessTab::TClientAccessTab(TclientEditorForm* card, TSession& session) : QWidget(card->Page(ClientCardTabs::kAccess)), m_card(card), m_session(session) {
  setObjectName(QStringLiteral("accessTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(QStringLiteral("  Доступ для пользователей"), this);
  title->setObjectName(QStringLiteral("accessTitleLabel"));
  layout->addWidget(title);
  auto* heads =
      new QLabel(QStringLiteral(" Пользователь                           | Просмотр | Редактирование |"), this);
  heads->setObjectName(QStringLiteral("accessHeadsLabel"));
  heads->setWordWrap(true);  // on a narrow card the heads go to a second line
  layout->addWidget(heads);
  auto* row = new QHBoxLayout;
  // Lists appear from left to right in the order they are created, which has to agree with the
  // headings above.
  const auto list = [&](const char* name) {
    auto* l = new QListWidget(this);
    l->setObjectName(QString::fromLatin1(name));
    row->addWidget(l);
    return l;
  };
  namesList = list("namesList");
  userList = list("userList");
  allowEditList = list("allowEditList");
  layout->addLayout(row, 1);
  card->Page(ClientCardTabs::kAccess)->layout()->addWidget(this);
  connect(userList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { itemChanged(userList, i); });
  connect(allowEditList, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { itemChanged(allowEditList, i); });
  card->Hooks.LoadAccess = [this] { LoadAccess(); };
}

// Searches by the object name set in the constructor; a null card or a card without this tab gives
// null.
TClientAccessTab* TClientAccessTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientAccessTab*>(QStringLiteral("accessTab")) : nullptr;
}

void TClientAccessTab::LoadAccess() { LoadUserChecks(); }

void TClientAccessTab::setCheck(QListWidget* list, int index, bool checked, bool enabled) {
  QListWidgetItem* item = list->item(index);
  // The former value is restored instead of false, because LoadUserChecks calls this in the middle
  // of its own filling and must stay silent afterwards.
  const bool was = m_filling;
  m_filling = true;
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  // Changes the enabled flag alone and leaves the item checkable.
  item->setFlags(enabled ? (item->flags() | Qt::ItemIsEnabled) : (item->flags() & ~Qt::ItemIsEnabled));
  m_filling = was;
}

void TClientAccessTab::LoadUserChecks() {
  m_filling = true;
  userList->clear();
  allowEditList->clear();
  namesList->clear();
  userIdes.clear();
  const QVector<CU::TUserCheck> checks = CU::LoadUserChecks(m_card->Db(), m_card->Tag);
  for (int i = 0; i < checks.size(); ++i) {
    const CU::TUserCheck& c = checks[i];
    namesList->addItem(c.Login);
    userIdes << QString::number(c.UserId);
    for (QListWidget* l : {userList, allowEditList}) {
      // Constructing an item with its list as parent also appends it, so its row equals i.
      auto* item = new QListWidgetItem(l == userList ? QStringLiteral("Просмотр") : QStringLiteral("Редактирование"), l);
      item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
      item->setCheckState(Qt::Unchecked);
    }
    // A viewer with NoDel has both boxes ticked and locked. Without NoDel, the view box is ticked,
    // the edit box follows Edit, and both can be clicked. A user who cannot view keeps a clickable
    // view box, but the edit box is empty and locked.
    if (c.View) {
      setCheck(userList, i, true, !c.NoDel);
      setCheck(allowEditList, i, c.Edit || c.NoDel, !c.NoDel);
    } else {
      setCheck(allowEditList, i, false, false);
    }
  }
  m_filling = false;
}

void TClientAccessTab::itemChanged(QListWidget* list, QListWidgetItem* item) {
  if (m_filling) return;
  const int index = list->row(item);
  const bool checked = item->checkState() == Qt::Checked;
  if (list == userList) userListChange(index, checked);
  else allowEditListChange(index, checked);
}

// The rights are checked on every click, as they may change while the card is open. A refusal by
// either function gives the same warning, while an error shows its own text. An index outside
// userIdes returns false without a message or a reload.
bool TClientAccessTab::writeChange(int index, bool (*change)(TConnection&, qint64, int, bool), bool checked) {
  if (index < 0 || index >= userIdes.size()) return false;
  try {
    if (CU::MayChange(m_card->Db(), m_session, m_card->Tag) &&
        change(m_card->Db(), m_card->Tag, userIdes[index].toInt(), checked))
      return true;
    TUtility::Warning(kNoRightsText);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // The lists show what is stored again.
  LoadUserChecks();
  return false;
}

void TClientAccessTab::userListChange(int index, bool checked) {
  // Editing depends on viewing: granting the view unlocks an empty edit box, and withdrawing it
  // empties and locks that box.
  if (writeChange(index, &CU::userListChange, checked)) setCheck(allowEditList, index, false, checked);
}

void TClientAccessTab::allowEditListChange(int index, bool checked) {
  // The result is not needed: after success the box already shows the click, and after failure the
  // lists have been read again.
  writeChange(index, &CU::allowEditListChange, checked);
}
