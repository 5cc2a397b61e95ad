// The main of a program of tests; compiled into each, so that QtTest's choice
// of application follows the libraries that program links.
#include "TestRegistry.h"

int main(int argc, char** argv) { return TestRegistry::Main(argc, argv); }
