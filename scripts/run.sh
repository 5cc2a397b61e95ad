#!/usr/bin/env bash
# Sets up, builds and starts the program from its install tree build/tree
# (bin/, data/, Reports/). The first run creates data/TessalyDataBase.ovdb with
# the administrator "admin" (password: $ORVANTA_ADMIN_PASSWORD, default "admin")
# and writes bin/system.dll.
# With V=3 or V=4 in bin/v.ini (the Firebird file store) and no server
# answering on 127.0.0.1:3050, a server of our own is started for the run
# (build/tree/firebird), the store database named by bin/fboption.ini (default
# bin/BASEFILE.fdb) is created, and the server is stopped when the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build/tree/bin/orvanta-init build/tree

run() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    xvfb-run -a build/tree/bin/orvanta "$@"
  else
    build/tree/bin/orvanta "$@"
  fi
}

v=$(sed -n 's/^[[:space:]]*[Vv][[:space:]]*=[[:space:]]*\([0-9]\).*/\1/p' build/tree/bin/v.ini 2>/dev/null | head -n1)
if [ "$v" != "3" ] && [ "$v" != "4" ]; then
  run "$@"
  exit $?
fi

# The store's account: fbstore.ini beside apidata.ini, owner-only; a first run
# makes one with a random password.
config="${XDG_CONFIG_HOME:-$HOME/.config}/Орванта"
credentials="$config/fbstore.ini"
if [ ! -f "$credentials" ]; then
  mkdir -p "$config"
  (umask 077; printf 'user=SYSDBA\npassword=%s\n' "$(head -c 18 /dev/urandom | base64 | tr -d '/+=')" > "$credentials")
fi
chmod 600 "$credentials"
FB_PASSWORD=$(sed -n 's/^password=//p' "$credentials" | head -n1)
export FB_PASSWORD

if (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null; then
  # A server of the machine's own: the program connects to it as it is.
  run "$@"
  exit $?
fi
server="$PWD/build/tree/firebird"
bash scripts/firebird-server.sh stop "$server"
bash scripts/firebird-server.sh start "$server" 3050
trap 'bash scripts/firebird-server.sh stop "$server"' EXIT
store="$PWD/build/tree/bin/BASEFILE.fdb"
if [ -f build/tree/bin/fboption.ini ]; then
  named=$(sed -n 's/^fbpathbd=//p' build/tree/bin/fboption.ini | tr -d '\r' | head -n1)
  [ -n "$named" ] && store="$named"
fi
bash scripts/firebird-server.sh create "$server" 3050 "$store"
run "$@"
