#!/bin/bash
# The setup wizard end to end under Xvfb: a fresh vandrel with an empty data
# folder offers "Quorvantis. Setup Wizard" at its start; the screen is kept
# as a picture; Escape (the wizard's Cancel) closes it and writes nothing of
# the setup; SIGTERM then ends the program, which must answer 0.
#   setup_wizard_end_to_end.sh VANDREL QVDIAG OUT.png
set -u
vandrel="$1"; qvdiag="$2"; picture="$3"
source "${BASH_SOURCE[0]%/*}/../../../support/xvfb_session.sh"
xvfb_session python3

# A click at X,Y through the X test extension, then, should the window still
# be there, a key (the click activated it: without a window manager nothing
# else gives it the keyboard).
cat > "$work/key.py" <<'PY'
import ctypes, sys, time
x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
xtst.XTestFakeMotionEvent(display, -1, int(sys.argv[2]), int(sys.argv[3]), 0)
xtst.XTestFakeButtonEvent(display, 1, 1, 0)
xtst.XTestFakeButtonEvent(display, 1, 0, 0)
x11.XFlush(display)
time.sleep(0.5)
code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(sys.argv[1].encode()))
xtst.XTestFakeKeyEvent(display, code, 1, 0)
xtst.XTestFakeKeyEvent(display, code, 0, 0)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY

cat > "$work/inside.sh" <<'INNER'
#!/bin/bash
vandrel="$1"; err="$2"; picture="$3"; key="$4"
"$vandrel" 2>"$err" >/dev/null &
pid=$!
line=""
for _ in $(seq 1 300); do
  line="$(xwininfo -root -tree | grep '"Quorvantis. Setup Wizard' | head -1)"
  [ -n "$line" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "$line" > "$err.window"
if [ -z "$line" ]; then
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  echo "rc=$?" >> "$err"
  exit 0
fi
sleep 1
import -window root "$picture" 2>/dev/null
# "Cancel" sits in the bottom right corner, 50 and 22 pixels in from it:
# "WIDTHxHEIGHT+X+Y  +ABSX+ABSY" ends the line.
geometry="$(echo "$line" | grep -o '[0-9]*x[0-9]*+[-0-9]*+[-0-9]*  *+[-0-9]*+[-0-9]*$')"
size="${geometry%%+*}"
absolute="${geometry##* +}"
x=$(( ${absolute%+*} + ${size%x*} - 50 )); y=$(( ${absolute#*+} + ${size#*x} - 22 ))
# A busy machine may draw the wizard late: up to three tries.
for _ in 1 2 3; do
  python3 "$key" Escape "$x" "$y" || echo "click=failed $x $y" >> "$err.state"
  for _ in $(seq 1 30); do
    xwininfo -root -tree | grep -q '"Quorvantis. Setup Wizard' || break 2
    sleep 0.1
  done
done
# (vandrel still writes to $err: the state goes to a file of its own)
xwininfo -root -tree | grep -q '"Quorvantis. Setup Wizard' && echo "wizard=open" >> "$err.state" ||
  echo "wizard=closed" >> "$err.state"
kill -TERM "$pid"
wait "$pid"
echo "rc=$?" >> "$err"
INNER
xvfb_run 1280x1024x24 bash "$work/inside.sh" "$vandrel" "$work/err" "$picture" "$work/key.py"
cat "$work/err" "$work/err.state"
echo "window: $(cat "$work/err.window")"
fail=0
grep -q '"Quorvantis. Setup Wizard' "$work/err.window" || { echo "FAIL: no wizard shown"; fail=1; }
[ -s "$picture" ] || { echo "FAIL: no picture"; fail=1; }
grep -q '^wizard=closed$' "$work/err.state" || { echo "FAIL: Cancel did not close the wizard"; fail=1; }
grep -q '^exit=0 ' "$work/err" || { echo "FAIL: no clean exit"; fail=1; }
grep -q '^rc=0$' "$work/err" || { echo "FAIL: exit status"; fail=1; }
# Cancel wrote nothing of the setup: no service settings, the wizard still
# offered, no store, no commits.
key='\Software\KX Software\Quorvantis Pro'
service="$("$qvdiag" reg get "$key\\Service" DatabaseName 2>&1)"
offered="$("$qvdiag" reg get "$key" EnableSetupWizard 2>&1)"
echo "Service DatabaseName: $service"
echo "EnableSetupWizard: $offered"
echo "$service" | grep -q 'Store' && { echo "FAIL: the service settings were written"; fail=1; }
echo "$offered" | grep -qE '(^|[^0-9])0$' && { echo "FAIL: the wizard is no longer offered"; fail=1; }
if find "$QUORVANTIS_HOME" -name 'Store*' -o -name '*_commit.bdat' | grep -q .; then
  echo "FAIL: files of the setup:"; find "$QUORVANTIS_HOME" -name 'Store*' -o -name '*_commit.bdat'; fail=1
fi
exit $fail
