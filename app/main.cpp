#include <QDir>
#include <QLocale>
#include <memory>

#include "TApplication.h"
#include "TMainForm.h"
#include "Tdata.h"
#include "TfmLanConnect.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  // The windows the start needs, in this order: the main window, the database
  // location window, then the data module, which chooses and opens the database.
  auto mainForm = std::make_unique<TMainForm>();
  MainForm = mainForm.get();
  auto lanConnect = std::make_unique<TfmLanConnect>();
  fmLanConnect = lanConnect.get();
  auto dataModule = std::make_unique<Tdata>();
  data = dataModule.get();
  data->DataModuleCreate();
  if (data->StartFailed) return 0;  // no database chosen: end without the window

  // The login goes here, before the main window is shown.

  MainForm->show();
  const int rc = app.exec();
  data = nullptr;
  fmLanConnect = nullptr;
  MainForm = nullptr;
  return rc;
}
