// The mailer over 500 groups and 200,000 addresses: opening it and moving to
// another group with its counts (goal 0.5 s each); loading 10,000 addresses
// from a text file (goal 1 s); loading and saving a 300 KB letter in the
// letter editor (goal 0.3 s each). Each figure is the first of its kind in a
// fresh process on its own copy of the filled database.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "BenchSupport.h"
#include "DatabaseFactory.h"
#include "MailBook.h"
#include "TConnection.h"
#include "THtmlLetterEditor.h"
#include "TSession.h"
#include "TbaseHtmlEdotor.h"
#include "TmailerForm.h"

namespace {

void fill(const QString& path) {
  DatabaseFactory::CreateDatabase(path, QStringLiteral("admin"));
  TConnection c(path);
  c.Open();
  TTransaction t(c);
  for (int g = 0; g < 500; ++g) c.Exec(QStringLiteral("INSERT INTO EMailGroups (f_name) VALUES (@0)"), {QStringLiteral("Группа %1").arg(g)});
  for (int i = 0; i < 200000; ++i)
    c.Exec(QStringLiteral("INSERT INTO EMails (f_group, f_address, f_client) VALUES (@0, @1, @2)"),
           {1 + i % 500, QStringLiteral("client%1@example.ru").arg(i), i % 3 == 0 ? 0 : 1 + i % 7000});
  t.Commit();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  if (!Bench::IsChild(argc, argv)) {
    const QString base = dir.filePath(QStringLiteral("bench.ovdb"));
    fill(base);
    return Bench::RunAndReport({base}, Bench::Runs());
  }
  // The run's own copy: the run adds addresses.
  const QString path = dir.filePath(QStringLiteral("run.ovdb"));
  QFile::copy(Bench::ChildArgs(argc, argv).value(0), path);
  TConnection c(path);
  c.Open();
  TSession& s = Bench::Session();
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleAdmin;

  TmailerForm mailer(s);
  mailer.ProgramDir = dir.path();
  QString status;
  mailer.SetStatusText = [&](const QString& text) { status = text; };
  mailer.resize(1200, 700);
  mailer.show();
  Bench::Measure(QStringLiteral("open the mailer (500 groups, 200,000 addresses)"), 500, [&] {
    mailer.SetConnection(&c);
    mailer.FormShow();
    app.processEvents();
  });
  Bench::Measure(QStringLiteral("move to another group with its counts"), 500, [&] {
    mailer.groupsTableView->setCurrentItem(mailer.groupsTableView->topLevelItem(250));
    app.processEvents();
  });
  Bench::Measure(QStringLiteral("expand that group (400 addresses)"), 500, [&] {
    mailer.groupsTableView->topLevelItem(250)->setExpanded(true);
    app.processEvents();
  });

  const QString list = dir.filePath(QStringLiteral("list.txt"));
  {
    QFile f(list);
    f.open(QIODevice::WriteOnly);
    for (int i = 0; i < 10000; ++i) f.write(QStringLiteral("адрес%1@пример.рф\r\n").arg(i).toUtf8());
  }
  Bench::Measure(QStringLiteral("load 10,000 addresses from a text file"), 1000, [&] {
    MailBook::AddMails(c, s, 250, MailBook::ReadAddressFile(list));
  });

  QString html = QStringLiteral("<html><body>");
  for (int i = 0; html.size() < 300 * 1024 / 2; ++i)
    html += QStringLiteral("<p>Абзац %1: <b>уважаемые</b> клиенты, <i>скидки</i> до <span style=\"color:#ff0000\">%2%</span>.</p>")
                .arg(i)
                .arg(i % 50);
  html += QStringLiteral("</body></html>");
  const QString letter = dir.filePath(QStringLiteral("mail.html"));
  {
    THtmlLetterEditor w;
    w.LoadBytes(html.toUtf8());
    w.SaveFile(letter);
  }
  TbaseHtmlEdotor editor;
  editor.FileName = letter;
  Bench::Measure(QStringLiteral("load a %1 KB letter into the editor").arg(QFileInfo(letter).size() / 1024), 300,
                 [&] { editor.LoadFile(); });
  Bench::Measure(QStringLiteral("save the letter"), 300, [&] { editor.BtnSaveClick(); });
  return 0;
}
