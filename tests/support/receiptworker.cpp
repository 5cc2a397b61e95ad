// Test helper: a second workstation receiving goods. Adds `count` receipts of
// one unit of the product into the database given as the first argument.
#include <QCoreApplication>
#include <cstdio>

#include "Errors.h"
#include "Receipts.h"
#include "TConnection.h"
#include "TSession.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 4) return 2;
  const QString path = QString::fromLocal8Bit(argv[1]);
  const qint64 product = QByteArray(argv[2]).toLongLong();
  const int count = QByteArray(argv[3]).toInt();
  TSession s;
  s.LoggedIn = true;
  s.UserId = 1;
  s.UserAccess = kRoleUser;
  s.CanSklad = true;
  try {
    TConnection c(path);
    c.Open();
    Receipts::TReceiptInput in;
    in.Product = product;
    in.Date = QDate(2026, 3, 1);
    in.Quantity = 1;
    in.Price = 2;
    for (int i = 0; i < count; ++i) {
      in.Number = QString::number(i);
      Receipts::Add(c, s, in);
    }
  } catch (const TAppError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.Text()));
    return 1;
  }
  return 0;
}
