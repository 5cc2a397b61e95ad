// The main window's help and about commands, amounts in words for documents,
// and the layout files of its grids.
#include <QLabel>
#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLabel>
#include <QSaveFile>

#include "Log.h"
#include "AmountWords.h"
#include "Errors.h"
#include "ProgramFolder.h"
#include "TGrid.h"
#include "THelpWindow.h"
#include "TMainClientsPage.h"
#include "TMainForm.h"
#include "TMainProductsPage.h"
#include "TPrompter.h"
#include "TaboutForm.h"
#include "TclientListForm.h"
#include "TfmProductTreeForm.h"
#include "TUtility.h"
#include "TDataSet.h"
#include "HelpKey.h"

namespace {

// Selects the pair of TGrid calls for a file: Widths uses SaveColumnWidths and LoadColumnWidths,
// Layout uses SaveLayout and LoadLayout.
enum class LayoutKind { Widths, Layout };

// The name serves both as the key under which the grid was registered and as the name given to
// TGrid::LayoutFile. A null name marks the place of panel.ini in the save order.
struct LayoutFile {
  const char* name;
  LayoutKind kind;
};

// The main window restores these at its first show, in this order …
const LayoutFile kRestoreOrder[] = {
    {"DocGrid", LayoutKind::Widths},        {"orgGrid", LayoutKind::Widths},
    {"cxGrid1", LayoutKind::Widths},        {"ClientListGrid", LayoutKind::Layout},
    {"SaleMainGrid", LayoutKind::Layout},   {"DocMainGrid", LayoutKind::Layout},
    {"CalendarGrid", LayoutKind::Layout},
};

// … and saves these at its close, in this order (panel.ini before the last).
const LayoutFile kSaveOrder[] = {
    {"DocGrid", LayoutKind::Widths},        {"ClientListGrid", LayoutKind::Layout},
    {"SaleMainGrid", LayoutKind::Layout},   {"DocMainGrid", LayoutKind::Layout},
    {"SaleClientGrid", LayoutKind::Layout}, {"DocClientGrid", LayoutKind::Layout},
    {"orgGrid", LayoutKind::Widths},        {"cxGrid1", LayoutKind::Widths},
    {nullptr, LayoutKind::Widths},  // panel.ini
    {"CalendarGrid", LayoutKind::Layout},
};

const QString kTopicNotFound = QStringLiteral("Данный раздел справки не найден!");
const QString kHelpNotFound = QStringLiteral("Файл справки не найден");

}  // namespace

// A filled ProgramDir overrides the default folder. Help, contacts and layout files all go through
// this method, so they move together.
QString TMainForm::ProgramFolderPath() const {
  return ProgramDir.isEmpty() ? ProgramFolder::DefaultDir() : ProgramDir;
}

// ---------------------------------------------------------------- help and about

namespace {

THelpBook helpBook(const QString& programDir) {
  const QDir dir(programDir);
  return THelpBook(dir.filePath(QStringLiteral("help.ini")),
                   QDir::cleanPath(dir.filePath(QStringLiteral("../Reports/help"))));
}

}  // namespace

void TMainForm::InstallHelp() {
  // Calls OpenHelpPage directly. Going through OpenHelpKey would come back to this callback
  // without end.
  OpenHelpTopic = [this](const QString& key) { return OpenHelpPage(key); };
}

// True only when the page was really shown. A missing index is reported as an error and a topic
// that cannot be found as plain information; both give false.
bool TMainForm::OpenHelpPage(const QString& key) {
  const THelpBook book = helpBook(ProgramFolderPath());
  QString page;
  switch (book.PageForTopic(key, &page)) {
    case THelpBook::TLookup::Found:
      return HelpWindow()->ShowPage(page);
    case THelpBook::TLookup::NoIni:
      TPrompter::Instance().Error(QStringLiteral("Не удалось открыть файл ") +
                                  QDir::toNativeSeparators(book.IniPath()));
      return false;
    default:
      TPrompter::Instance().Info(kTopicNotFound);
      return false;
  }
}

void TMainForm::ShowButtonHelp(QObject* sender) {
  const auto* button = qobject_cast<QAbstractButton*>(sender);
  // A sender that is null or not a button is ignored without a message.
  if (!button) return;
  OpenHelpKey(HelpKey::Of(button));
}

void TMainForm::OpenHelpKey(const QString& key) {
  // An installed callback gets the key instead of the help window, and its result is not used.
  if (OpenHelpTopic) OpenHelpTopic(key);
  else OpenHelpPage(key);
}

void TMainForm::GotoClient(qint64 clientId) {
  ShowWait(true, QStringLiteral("Переход к клиенту"));
  GotoClientId = int(clientId);
  // The client is located before the page is switched, so the list already stands on it when page
  // 0 appears. If the clients page does not exist yet, only GotoClientId carries the choice.
  if (m_clientsPage) m_clientsPage->List()->LocateClient(int(clientId));
  pageControl->setCurrentIndex(0);
  ShowWait(false, QStringLiteral("Переход к клиенту"));
}

void TMainForm::ReloadProductList() {
  // The tree is null until the products page has built it; then there is nothing to reopen.
  if (TfmProductTreeForm* tree = m_productsPage->ProductTree()) TUtility::Reopen(tree->productQuery);
}

bool TMainForm::ShowHelpStart() {
  const QString start = helpBook(ProgramFolderPath()).StartPage();
  // An empty start page ends the test before HelpWindow() is called, so no window is created just
  // to report a missing file.
  return !start.isEmpty() && HelpWindow()->ShowPage(start);
}

