// Files and links of a sale on the sale editor's page "Файлы", and files
// dropped anywhere on the editor.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "ClientFiles.h"
#include "CardToolButton.h"
#include "Errors.h"
#include "Log.h"
#include "FileStore.h"
#include "SaleFiles.h"
#include "ServiceWindows.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGrid.h"
#include "TGridSetup.h"
#include "TKeyHook.h"
#include "TPrompter.h"
#include "TSession.h"
#include "TUtility.h"
#include "TfmSaleEditor.h"
#include "TSaleFilesPage.h"
#include "HelpKey.h"

namespace SF = SaleFiles;

namespace {

// Only these two columns are laid out; the handlers below read f_id and f_FileName from the
// dataset by name, so the list query has to return them as well.
const std::vector<TColumn> kFileColumns = {{"f_Note", "Описание", true}, {"f_isLink", "Ссылка", true}};

}  // namespace

// Builds the list, the command bar and the note about dropping, then wires the commands. The list
// stays closed until OpenFiles is called; fileRow answers false until then.
TSaleFilesPage::TSaleFilesPage(TfmSaleEditor& editor, TConnection* db, TSession& session, QWidget* page)
    : QObject(page), m_editor(editor), m_db(db), m_session(session) {
  auto* col = new QVBoxLayout(page);
  fileQuery = new TDataSet(m_db, this);
  fileQuery->setObjectName(QStringLiteral("fileQuery"));
  cxGridDBTableView3 = new TGrid(page);
  cxGridDBTableView3->setObjectName(QStringLiteral("cxGridDBTableView3"));
  cxGridDBTableView3->SetDataSet(fileQuery);
  cxGridDBTableView3->SetKeyField(QStringLiteral("f_id"));
  addEmptyText(cxGridDBTableView3);
  col->addWidget(cxGridDBTableView3, 1);

  RzToolbar4 = new QWidget(page);
  RzToolbar4->setObjectName(QStringLiteral("RzToolbar4"));
  auto* bar = new QHBoxLayout(RzToolbar4);
  bar->setContentsMargins(0, 0, 0, 0);
  btnFileAdd = MakeToolButton(RzToolbar4, "btnFileAdd", QStringLiteral("Добавить"));
  RzToolButton21 = MakeToolButton(RzToolbar4, "RzToolButton21", QStringLiteral("Добавить ссылку"));
  btnFileExec = MakeToolButton(RzToolbar4, "btnFileExec", QStringLiteral("Открыть"));
  btnFileSave = MakeToolButton(RzToolbar4, "btnFileSave", QStringLiteral("Сохранить на диск"));
  btnFileDelete = MakeToolButton(RzToolbar4, "btnFileDelete", QStringLiteral("Удалить"));
  QToolButton* help = MakeToolButton(RzToolbar4, "RzToolButton16", QStringLiteral("?"));
  HelpKey::Set(help, QStringLiteral("SaleFiles"));
  for (QToolButton* b : {btnFileAdd, RzToolButton21, btnFileExec, btnFileSave, btnFileDelete}) bar->addWidget(b);
  bar->addStretch();
  bar->addWidget(help);
  col->addWidget(RzToolbar4);
  auto* dropLabel = new QLabel(ClientFiles::kDropNote, page);
  dropLabel->setObjectName(QStringLiteral("fileDropLabel"));
  dropLabel->setWordWrap(true);
  col->addWidget(dropLabel);

  // Dropping is switched on for the whole editor and not just this page. This class handles no
  // drop event itself: the paths have to be passed to AddDroppedFile.
  m_editor.setAcceptDrops(true);
  // The result of exec() is not looked at: an empty LinkText is the only sign of a cancelled
  // dialog, and RzToolButton21Click stops on it.
  AskLink = [this] {
    TfmAddLink window(&m_editor);
    window.exec();
    return window.LinkText;
  };
  connect(btnFileAdd, &QToolButton::clicked, this, &TSaleFilesPage::btnFileAdd_Click);
  connect(RzToolButton21, &QToolButton::clicked, this, &TSaleFilesPage::RzToolButton21Click);
  connect(btnFileExec, &QToolButton::clicked, this, &TSaleFilesPage::btnFileExec_Click);
  connect(btnFileSave, &QToolButton::clicked, this, &TSaleFilesPage::btnFileSaveClick);
  connect(btnFileDelete, &QToolButton::clicked, this, &TSaleFilesPage::btnFileDelete_Click);
  // A double click or Enter opens the row; Delete deletes it.
  connect(cxGridDBTableView3, &TGrid::RowActivated, this, [this](int row) {
    // The activated row is made current first, because btnFileExec_Click takes no row number and
    // finds its row through the grid's current one.
    cxGridDBTableView3->SetCurrentRow(row);
    btnFileExec_Click();
  });
  // The key goes through the same handler as the button, so the right to change the sale and the
  // confirmation apply here too.
  cxGridDBTableView3->View()->installEventFilter(
      new TKeyHook(cxGridDBTableView3, Qt::Key_Delete, [this] { btnFileDelete_Click(); }));
}

