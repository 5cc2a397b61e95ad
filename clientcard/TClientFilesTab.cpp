/*
 * Lists a client's stored files and links in a grid and runs the toolbar commands on them through
 * ClientFiles and StoredFiles. The constructor opens no query itself; the card's LoadFiles hook
 * fills the list. Commands that work on a row first call hasRows, which moves the data set to the
 * grid's row, and then read the fields from the data set. A successful add and an attempted delete
 * go through reload, which queries again for the client in the card's Tag.
 */
#include "TClientFilesTab.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QTableView>
#include "TToolBar.h"
#include <QToolButton>
#include <QVBoxLayout>

#include "CardToolButton.h"
#include "ClientCardTabs.h"
#include "ClientFiles.h"
#include "ClientRegistry.h"
#include "Errors.h"
#include "Log.h"
#include "FileStore.h"
#include "GridColumns.h"
#include "ServiceWindows.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "ClientCardHost.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TclientEditorForm.h"

namespace CF = ClientFiles;

namespace {

// Serves twice: as the captions set in the constructor and as the set of columns reload leaves
// visible. The code also reads f_id and f_FileName from the query, so those fields must stay in
// the list's SQL although they are not shown.
const TGridColumns kFilesColumns = {{"f_Note", "Описание"}, {"f_isLink", "Ссылка"}};

}  // namespace