void TMainForm::helpBtn1Click_() {
  if (!ShowHelpStart()) TPrompter::Instance().Warning(kHelpNotFound);
}

THelpWindow* TMainForm::HelpWindow() {
  // Created at the first need without a parent, which makes it a window of its own, and used again
  // for later pages.
  if (!m_helpWindow) m_helpWindow = new THelpWindow;
  return m_helpWindow;
}

TaboutForm* TMainForm::AboutForm() {
  if (!aboutForm) {
    aboutForm = new TaboutForm(this);
    // Set once, when the form is created; the contacts are filled in again at every opening.
    aboutForm->_version->setText(Version);
  }
  return aboutForm;
}

void TMainForm::aboutButtonClick() {
  // The installation's own contacts, from v.ini beside the program.
  const ProgramFolder::Contacts c = ProgramFolder::ReadContacts(ProgramFolderPath());
  AboutForm()->SetContacts(c.EMail, c.Web, c.Phones);
  AboutForm()->exec();
}

// ---------------------------------------------------------------- amounts in words

QString TMainForm::NumberToWords(int n, bool masculine) { return AmountWords::NumberToWords(n, masculine); }

QString TMainForm::MoneyToWords(double amount) { return AmountWords::AmountToWords(amount); }

// ---------------------------------------------------------------- grid layout files

void TMainForm::SaveGridColumnWidths(const TGrid* view, const QString& name) const {
  // A null grid is skipped without an error, here and in the three methods below. Each of them
  // builds the path with the same TGrid::LayoutFile call, so what is saved under a name is found
  // again under that name.
  if (view) view->SaveColumnWidths(TGrid::LayoutFile(ProgramFolderPath(), name));
}

void TMainForm::LoadGridColumnWidths(TGrid* view, const QString& name) const {
  if (view) view->LoadColumnWidths(TGrid::LayoutFile(ProgramFolderPath(), name));
}

void TMainForm::SaveGridLayout(const TGrid* view, const QString& name) const {
  if (view) view->SaveLayout(TGrid::LayoutFile(ProgramFolderPath(), name));
}

void TMainForm::LoadGridLayout(TGrid* view, const QString& name) const {
  if (view) view->LoadLayout(TGrid::LayoutFile(ProgramFolderPath(), name));
}

void TMainForm::SavePanels() const {
  const QString path = QDir(ProgramFolderPath()).filePath(QStringLiteral("panel.ini"));
  QSaveFile f(path);
  // Nothing is written between open and commit, so panel.ini ends up empty. QSaveFile puts the new
  // file in place only at commit, so a failure leaves an existing one as it was.
  if (!f.open(QIODevice::WriteOnly) || !f.commit()) throw TFileError(QStringLiteral("Не удалось записать файл ") + path);
}

void TMainForm::LoadPanels() const {
  QFile f(QDir(ProgramFolderPath()).filePath(QStringLiteral("panel.ini")));
  // A missing or unreadable file is not an error.
  if (f.open(QIODevice::ReadOnly)) f.readAll();  // it keeps no settings
}

// The name must match an entry in the two order tables, or the grid is neither restored nor saved
// with the others. Registering a name again replaces the earlier grid.
void TMainForm::RegisterGridLayout(const QString& name, TGrid* view) { m_layoutGrids.insert(name, view); }

void TMainForm::RestoreGridLayouts() {
  for (const LayoutFile& f : kRestoreOrder) {
    TGrid* grid = m_layoutGrids.value(QString::fromLatin1(f.name));
    // Grids that are created on demand may not be registered yet, so a missing one is simply
    // passed over.
    if (!grid) continue;
    if (f.kind == LayoutKind::Widths) LoadGridColumnWidths(grid, QString::fromLatin1(f.name));
    else LoadGridLayout(grid, QString::fromLatin1(f.name));
    // No layout stored yet (a first run): no caption is cut off.
    if (!QFile::exists(TGrid::LayoutFile(ProgramFolderPath(), QString::fromLatin1(f.name)))) grid->FitColumnsToCaptions();
  }
  LoadPanels();
}

bool TMainForm::SaveGridLayouts() {
  QStringList errors;
  for (const LayoutFile& f : kSaveOrder) {
    // The try is inside the loop, so one file that cannot be written does not keep the remaining
    // grids from being saved.
    try {
      // The null entry must be handled before the name is used for a lookup; its Widths kind has
      // no meaning.
      if (!f.name) {
        SavePanels();
        continue;
      }
      const TGrid* grid = m_layoutGrids.value(QString::fromLatin1(f.name));
      // A grid that never got its columns (its query failed or never ran)
      // would write an empty layout over the saved one.
      if (!grid || grid->ColumnCount() == 0) continue;
      if (f.kind == LayoutKind::Widths) SaveGridColumnWidths(grid, QString::fromLatin1(f.name));
      else SaveGridLayout(grid, QString::fromLatin1(f.name));
    } catch (const TAppError& e) {
      Log::Write(QStringLiteral("Раскладка таблицы не сохранена"), e.what());
      errors << e.Text();
    }
  }
  // All failures are shown in a single message, one per line, instead of a dialog for each grid.
  // The result is false if at least one file failed.
  if (!errors.isEmpty()) TPrompter::Instance().Error(errors.join(QLatin1Char('\n')));
  return errors.isEmpty();
}
