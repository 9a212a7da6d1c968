#!/usr/bin/env bash
# Installs the Debian packages Zelto needs to build (and, with "test", to run its
# tests headless). Does nothing when everything is already there.
set -euo pipefail

packages=(cmake g++ make pkg-config liballegro4-dev libjpeg62-turbo-dev libmpg123-dev libx11-dev)
if [ "${1:-}" = "test" ]; then
  packages+=(libgtest-dev libbenchmark-dev clang libclang-rt-14-dev
             xvfb xdotool imagemagick x11-apps x11-utils x11-xkb-utils
             openmpt123 lame twolame sox libjpeg-turbo-progs)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  case "$status" in
    *"install ok installed"*) ;;
    *) missing+=("$p") ;;
  esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Zelto needs these packages; install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
