#!/usr/bin/env bash
# Runs a command in a network namespace of its own, where the only interface
# is loopback, up with 127.0.0.1 and ::1, and ICMP datagram sockets are open
# to the command's group: the tests, the fuzzing and the benchmarks then send
# no packet off this machine (an engine cycle over generated device names
# asks the resolver, whose queries fail at once as unreachable), while the
# servers the tests start on loopback and the pings to 127.0.0.1 and ::1
# work as before.
#
#   scripts/netns.sh COMMAND [ARGS...]
#
# As root the namespace is unshare -n. Otherwise an unprivileged user
# namespace sets it up (unshare -rn), and a second one, nested, gives the
# command back its own user and group ids, so that the tests see the account
# they run as. Where neither is allowed the command runs as before, on this
# machine's network, after a warning. QV_NETNS in the command's environment
# says which it got: "inside" a namespace of its own, or "shared" (the
# machine's network); a call made with either just runs its command, and
# QV_NETNS=off asks for no namespace.
set -euo pipefail

self="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")"

usage() {
  echo "usage: scripts/netns.sh COMMAND [ARGS...]" >&2
  exit 2
}

warn_shared() {
  export QV_NETNS=shared
  echo "scripts/netns.sh: WARNING: $1; running on this machine's network" \
       "(lookups of the tests' generated names may reach its resolver)" >&2
}

# enter RANGE: inside the new namespace, before the command: loopback up
# and ICMP datagram sockets allowed to the groups of RANGE.
enter() {
  ip link set lo up
  echo "$1" >/proc/sys/net/ipv4/ping_group_range
  local others
  others="$(ip -o link show | awk -F': ' '$2 != "lo" { print $2 }')"
  if [ -n "$others" ]; then
    echo "scripts/netns.sh: interfaces other than loopback in the namespace: $others" >&2
    exit 1
  fi
  export QV_NETNS=inside
}

case "${1:-}" in
  "") usage ;;
  --as-root)
    # In a namespace made by root: every group may open ICMP sockets.
    shift
    [ "$#" -gt 0 ] || usage
    enter "0 2147483647"
    exec "$@"
    ;;
  --as-user)
    # In the user namespace of unshare -rn, where the caller is root and only
    # group 0 (the caller's own group outside) is mapped; the nested user
    # namespace maps the caller's ids back.
    shift
    [ "$#" -gt 2 ] || usage
    uid="$1" gid="$2"
    shift 2
    enter "0 0"
    exec unshare --user --map-user="$uid" --map-group="$gid" "$@"
    ;;
esac

if [ "${QV_NETNS:-}" = "inside" ] || [ "${QV_NETNS:-}" = "shared" ]; then
  exec "$@"
fi
if [ "${QV_NETNS:-}" = "off" ]; then
  warn_shared "QV_NETNS=off"
  exec "$@"
fi
if ! command -v unshare >/dev/null 2>&1 || ! command -v ip >/dev/null 2>&1; then
  warn_shared "unshare (util-linux) or ip (iproute2) is missing"
  exec "$@"
fi
if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
  echo "== network namespace of its own (unshare -n): loopback only" >&2
  exec unshare -n bash "$self" --as-root "$@"
fi
if unshare -rn true 2>/dev/null && unshare --help 2>/dev/null | grep -q -- --map-user; then
  echo "== network namespace of its own (unprivileged user namespace, unshare -rn): loopback only" >&2
  exec unshare -rn bash "$self" --as-user "$(id -u)" "$(id -g)" "$@"
fi
warn_shared "no network namespace can be made here (unshare -n needs root, and user namespaces are not allowed)"
exec "$@"
