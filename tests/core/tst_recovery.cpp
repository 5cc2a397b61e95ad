// Placeholder, filled below.
#include <QtTest>
class TestRecovery : public QObject {
  Q_OBJECT
};
QTEST_MAIN(TestRecovery)
#include "tst_recovery.moc"
