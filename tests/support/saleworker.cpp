// Test helper: a workstation that saves one sale over and over, moving it
// between "Открыта" and "Оплачено с отгрузкой", so that each entry ships its
// lines. Arguments: database, sale id, rounds. Prints "started" first.
#include <QCoreApplication>
#include <cstdio>

#include "Errors.h"
#include "SaleStore.h"
#include "TConnection.h"
#include "TSession.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const qint64 sale = QByteArray(argv[2]).toLongLong();
  const int rounds = QByteArray(argv[3]).toInt();
  TSession admin;
  admin.UserId = 1;
  admin.UserAccess = kRoleAdmin;
  try {
    TConnection c(path);
    c.Open();
    SaleStore::TSaleInput in;
    in.ClientId = c.Scalar(QStringLiteral("SELECT f_Client FROM Sales WHERE f_Id = @0"), {sale}).toLongLong();
    in.Number = QStringLiteral("1");
    in.Date = QStringLiteral("01.03.2026");
    std::printf("started\n");
    std::fflush(stdout);
    for (int i = 0; i < rounds; ++i) {
      for (int code : {0, 6}) {
        in.StatusCode = code;
        const auto saved = SaleStore::SaveSale(c, admin, sale, in);
        if (!saved.Saved) {
          std::fprintf(stderr, "%s\n", qPrintable(saved.Error));
          return 1;
        }
      }
    }
  } catch (const TAppError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
    return 1;
  }
  return 0;
}
