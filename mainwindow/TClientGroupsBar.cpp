/*
 * Runs a bar of buttons, one for each stored client group, and the commands that change those
 * groups. LoadClientGroups turns the rows of GroupStore into buttons, and each button hands its
 * clicks, drops and context menu back to the bar through callbacks. The bar's Tag ties the
 * handlers together: a click or a context menu sets it, and the menu commands and the remove
 * button act on it. SetConnection has to come before the first load, because without a connection
 * the bar gets no group buttons and writes nothing.
 */
#include "TClientGroupsBar.h"

#include <QDragMoveEvent>
#include <QLayout>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QTableView>

#include "Errors.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGrid.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientListForm.h"
#include "HelpKey.h"
#include "TFlowLayout.h"

namespace {

// Must equal the number of items the constructor puts into the layout before the first group
// button, because GroupButtons starts counting there. With 3 groups the layout holds 7 items and
// the groups are items 4 to 6.
constexpr int kFixedControls = 4;  // add, remove, spacer, help

}  // namespace

// ---------------------------------------------------------------- group button

void TGroupButton::dragEnterEvent(QDragEnterEvent* event) {
  // A button whose CanDrop was not set refuses the drag. Qt sends move and drop events only to a
  // widget that accepted the enter event.
  if (CanDrop && CanDrop(this, event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

// Asked again on each move, so the cursor shows a refusal as soon as CanDrop changes its answer.
void TGroupButton::dragMoveEvent(QDragMoveEvent* event) {
  if (CanDrop && CanDrop(this, event->mimeData())) event->acceptProposedAction();
  else event->ignore();
}

void TGroupButton::dropEvent(QDropEvent* event) {
  // The test is repeated at the drop itself, so Drop runs only for data that CanDrop accepts at
  // that moment.
  if (!CanDrop || !CanDrop(this, event->mimeData())) {
    event->ignore();
    return;
  }
  QList<qint64> clients;
  // The keys travel in the mime data as variants and are turned into 64-bit client ids here, so
  // the bar's handler needs to know nothing of the drag format.
  for (const QVariant& k : TDataSetModel::KeysFromMime(event->mimeData())) clients << k.toLongLong();
  if (Drop) Drop(this, clients);
  // The drop is reported as a copy whatever action was proposed: clients join the group and also
  // stay in the list, so the drag source has no moved rows to take away.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// ---------------------------------------------------------------- the bar

TClientGroupsBar::TClientGroupsBar(TMainForm* main, TSession& session, TclientListForm* list, QWidget* parent)
    : QWidget(parent), m_main(main), m_session(session), m_list(list) {
  setObjectName(QStringLiteral("sampleBar"));
  m_flow = new TFlowLayout(this);
  // Adds each control to the layout as it is made, so the order of the calls below is the order on
  // the bar.
  const auto tool = [this](const char* name, const QString& caption, const QString& hint) {
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_flow->addWidget(b);
    return b;
  };
  addSampleBtn = tool("addSampleBtn", QStringLiteral("Группа быстрого перехода"), QStringLiteral("Добавить новую группу"));
  removeFromGroupBtn = tool("removeFromGroupBtn", QStringLiteral("Удалить клиента из группы"), {});
  // Stays disabled until sampleClick shows a group that has clients.
  removeFromGroupBtn->setEnabled(false);
  auto* spacer = new QWidget(this);
  spacer->setObjectName(QStringLiteral("sampleSpacer"));
  spacer->setFixedSize(8, 1);
  m_flow->addWidget(spacer);
  RzToolButton26 = tool("RzToolButton26", QStringLiteral("?"), {});
  HelpKey::Set(RzToolButton26, QStringLiteral("FastPanel"));

  // One menu serves all the group buttons. It does not know which button opened it, so the
  // button's id is put into Tag before the menu appears.
  sampleMenu = new QMenu(this);
  sampleMenu->setObjectName(QStringLiteral("sampleMenu"));
  const auto item = [this](const char* name, const QString& caption) {
    QAction* a = sampleMenu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  clearSampleItem = item("clearSampleItem", QStringLiteral("Очистить"));
  N4 = item("N4", QStringLiteral("Переименовать"));
  sampleMenu->addSeparator();
  deleteSampleItem = item("deleteSampleItem", QStringLiteral("Удалить"));
  sampleMenu->addSeparator();
  GetEMailsItem = item("GetEMailsItem", QStringLiteral("Список E-Mail'ов"));

  connect(addSampleBtn, &QToolButton::clicked, this, &TClientGroupsBar::addSampleBtnClick);
  connect(removeFromGroupBtn, &QToolButton::clicked, this, &TClientGroupsBar::removeFromGroupBtn_Click);
  connect(RzToolButton26, &QToolButton::clicked, this, [this] {
    if (m_main) m_main->ShowButtonHelp(RzToolButton26);
  });
  connect(clearSampleItem, &QAction::triggered, this, &TClientGroupsBar::clearSampleItemClick);
  connect(N4, &QAction::triggered, this, &TClientGroupsBar::N4Click);
  connect(deleteSampleItem, &QAction::triggered, this, &TClientGroupsBar::deleteSampleItemClick);
  connect(GetEMailsItem, &QAction::triggered, this, [this] {
    if (GetGroupEMails) GetGroupEMails(Tag);
  });
}

// True means the command must stop, and the user has already been told why. Callers test the
// connection first, so without one they return with no message.
bool TClientGroupsBar::refuseGuest() const {
  if (ClientVisibility::MayChange(m_session)) return false;
  TUtility::Warning(kNoRightsText);
  return true;
}

// The layout itself is the list of groups, so no second container has to be kept in step with it.
// The result is a separate list, which lets callers remove buttons while they loop over it.
QList<TGroupButton*> TClientGroupsBar::GroupButtons() const {
  QList<TGroupButton*> out;
  for (int i = kFixedControls; i < m_flow->count(); ++i)
    if (auto* b = qobject_cast<TGroupButton*>(m_flow->itemAt(i)->widget())) out << b;
  return out;
}

TGroupButton* TClientGroupsBar::GroupButton(int id) const {
  for (TGroupButton* b : GroupButtons())
    if (b->Tag == id) return b;
  return nullptr;
}

// Rebuilds the buttons from the table. The old ones leave the layout before they are deleted; a
// second call therefore replaces them instead of adding duplicates. Tag is left alone, so the
// current group survives the reload.
void TClientGroupsBar::LoadClientGroups() {
  for (TGroupButton* b : GroupButtons()) {
    m_flow->removeWidget(b);
    delete b;
  }
  if (!m_db) return;
  for (const TClientGroup& g : GroupStore::List(*m_db)) AddGroupButton(g.Name, g.Id);
}

TGroupButton* TClientGroupsBar::AddGroupButton(const QString& name, int id) {
  auto* b = new TGroupButton(this);
  // The object name carries the id: group 12 becomes "sample12".
  b->setObjectName(QStringLiteral("sample%1").arg(id));
  b->setText(QStringLiteral(" ") + name + QStringLiteral("  "));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->Tag = id;
  // Kept apart from the caption, which has padding spaces around it. N4Click offers this plain
  // name for editing.
  b->GroupName = name;
  b->CanDrop = [this](TGroupButton* button, const QMimeData* mime) { return sample_DragOver(button, mime); };
  b->Drop = [this](TGroupButton* button, const QList<qint64>& clients) { sample_DragDrop(button, clients); };
  connect(b, &QToolButton::clicked, this, [this, b] { sampleClick(b->Tag); });
  // The button with exactly this name gets no context menu, so it cannot be cleared, renamed or
  // deleted from there.
  if (name != QStringLiteral("Все группы")) {
    b->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& pos) {
      // Tag has to be set before the menu opens, since the menu's commands read it.
      sample_ContextPopup(b);
      sampleMenu->popup(b->mapToGlobal(pos));
    });
  }
  m_flow->addWidget(b);
  // Needed when a group is added while the bar is already on screen. Before that, showing the bar
  // shows its children too.
  if (b->parentWidget() && b->parentWidget()->isVisible()) b->show();
  return b;
}

// ---------------------------------------------------------------- commands

void TClientGroupsBar::addSampleBtnClick() {
  // Rights are checked before the prompt, so a guest is not asked for a name that could not be
  // saved.
  if (!m_db || refuseGuest()) return;
  QString name;
  if (!TPrompter::Instance().InputQuery(
          QStringLiteral("Новая группа"),
          QStringLiteral("Созданная группа позволяет привязать к ней список клиентов для быстрого перехода к нему. После "
                         "создания группы переместите в неё с помощью левой кнопки мыши необходимых клиентов."),
          name))
    return;
  const int id = GroupStore::Add(*m_db, m_session, name);
  AddGroupButton(name, id);
}

void TClientGroupsBar::sampleClick(int group) {
  if (!m_list) return;
  if (m_main) m_main->ShowWait(true, QStringLiteral("Переход ко группе"));
  // The list is loaded before the button state is worked out, because RowCount below must count
  // the rows of the new group. The empty second argument passes no search text.
  m_list->LoadClients(group, {});
  Tag = group;
  removeFromGroupBtn->setEnabled(group != 0 && m_list->RowCount() > 0);
  // A group replaces a search or a folder as the source of the list, so both of those lose their
  // marks. Either callback may be unset.
  if (ClearSearchText) ClearSearchText();
  if (ClearTreeSelection) ClearTreeSelection();
  if (m_main) m_main->ShowWait(false, {});
}

bool TClientGroupsBar::sample_DragOver(TGroupButton* button, const QMimeData* mime) const {
  // Accepts only rows that carry client keys, and only for a real group: id 0 stands for all
  // clients and has no members to add.
  return button && button->Tag != 0 && mime && mime->hasFormat(TDataSetModel::KeysMimeType()) &&
         ClientVisibility::MayChange(m_session);
}

void TClientGroupsBar::sample_DragDrop(TGroupButton* button, const QList<qint64>& clients) {
  if (!button || button->Tag == 0 || !m_db || refuseGuest()) return;
  GroupStore::AddMembers(*m_db, m_session, clients, button->Tag);
}

void TClientGroupsBar::sample_ContextPopup(TGroupButton* button) {
  if (button) Tag = button->Tag;
}

void TClientGroupsBar::clearSampleItemClick() {
  if (Tag == 0) {
    TUtility::Info(QStringLiteral("Невозможно очистить это"));
    return;
  }
  if (!m_db || refuseGuest()) return;
  GroupStore::Clear(*m_db, m_session, Tag);
  // Reads the group again at once, so the list shows it without its members.
  if (m_list) m_list->LoadClients(Tag, {});
}

void TClientGroupsBar::N4Click() {
  if (Tag == 0) {
    TUtility::Info(QStringLiteral("Группу \"Все\" переименовать невозможно."));
    return;
  }
  if (!m_db || refuseGuest()) return;
  TGroupButton* button = GroupButton(Tag);
  // The current name is the starting text of the prompt; it is empty if no button has this id.
  QString name = button ? button->GroupName : QString();
  if (!TPrompter::Instance().InputQuery(QStringLiteral("Название группы"), QStringLiteral("Укажите новое название группы"),
                                        name))
    return;
  GroupStore::Rename(*m_db, m_session, Tag, name);
  // All the buttons are built again, so the caption, GroupName and the order follow the table.
  LoadClientGroups();
}

void TClientGroupsBar::deleteSampleItemClick() {
  if (Tag == 0) {
    TUtility::Info(QStringLiteral("Группу \"Все\" удалить невозможно."));
    return;
  }
  if (!m_db || refuseGuest()) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить данную группу?"))) return;
  GroupStore::Delete(*m_db, m_session, Tag);
  // The button is looked up after the question and the deletion, and only this one is removed, so
  // the others need no reload.
  if (TGroupButton* b = GroupButton(Tag)) {
    m_flow->removeWidget(b);
    delete b;
  }
  // The deleted id must not stay current, or later commands would act on a group that is gone. The
  // list goes back to group 0.
  Tag = 0;
  removeFromGroupBtn->setEnabled(false);
  if (m_list) m_list->LoadClients(0, {});
}

void TClientGroupsBar::removeFromGroupBtn_Click() {
  if (!m_list || !m_db || Tag == 0) return;
  const QVariantList selected = m_list->listGrid->SelectedKeys();
  // An empty selection ends quietly, before any message about rights or question to confirm.
  if (selected.isEmpty()) return;
  if (refuseGuest()) return;
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранных клиентов из группы?"))) return;
  QList<qint64> clients;
  for (const QVariant& k : selected) clients << k.toLongLong();
  GroupStore::RemoveMembers(*m_db, m_session, clients, Tag);
  m_list->Reload();
}
