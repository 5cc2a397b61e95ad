#include "TestRegistry.h"

#include <QFileInfo>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace TestRegistry {
namespace {

std::map<std::string, TRunner>& runners() {
  static std::map<std::string, TRunner> all;
  return all;
}

}  // namespace

bool Add(const char* file, TRunner run) {
  runners()[QFileInfo(QString::fromLocal8Bit(file)).completeBaseName().toStdString()] = std::move(run);
  return true;
}

int Main(int argc, char** argv) {
  const auto found = argc > 1 ? runners().find(argv[1]) : runners().end();
  if (found == runners().end()) {
    std::fprintf(stderr, "usage: %s <test> [QtTest options]; tests:\n", argv[0]);
    for (const auto& [name, run] : runners()) std::fprintf(stderr, "  %s\n", name.c_str());
    return 2;
  }
  // The test's name stands as the program's name (the application name, its
  // settings and log), as when every test was a program of its own.
  std::vector<char*> args{argv[1]};
  for (int i = 2; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  int count = int(args.size()) - 1;
  return found->second(count, args.data());
}

}  // namespace TestRegistry
