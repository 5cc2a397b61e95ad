// Test helper: a workstation that makes documents of one sale, each of the
// template "Счет" with the proposed number. Arguments: database, sale id,
// client number, count. Prints "started" first.
#include <QCoreApplication>
#include <cstdio>

#include "Errors.h"
#include "SaleDocs.h"
#include "TConnection.h"
#include "TSession.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 5) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const qint64 sale = QByteArray(argv[2]).toLongLong();
  const qint64 client = QByteArray(argv[3]).toLongLong();
  const int count = QByteArray(argv[4]).toInt();
  TSession user;
  user.UserId = 1;
  user.UserAccess = kRoleUser;
  user.AutoNumberDocs = true;
  try {
    TConnection c(path);
    c.Open();
    std::printf("started\n");
    std::fflush(stdout);
    SaleDocs::THeader h;
    h.Date = QStringLiteral("01.03.2026");
    h.TypeName = QStringLiteral("Счет");
    h.DocType = QStringLiteral("11");
    for (int i = 0; i < count; ++i) {
      h.Number = SaleDocs::Proposal(c, h.TypeName);
      SaleDocs::Create(c, user, sale, client, h, {}, {}, true);
    }
  } catch (const TAppError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Message));
    return 1;
  }
  return 0;
}
