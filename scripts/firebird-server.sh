#!/usr/bin/env bash
# A Firebird server of our own for the file store (tests, benchmarks and
# scripts/run.sh): its own folder, its own port on 127.0.0.1, its own
# security database with a known SYSDBA password. No systemd needed.
#
#   firebird-server.sh start  DIR PORT   start a server (FB_PASSWORD: SYSDBA's password)
#   firebird-server.sh create DIR PORT DATABASE   create a database file (FB_PASSWORD)
#   firebird-server.sh sql    DIR PORT DATABASE   run the statements on stdin (FB_PASSWORD)
#   firebird-server.sh stop   DIR        stop the server started in DIR
#
# DIR holds the configuration, the lock files and the guard's pid; the
# password is passed in the environment, never on a command line.
set -euo pipefail
# The guard signals its starter when the server is up; that is no reason to end.
trap "" USR1
# A failed step says which one, with what the tools wrote.
trap 'echo "firebird-server.sh: line $LINENO failed" >&2; cat "$dir"/*.log >&2 2>/dev/null || true' ERR
FB_LIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
[ -d "$FB_LIB" ] || FB_LIB=$(dirname "$(readlink -f /usr/lib/*/libfbclient.so.2)")/firebird/3.0
SECURITY=/var/lib/firebird/3.0/system/security3.fdb
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|create|stop DIR [PORT [DATABASE]]" >&2; exit 2; }

# Runs isql-fb with a script on stdin, the password kept out of the command line.
isql() {
  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" ISC_USER=SYSDBA ISC_PASSWORD="$FB_PASSWORD" isql-fb -q -b "$@"
}

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

sql_text() { printf "%s" "$1" | sed "s/'/''/g"; }

case "$cmd" in
  start)
    port=${3:?port}
    : "${FB_PASSWORD:?FB_PASSWORD must hold the SYSDBA password}"
    if answers "$port"; then echo "port $port is taken" >&2; exit 1; fi
    mkdir -p "$dir/lock" "$dir/data"
    cat > "$dir/firebird.conf" <<EOF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
IpcName = orvanta_fb_$port
UdfAccess = None
SecurityDatabase = $dir/security3.fdb
EOF
    printf 'security.db = %s/security3.fdb\n' "$dir" > "$dir/databases.conf"
    cp "$FB_LIB/plugins.conf" "$dir/plugins.conf"
    ln -sfn "$FB_LIB/firebird.msg" "$dir/firebird.msg"
    # The character sets' module is taken only from a real file of the folder.
    mkdir -p "$dir/intl"
    cp -L "$FB_LIB/intl/fbintl.conf" "$FB_LIB/intl/libfbintl.so" "$dir/intl/"
    ln -sfn "$FB_LIB/plugins" "$dir/plugins"
    cp "$SECURITY" "$dir/security3.fdb"
    chmod 600 "$dir/security3.fdb"
    # The password is set in embedded mode, before the server runs.
    printf "CREATE OR ALTER USER SYSDBA PASSWORD '%s' USING PLUGIN Srp;\nCOMMIT;\n" "$(sql_text "$FB_PASSWORD")" |
      FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" isql-fb -q -b -user SYSDBA "$dir/security3.fdb" > "$dir/setup.log" 2>&1
    # fbguard keeps the server and stops it on SIGTERM (the server alone ignores it).
    FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" setsid /usr/sbin/fbguard -forever > "$dir/guard.log" 2>&1 < /dev/null &
    echo $! > "$dir/guard.pid"
    for _ in $(seq 1 100); do
      if answers "$port"; then exit 0; fi
      sleep 0.1
    done
    echo "the Firebird server did not answer on port $port" >&2
    kill "$(cat "$dir/guard.pid")" 2>/dev/null || true
    exit 1
    ;;
  create)
    port=${3:?port}
    database=${4:?database}
    : "${FB_PASSWORD:?FB_PASSWORD must hold the SYSDBA password}"
    [ -e "$database" ] && exit 0
    printf "CREATE DATABASE '127.0.0.1/%s:%s' PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1251;\nCOMMIT;\n" \
      "$port" "$(sql_text "$database")" | isql > "$dir/create.log" 2>&1 || { cat "$dir/create.log" >&2; exit 1; }
    ;;
  sql)
    port=${3:?port}
    database=${4:?database}
    : "${FB_PASSWORD:?FB_PASSWORD must hold the SYSDBA password}"
    { printf "CONNECT '127.0.0.1/%s:%s';\n" "$port" "$(sql_text "$database")"; cat; } | isql
    ;;
  stop)
    [ -f "$dir/guard.pid" ] || exit 0
    pid=$(cat "$dir/guard.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    rm -f "$dir/guard.pid"
    ;;
  *)
    echo "unknown command $cmd" >&2
    exit 2
    ;;
esac
