#!/bin/bash
# with_xvfb.sh COMMAND...: runs the command on an X server of its own
# (Xvfb at 1280x1024, on a display number the server chose: xvfb_run in
# xvfb_session.sh) and answers its status.
set -u
source "${BASH_SOURCE[0]%/*}/xvfb_session.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xvfb_run 1280x1024x24 "$@"
