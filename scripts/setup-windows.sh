#!/usr/bin/env bash
# Installs what the Windows build needs on Debian 12 (mingw-w64 g++ with POSIX
# threads, zlib for it, 64-bit Wine, the tools to fetch source packages) and
# adds a deb-src entry beside the system's Debian source, from which
# scripts/windows/deps.sh fetches the libraries' sources. Idempotent.
set -euo pipefail

packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev libstb-dev)
sources_file=/etc/apt/sources.list.d/quillon-debian-src.sources

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

update=0
if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  # The same archives as the binary entries of debian.sources, for sources.
  $SUDO tee "$sources_file" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  update=1
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]})) || ((update)); then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  ((${#missing[@]} == 0)) || $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
