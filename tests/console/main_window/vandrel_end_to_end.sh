#!/bin/bash
# vandrel end to end under Xvfb: a database made by the engine's writer in a
# temporary data folder is mounted at start; the window is found with
# xwininfo, the screen kept as a picture, then SIGTERM ends the program,
# which must answer 0 with the page and the Recent list saved.
#   vandrel_end_to_end.sh VANDREL QVDIAG OUT.png
set -u
vandrel="$1"; qvdiag="$2"; picture="$3"
source "${BASH_SOURCE[0]%/*}/../../support/xvfb_session.sh"
xvfb_session
database="$work/Fixture.ydb"
"$qvdiag" ydb-create "$database" --devices 12 --users 5 --events 4 --history 3 >/dev/null || exit 1
key='\Software\KX Software\Quorvantis Pro'
"$qvdiag" reg set "$key" AutoMount i:1 >/dev/null || exit 1
"$qvdiag" reg set "$key" EnableSetupWizard i:0 >/dev/null
"$qvdiag" reg set "$key" Main_SetSize i:0 >/dev/null
"$qvdiag" reg set "$key" Defaultdatabase "s:$database" >/dev/null

cat > "$work/inside.sh" <<'INNER'
#!/bin/bash
vandrel="$1"; err="$2"; picture="$3"
"$vandrel" 2>"$err" >/dev/null &
pid=$!
for _ in $(seq 1 200); do
  grep -q '^mounted=1 ' "$err" && break
  sleep 0.1
done
sleep 0.5
xwininfo -root -tree | grep '"Quorvantis Server Monitoring"' > "$err.window"
import -window root "$picture" 2>/dev/null
kill -TERM "$pid"
wait "$pid"
echo "rc=$?" >> "$err"
INNER
xvfb_run 1280x1024x24 bash "$work/inside.sh" "$vandrel" "$work/err" "$picture"
cat "$work/err"
window="$(cat "$work/err.window")"
echo "window: $window"
fail=0
grep -q "^mounted=1 path=$database devices=12 users=5 events=" "$work/err" || { echo "FAIL: no take-over line"; fail=1; }
grep -q '^exit=0 settings=1$' "$work/err" || { echo "FAIL: no clean exit"; fail=1; }
grep -q '^rc=0$' "$work/err" || { echo "FAIL: exit status"; fail=1; }
# The window's own geometry: 800x600 at 240,212 (xwininfo's tree line ends
# in "WIDTHxHEIGHT+X+Y  +ABSX+ABSY"; the frame-less Xvfb puts it as asked).
echo "$window" | grep -q '800x600+.* +240+212' || { echo "FAIL: placement"; fail=1; }
[ -s "$picture" ] || { echo "FAIL: no picture"; fail=1; }
index="$("$qvdiag" reg get "$key" Main_Index)"
recent="$("$qvdiag" reg get "$key" Recent)"
echo "Main_Index: $index"
echo "Recent: $recent"
echo "$index" | grep -q '0$' || { echo "FAIL: Main_Index not the dashboard"; fail=1; }
echo "$recent" | grep -qF "$database" || { echo "FAIL: Recent"; fail=1; }
exit $fail
