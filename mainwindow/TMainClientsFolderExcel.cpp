// "Экспорт в Excel" of the folder tree: the folder's clients in a workbook in
// the program's folder, opened with the desktop's program.
#include <QDir>

#include "Log.h"
#include "Errors.h"
#include "FileOpener.h"
#include "FolderExport.h"
#include "TConnection.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TPrompter.h"
#include "TSession.h"

void TMainClientsPage::Excel1Click(int folder, const QString& nodeText) {
  TConnection* db = m_main.RegistryConnection();
  if (!db || !db->Connected()) return;
  const QString path = QDir(m_main.ProgramFolderPath()).filePath(FolderExport::FileName(nodeText));
  try {
    FolderExport::Write(path, FolderExport::Rows(*db, m_session, folder));
  } catch (const TFileError& e) {
    Log::Write(QStringLiteral("Экспорт папки в MS Excel: файл не записан"), e.what());
    TPrompter::Instance().Error(QStringLiteral("Не удалось сохранить файл\n") + e.Text());
    return;
  } catch (const TAppError& e) {
    Log::Write(QStringLiteral("Экспорт папки в MS Excel не выполнен"), e.what());
    TPrompter::Instance().Error(e.Text());
    return;
  }
  FileOpener::OpenWrittenFile(path);
}