void TSaleFilesPage::OpenFiles() {
  fileQuery->SQL = SF::ListSql();
  fileQuery->Params = {m_editor.Tag};
  fileQuery->Open();
  layoutColumns(cxGridDBTableView3, kFileColumns);
  // Set after the columns are laid out; both of them then share the full width of the grid.
  cxGridDBTableView3->View()->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
}

// Moves the dataset to the grid's current row, so that the callers can read its fields with
// Value(). A grid without a current row reports a negative number and the first record is taken:
// -1 becomes 0, while 3 stays 3. False means the list is closed or empty, or the move failed; the
// callers must not read any field then.
bool TSaleFilesPage::fileRow() {
  if (!fileQuery->Active() || fileQuery->IsEmpty()) return false;
  const int row = cxGridDBTableView3->CurrentRow();
  return fileQuery->MoveTo(row >= 0 ? row : 0);
}

// Asks for a path and a description, stores the file and shows it in the list. Cancelling either
// dialog ends the command before the store is opened, so nothing has been written by then.
void TSaleFilesPage::btnFileAdd_Click() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  const QString path = ask.OpenFileName(QString(), QString(), QString());
  if (path.isEmpty()) return;
  QString description;
  if (!ask.InputQuery(TPrompter::Caption(), ClientFiles::kDescriptionPrompt, description)) return;
  qint64 id = 0;
  bool added = false;
  try {
    // There are three ways to fail: the store's own error, whose text is shown as it is; another
    // exception, which is logged; and a result other than Done. The last two share the general
    // message below.
    added = SF::AddFile(*m_db, *OpenFileStore(*m_db), session, {m_editor.ClientId, m_editor.Tag, m_editor.SaleNumberText()}, path,
                        description, &id) == SF::TResult::Done;
  } catch (const TFileStoreError& e) {
    ask.Warning(e.Text());  // the store refused the content: its row was taken back
    return;
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Файл продажи не загружен"), e.what());
    added = false;  // nothing was written: said below
  }
  if (!added) {
    ask.Warning(ClientFiles::kLoadFailedText);
    return;
  }
  // The list is reread before the key is looked for, since the rows loaded earlier do not contain
  // the new file.
  OpenFiles();
  cxGridDBTableView3->LocateKey(id);
}

// Works like btnFileAdd_Click but needs no file store, as a link is only text. An exception is
// logged and then reported with the same message as a result other than Done.
void TSaleFilesPage::RzToolButton21Click() {
  if (!m_editor.RequireChange()) return;
  // AskLink can be replaced from outside, and calling an empty std::function throws, so an unset
  // one counts as a cancelled dialog.
  const QString link = AskLink ? AskLink() : QString();
  if (link.isEmpty()) return;
  qint64 id = 0;
  bool added = false;
  try {
    added = SF::AddLink(*m_db, m_session, {m_editor.ClientId, m_editor.Tag, m_editor.SaleNumberText()}, link, &id) ==
            SF::TResult::Done;
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Ссылка продажи не добавлена"), e.what());
    added = false;
  }
  if (!added) {
    TPrompter::Instance().Warning(ClientFiles::kLinkFailedText);
    return;
  }
  OpenFiles();
  cxGridDBTableView3->LocateKey(id);
}

