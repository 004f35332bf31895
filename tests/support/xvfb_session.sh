# What the end-to-end scripts of vandrel under Xvfb share; sourced after
# `set -u`. xvfb_session [TOOL...] checks for Xvfb, xwininfo, import and
# the tools named (exit 77, a skip, without one), makes the work folder
# $work (removed at exit) and points QUORVANTIS_HOME and HOME into it.
xvfb_session() {
  local tool
  for tool in Xvfb xwininfo import "$@"; do
    if ! command -v "$tool" >/dev/null; then echo "missing $tool (scripts/install-deps.sh)"; exit 77; fi
  done
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  export QUORVANTIS_HOME="$work/data" HOME="$work/home"
  mkdir -p "$HOME" "$QUORVANTIS_HOME"
}

# xvfb_run SCREEN COMMAND...: runs the command with DISPLAY on an Xvfb of its
# own (SCREEN as WIDTHxHEIGHTxDEPTH) and stops the server after it; answers
# the command's status. The server chooses a free display number itself and
# writes it (-displayfd): another X server starting at the same moment on
# this machine (another test run, another session) never gets the same one,
# as it can when a script picks the number first.
xvfb_run() {
  local screen="$1"; shift
  local numbers="$work/display-number"
  mkfifo "$numbers"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$numbers" 2>"$work/xvfb.log" &
  local server=$!
  local number=""
  read -r number <"$numbers" || true
  if [ -z "$number" ]; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")"
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    return 1
  fi
  local status=0
  DISPLAY=":$number" "$@" || status=$?
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  return "$status"
}
