#include <QDir>
#include <QFile>
#include <QLocale>

#include "Errors.h"
#include "TApplication.h"
#include "TConnection.h"
#include "TMainForm.h"
#include "TPrompter.h"

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
  QDir::setCurrent(QCoreApplication::applicationDirPath());

  QFile pathFile(QStringLiteral("system.dll"));
  QString path;
  if (pathFile.open(QIODevice::ReadOnly))
    path = QString::fromUtf8(pathFile.readAll()).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));

  TConnection connection(path);
  try {
    connection.Open();
  } catch (const TAppError& e) {
    TPrompter::Instance().Error(QStringLiteral("Ошибка соединения с базой данных") + QStringLiteral("\n") +
                                e.Text());
    return 1;
  }

  TMainForm form;
  MainForm = &form;
  form.show();
  return app.exec();
}
