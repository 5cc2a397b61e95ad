#!/usr/bin/env bash
# Sets up, builds and starts the program from its install tree build/tree
# (bin/, data/, Reports/). The first run creates data/TessalyDataBase.ovdb with
# the administrator "admin" (password: $ORVANTA_ADMIN_PASSWORD, default "admin")
# and writes bin/system.dll.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/tree/bin/orvanta-init build/tree
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a build/tree/bin/orvanta "$@"
fi
exec build/tree/bin/orvanta "$@"
