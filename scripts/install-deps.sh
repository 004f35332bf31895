#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Quorvantis
# need. Fast when everything is present already: apt is asked only for what
# is missing.
set -euo pipefail

packages=(
  build-essential ninja-build cmake pkg-config
  qt6-base-dev
  libcurl4-openssl-dev libsnmp-dev libldap-dev libpugixml-dev libfmt-dev zlib1g-dev libssl-dev
  libxml2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  nmap
  snmpd snmp fping python3-aiosmtpd openssl locales
  # The fonts the console is drawn with under Xvfb and off screen (fontconfig
  # picks DejaVu Sans for "Sans"); the layout test checks every window at them.
  xvfb xauth fonts-liberation fonts-dejavu-core imagemagick x11-utils
  # The console's icons: the icon theme its image names are chosen for, and
  # Qt's SVG support (icon engine and image plugins) that draws the theme.
  breeze-icon-theme libqt6svg6
  slapd ldap-utils
  # The tests' network namespace (scripts/netns.sh): unshare and ip.
  util-linux iproute2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