// Stores a batch of dropped files after a single question for all of them. Each file succeeds or
// fails by itself: if the second of three is refused, it is named in a warning while the first and
// the third are stored. The list is reread once, at the end.
void TSaleFilesPage::AddDroppedFile(const QStringList& paths) {
  const TSession& session = m_session;
  if (paths.isEmpty() || !m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  if (!ask.AskYesNo(SF::kDropQuestion)) return;
  const std::unique_ptr<FileStore> store = OpenFileStore(*m_db);
  for (const QString& path : paths) {
    bool added = false;
    try {
      added = SF::AddDropped(*m_db, *store, session, {m_editor.ClientId, m_editor.Tag, m_editor.SaleNumberText()}, path) == SF::TResult::Done;
    } catch (const TFileStoreError& e) {
      ask.Warning(e.Text() + QLatin1Char('\n') + SF::FileNameOf(path));
      // Skips the general warning at the end of the loop, so a refused file is reported once and
      // not twice.
      continue;
    } catch (const std::exception& e) {
      Log::Write(QStringLiteral("Перетащенный файл продажи не загружен"), e.what());
      added = false;
    }
    // A file that cannot be stored is named; the next one is still stored.
    if (!added) ask.Warning(ClientFiles::kLoadFailedText + QLatin1Char('\n') + SF::FileNameOf(path));
  }
  OpenFiles();
}

// Needs no right to change the sale, as it only reads. fileRow must come first: OpenListed is
// given the dataset and not a key, so it works on the record the dataset stands on.
void TSaleFilesPage::btnFileExec_Click() {
  if (!fileRow()) return;
  if (!StoredFiles::OpenListed(*m_db, TFileKind::Sale, *fileQuery))
    TPrompter::Instance().Warning(ClientFiles::kOpenFailedText);
}

void TSaleFilesPage::btnFileSaveClick() {
  if (!fileRow()) return;
  // A link has no content to save.
  if (fileQuery->Value(QStringLiteral("f_isLink")).toBool()) return;
  const qint64 id = fileQuery->Value(QStringLiteral("f_id")).toLongLong();
  // The stored f_FileName is used only to build the name offered in the save dialog; the content
  // itself is found by id.
  const QString extension = TUtility::VarToText(fileQuery->Value(QStringLiteral("f_FileName")));
  TPrompter& ask = TPrompter::Instance();
  const QString path = ask.SaveFileName(QString(), StoredFiles::SaveName(extension), QString());
  if (path.isEmpty()) return;
  bool saved = false;
  try {
    saved = StoredFiles::SaveTo(*OpenFileStore(*m_db), TFileKind::Sale, id, path);
  } catch (const std::exception& e) {
    Log::Write(QStringLiteral("Файл продажи не сохранен на диск"), e.what());
    saved = false;
  }
  if (!saved) ask.Warning(ClientFiles::kSaveFailedText);
}

// The right is checked before the list, so a user who may not change the sale never gets as far as
// the message about an empty list.
void TSaleFilesPage::btnFileDelete_Click() {
  const TSession& session = m_session;
  if (!m_editor.RequireChange()) return;
  TPrompter& ask = TPrompter::Instance();
  if (!fileRow()) {
    ask.Info(QStringLiteral("В списке нет записей."));
    return;
  }
  if (!ask.AskYesNo(QStringLiteral("Удалить выбранную запись?"))) return;
  const qint64 id = fileQuery->Value(QStringLiteral("f_id")).toLongLong();
  try {
    SF::Delete(*m_db, *OpenFileStore(*m_db), session, {m_editor.ClientId, m_editor.Tag, m_editor.SaleNumberText()}, id);
  } catch (const TAppError& e) {
    ask.Error(QStringLiteral("Не удалось удалить: ") + e.Message);
  }
  // Reread after a failure as well, so the list shows what the database holds now and not what it
  // held before the attempt.
  OpenFiles();
}

// Opening and saving to disk are left out: they do not change the sale and need no right to change
// it.
QList<QWidget*> TSaleFilesPage::Commands() const { return {btnFileAdd, RzToolButton21, btnFileDelete}; }
