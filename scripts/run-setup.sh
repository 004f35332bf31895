#!/usr/bin/env bash
# The set-up of `./qv run` on the data folder (QUORVANTIS_HOME, else the
# system's default): what the engine's cycle and the console need that a
# fresh data folder lacks, written only where missing, so that settings an
# administrator made stay as they are.
#   - the service settings DatabaseName "quorvantis" and DatabaseDir (the data
#     folder), so the engine knows its database;
#   - the console's Defaultdatabase (the engine's database; an empty value, as
#     a console that never mounted saves it, counts as missing) and AutoMount,
#     so the console mounts what the cycle wrote;
#   - for a database that does not exist yet, an IP-range monitor over
#     127.0.0.1 with one TCP port (22), committed as a console on this machine
#     would: the cycle that creates the database applies it.
# Prints the database's path as "database=PATH" on its last line.
#   scripts/run-setup.sh QVDIAG
set -euo pipefail
qvdiag="$1"

info="$("$qvdiag" info)" || true
printf '%s\n' "$info"
home="$(printf '%s\n' "$info" | sed -n 's/^home=\(.*\) ready=1$/\1/p')"
if [ -z "$home" ]; then
  echo "qv run: the data folder is not usable (see above)" >&2
  exit 1
fi

# reg_missing KEY NAME: true when NAME is not stored under KEY or is stored empty.
reg_missing() {
  local line
  line="$("$qvdiag" reg get "$1" "$2" 2>/dev/null)" || return 0
  [ "$line" = "$2=s:" ]
}

service='\Software\KX Software\Quorvantis Pro\Service'
if reg_missing "$service" DatabaseName; then
  "$qvdiag" reg set "$service" DatabaseName s:quorvantis >/dev/null
fi
if reg_missing "$service" DatabaseDir; then
  "$qvdiag" reg set "$service" DatabaseDir "s:$home/" >/dev/null
fi
settings="$("$qvdiag" engine-settings)" || true
setting() { printf '%s\n' "$settings" | sed -n "s/^$1=//p" | head -n 1; }
name="$(setting DatabaseName)"
name="${name%%.*}"
database="$(setting DatabaseDir)${name}.ydb"

console='\Software\KX Software\Quorvantis Pro'
if reg_missing "$console" Defaultdatabase; then
  "$qvdiag" reg set "$console" Defaultdatabase "s:$database" >/dev/null
fi
if ! "$qvdiag" reg get "$console" AutoMount >/dev/null 2>&1; then
  "$qvdiag" reg set "$console" AutoMount i:1 >/dev/null
fi

if [ ! -e "$database" ]; then
  record="$(mktemp)"
  "$qvdiag" range-monitor-record "$record" --first 127.0.0.1 --last 127.0.0.1 --port 22 --name "Loopback" >/dev/null
  "$qvdiag" commit --db "$database" --sender "$(hostname)" --allow "$(hostname)" --kind Monitor \
    --payload-file "$record" >/dev/null || echo "qv run: the loopback range monitor could not be committed"
  rm -f "$record"
fi
echo "database=$database"
