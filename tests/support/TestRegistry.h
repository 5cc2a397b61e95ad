#pragma once
// The tests of one layer share one program: each test class registers itself
// under its file's name ("tst_money" for tst_money.cpp) and the program's main
// runs the class its first argument names, in a process of its own, with the
// same application object QTEST_MAIN would make. CTest runs every class as a
// test of its own ("tests_core tst_money").
#include <QtTest>

#include <functional>

namespace TestRegistry {

using TRunner = std::function<int(int argc, char** argv)>;

// Registers the runner of the test class of `file` (its __FILE__); true.
bool Add(const char* file, TRunner run);

// The program's main: argv[1] names the test; the rest goes to QtTest.
int Main(int argc, char** argv);

}  // namespace TestRegistry

#define ORVANTA_TEST_RUNNER(TestObject, ...)                                 \
  [](int argc, char** argv) -> int {                                         \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();       \
    __VA_ARGS__                                                              \
    TestObject tc;                                                           \
    QTEST_SET_MAIN_SOURCE_PATH                                               \
    return QTest::qExec(&tc, argc, argv);                                    \
  }

// In place of QTEST_MAIN: the application QtTest chooses for the libraries linked.
#define ORVANTA_TEST_MAIN(TestObject) \
  [[maybe_unused]] const bool orvantaTestRegistered = TestRegistry::Add(__FILE__, ORVANTA_TEST_RUNNER(TestObject, QTEST_MAIN_SETUP()))

// In place of QTEST_GUILESS_MAIN: a QCoreApplication.
#define ORVANTA_TEST_GUILESS_MAIN(TestObject) \
  [[maybe_unused]] const bool orvantaTestRegistered =   \
      TestRegistry::Add(__FILE__, ORVANTA_TEST_RUNNER(TestObject, QTEST_QAPP_SETUP(QCoreApplication)))
