#!/usr/bin/env bash
# Sets up, checks the layers and the using directives, builds, checks what the
# built platform and core libraries link and that every file of the libraries'
# unity batches compiles on its own, and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-layers.sh
python3 scripts/check-using.py
bash scripts/build.sh
bash scripts/check-links.sh build/tree/lib
python3 scripts/check-standalone.py build
cd build
ctest --output-on-failure -j "$(nproc)"
