#!/usr/bin/env bash
# Prepares the machine for the tests that use real network parts: ICMP echo
# sockets on loopback. Servers the tests need (snmpd, slapd, SMTP and HTTP
# sinks) are started by the tests themselves on free loopback ports.
set -u
case "${1:-}" in
  start)
    # Debian's default range ("1 0") refuses ICMP datagram sockets even to root.
    if [ -w /proc/sys/net/ipv4/ping_group_range ]; then
      sysctl -q -w net.ipv4.ping_group_range="0 2147483647" 2>/dev/null || true
    fi
    ;;
  stop) ;;
esac
exit 0
