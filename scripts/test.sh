#!/usr/bin/env bash
# Sets up, checks the layers, builds and runs every test (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/check-layers.sh
bash scripts/build.sh
cd build
ctest --output-on-failure -j "$(nproc)"