TClientFilesTab::TClientFilesTab(TclientEditorForm* card, TSession& session)
    : QWidget(card->Page(ClientCardTabs::kFiles)), m_card(card), m_session(session) {
  // Of() looks the tab up by this name, so the two strings must stay the same.
  setObjectName(QStringLiteral("filesTab"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  RzToolbar4 = new TToolBar(this);
  RzToolbar4->setObjectName(QStringLiteral("RzToolbar4"));
  fileAddButton = AddToolButton(RzToolbar4, "fileAddButton", QStringLiteral("Добавить "));
  RzToolButton16 = AddToolButton(RzToolbar4, "RzToolButton16", QStringLiteral("Добавить ссылку"));
  fileOpenButton = AddToolButton(RzToolbar4, "fileOpenButton", QStringLiteral("Открыть "));
  fileSaveButton = AddToolButton(RzToolbar4, "fileSaveButton", QStringLiteral("Сохранить на диск "));
  fileDeleteButton = AddToolButton(RzToolbar4, "fileDeleteButton", QStringLiteral("Удалить "));
  layout->addWidget(RzToolbar4);

  // db() goes through m_card, which the initialiser list has already set.
  fileQuery = new TDataSet(&db(), this);
  fileQuery->setObjectName(QStringLiteral("fileQuery"));
  cxGrid2 = new TGrid(this);
  cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
  cxGrid2->View()->setObjectName(QStringLiteral("cxGridDBTableView5"));
  cxGrid2->SetDataSet(fileQuery);
  // reload finds an entry again by this key after the query is reopened.
  cxGrid2->SetKeyField(QStringLiteral("f_id"));
  SetGridCaptions(cxGrid2, kFilesColumns);
  AddEmptyListLabel(cxGrid2);
  layout->addWidget(cxGrid2, 1);

  dropLabel = new QLabel(CF::kDropNote, this);
  dropLabel->setObjectName(QStringLiteral("dropLabel"));
  dropLabel->setAlignment(Qt::AlignCenter);
  dropLabel->setWordWrap(true);
  layout->addWidget(dropLabel);
  // Being a child of the page does not give the tab a size or place; the page's layout does.
  card->Page(ClientCardTabs::kFiles)->layout()->addWidget(this);

  connect(fileAddButton, &QToolButton::clicked, this, &TClientFilesTab::fileAddButtonClick);
  connect(RzToolButton16, &QToolButton::clicked, this, &TClientFilesTab::RzToolButton16Click);
  connect(fileOpenButton, &QToolButton::clicked, this, &TClientFilesTab::fileOpenButtonClick);
  connect(fileSaveButton, &QToolButton::clicked, this, &TClientFilesTab::fileSaveButtonClick);
  connect(fileDeleteButton, &QToolButton::clicked, this, &TClientFilesTab::fileDeleteButtonClick);
  // A double click or Enter opens the row.
  connect(cxGrid2, &TGrid::RowActivated, this, [this](int row) {
    // fileOpenButtonClick takes no row and asks the grid for its current one, so the activated row
    // has to become current first.
    cxGrid2->SetCurrentRow(row);
    fileOpenButtonClick();
  });
  cxGrid2->View()->installEventFilter(this);

  // The hook captures a bare this, so it may be called only while the tab exists.
  card->Hooks.LoadFiles = [this] { LoadFiles(); };
  card->InstallHoverHints();
}

// findChild searches all descendants, which matters because the tab's parent is the page and not
// the card.
TClientFilesTab* TClientFilesTab::Of(const TclientEditorForm* card) {
  return card ? card->findChild<TClientFilesTab*>(QStringLiteral("filesTab")) : nullptr;
}

TConnection& TClientFilesTab::db() const { return m_card->Db(); }

// More than a test: it also moves the data set to the grid's current row, and callers read Value()
// right after it. With no current row (-1) it takes row 0; a closed or empty list gives false.
bool TClientFilesTab::hasRows() const {
  if (!fileQuery->Active() || fileQuery->IsEmpty()) return false;
  const int row = cxGrid2->CurrentRow();
  return fileQuery->MoveTo(row >= 0 ? row : 0);
}

// Takes the id of the entry to select, or 0 for the first row. After adding entry 57, reload(57)
// selects it; after a delete, reload(0) goes to the top. An empty list selects nothing.
void TClientFilesTab::reload(qint64 current) {
  fileQuery->SQL = CF::ListSql();
  fileQuery->Params = {m_card->Tag};
  fileQuery->Open();
  ShowOnlyColumns(cxGrid2, kFilesColumns);
  cxGrid2->View()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  if (current != 0) cxGrid2->LocateKey(QVariant(current));
  else if (cxGrid2->RowCount() > 0) cxGrid2->SetCurrentRow(0);
}

void TClientFilesTab::LoadFiles() {
  // The host may leave this callback unset, so it is tested before the call.
  if (m_card->Host().ShowQuickHelp) m_card->Host().ShowQuickHelp(CF::kFilesTopic);
  reload(0);
}

// Done, Refused and TooLarge each return from inside the switch with their own outcome. Unreadable
// and exceptions other than TFileStoreError drop through to the general warning at the end, so a
// failure shows one message.
bool TClientFilesTab::AddFile(const QString& path, const QString& description) {
  qint64 id = 0;
  try {
    switch (CF::AddFile(db(), *OpenFileStore(db()), m_session, m_card->Tag, path, description, &id)) {
      case CF::TResult::Done:
        reload(id);
        return true;
      case CF::TResult::Refused:
        TUtility::Warning(kNoRightsText);
        return false;
      case CF::TResult::TooLarge:
        TUtility::Info(CF::kTooLargeText);
        return false;
      case CF::TResult::Unreadable:
        // Leaves the switch only; control goes on to the warning after the try block.
        break;
    }
  } catch (const TFileStoreError& e) {
    // The file store refused the content: its row was taken back.
    TUtility::Warning(e.Text());
    // Returning here keeps the general load warning from following the store's own message.
    return false;
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Файл клиента не загружен"), e.what());
    // Nothing was written: the warning below says so.
  }
  TUtility::Warning(CF::kLoadFailedText);
  return false;
}

// Rights are checked before the dialogs so that a user without them is not asked for a path first.
// AddFile can still answer Refused later.
void TClientFilesTab::fileAddButtonClick() {
  if (!CF::MayChange(db(), m_session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  const QString path = TPrompter::Instance().OpenFileName(QString(), QString(), QString());
  if (path.isEmpty()) return;
  QString description;
  if (!TPrompter::Instance().InputQuery(TPrompter::Caption(), CF::kDescriptionPrompt, description)) return;
  AddFile(path, description);
}

void TClientFilesTab::RzToolButton16Click() {
  if (!CF::MayChange(db(), m_session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  TfmAddLink window(this);
  // The dialog's result code is not used: an empty LinkText is what ends the command without
  // adding.
  window.exec();
  const QString link = window.LinkText;
  if (link.isEmpty()) return;
  qint64 id = 0;
  try {
    // Any result but Done shares the warning below with the exceptions.
    if (CF::AddLink(db(), m_session, m_card->Tag, link, &id) == CF::TResult::Done) {
      reload(id);
      return;
    }
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Ссылка клиента не добавлена"), e.what());
    // Said below.
  }
  TUtility::Warning(CF::kLinkFailedText);
}

void TClientFilesTab::fileOpenButtonClick() {
  if (!hasRows()) return;
  // OpenListed gets the whole data set, so it depends on hasRows having moved it to the wanted
  // row.
  if (!StoredFiles::OpenListed(db(), TFileKind::Client, *fileQuery)) TUtility::Warning(CF::kOpenFailedText);
}

void TClientFilesTab::fileSaveButtonClick() {
  if (!hasRows()) return;
  // A link has no content to save.
  if (fileQuery->Value(QStringLiteral("f_isLink")).toBool()) return;
  const qint64 id = fileQuery->Value(QStringLiteral("f_id")).toLongLong();
  // The value of f_FileName is used as the extension from which SaveName builds the suggested
  // name.
  const QString extension = TUtility::VarToText(fileQuery->Value(QStringLiteral("f_FileName")));
  const QString path = TPrompter::Instance().SaveFileName(QString(), StoredFiles::SaveName(extension), QString());
  if (path.isEmpty()) return;
  // SaveTo can fail by returning false or by throwing; both end in the same warning.
  bool saved = false;
  try {
    saved = StoredFiles::SaveTo(*OpenFileStore(db()), TFileKind::Client, id, path);
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Файл клиента не сохранен на диск"), e.what());
    saved = false;
  }
  if (!saved) TUtility::Warning(CF::kSaveFailedText);
}

// Guests are turned away silently, then come the empty list, the rights and the confirmation, so
// the question is asked only when there is a row and the right to change it.
void TClientFilesTab::fileDeleteButtonClick() {
  const TSession& session = m_session;
  if (session.IsGuest()) return;
  if (!hasRows()) {
    TUtility::Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!CF::MayChange(db(), session, m_card->Tag)) {
    TUtility::Warning(kNoRightsText);
    return;
  }
  if (!TUtility::AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  const qint64 id = fileQuery->Value(QStringLiteral("f_id")).toLongLong();
  try {
    CF::Delete(db(), *OpenFileStore(db()), session, m_card->Tag, id);
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(e.Text());
  }
  // Runs after a reported failure too, so the grid shows what the database holds now.
  reload(0);
}

bool TClientFilesTab::eventFilter(QObject* watched, QEvent* event) {
  // The Delete key deletes only while "Удалить " is enabled for the user.
  if (watched == cxGrid2->View() && event->type() == QEvent::KeyRelease &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete && fileDeleteButton->isEnabled() &&
      !m_session.IsGuest())
    fileDeleteButtonClick();
  // The key is not swallowed: the base class answer lets the view handle it as well.
  return QWidget::eventFilter(watched, event);
}
