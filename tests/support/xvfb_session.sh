# What the end-to-end scripts of vandrel under Xvfb share; sourced after
# `set -u`. xvfb_session [TOOL...] checks for xvfb-run, xwininfo, import and
# the tools named (exit 77, a skip, without one), makes the work folder
# $work (removed at exit) and points QUORVANTIS_HOME and HOME into it.
xvfb_session() {
  local tool
  for tool in xvfb-run xwininfo import "$@"; do
    if ! command -v "$tool" >/dev/null; then echo "missing $tool (scripts/install-deps.sh)"; exit 77; fi
  done
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  export QUORVANTIS_HOME="$work/data" HOME="$work/home"
  mkdir -p "$HOME" "$QUORVANTIS_HOME"
}
