#!/usr/bin/env bash
# Installs what the Windows build and its tests add to the Linux set-up on
# Debian 12 (mingw-w64 g++ with POSIX threads, zlib for it, 64-bit Wine, the
# tools to fetch source packages) and, where the machine has no source entries,
# adds them beside its own: the same archives, suites, components and keys as
# the machine's binary entries of its Debian release, so a mirror or a proxy it
# is set up with keeps serving. scripts/windows/deps.sh fetches the libraries'
# sources from them. Idempotent; build-windows.sh and test.sh call it.
set -euo pipefail

# python3 makes the program's icon at build time (scripts/windows/icon.py).
packages=(g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64 dpkg-dev libstb-dev python3)
sources_file=/etc/apt/sources.list.d/quillon-debian-src.sources

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

# Prints deb-src entries for the binary entries of this release (its codename
# starts every suite: bookworm, bookworm-updates, bookworm-security), in the
# deb822 form; other repositories (a vendor's, with no sources) are left out.
derive_sources() {
  local codename
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || return 0
  local files=()
  [ -f /etc/apt/sources.list ] && files+=(/etc/apt/sources.list)
  for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$sources_file" ] && files+=("$f")
  done
  ((${#files[@]})) || return 0
  awk -v codename="$codename" '
    function flush(   i, keep, out) {
      if (n == 0) return
      keep = (types ~ /(^|[ \t])deb([ \t]|$)/) && enabled !~ /^[ \t]*no/ && suites != ""
      split(suites, list, /[ \t]+/)
      for (i in list) if (list[i] != "" && index(list[i], codename) != 1) keep = 0
      if (keep) {
        out = "Types: deb-src\n"
        for (i = 1; i <= n; i++) if (lines[i] !~ /^(Types|Architectures|Enabled):/) out = out lines[i] "\n"
        printf "%s\n", out
      }
      n = 0; types = ""; suites = ""; enabled = ""
    }
    FILENAME ~ /\.list$/ {
      # One-line form: deb [options] URI suite component...
      if ($1 != "deb") next
      uri = 2; options = ""
      if ($2 ~ /^\[/) { for (uri = 2; uri <= NF && $uri !~ /\]$/; uri++) options = options " " $uri; options = options " " $uri; uri++ }
      if (uri + 1 > NF || index($(uri + 1), codename) != 1) next
      sub(/^ \[/, "", options); sub(/\]$/, "", options)
      printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $uri, $(uri + 1)
      for (i = uri + 2; i <= NF; i++) printf " %s", $i
      printf "\n"
      m = split(options, kv, /[ \t]+/)
      for (i = 1; i <= m; i++) if (kv[i] ~ /^signed-by=/) printf "Signed-By: %s\n", substr(kv[i], 11)
      printf "\n"
      next
    }
    FNR == 1 { flush() }
    /^[ \t]*#/ { next }
    /^[ \t]*$/ { flush(); next }
    {
      lines[++n] = $0
      if ($0 ~ /^Types:/) types = substr($0, 7)
      if ($0 ~ /^Suites:/) { suites = substr($0, 8); sub(/^[ \t]+/, "", suites) }
      if ($0 ~ /^Enabled:/) enabled = substr($0, 9)
    }
    END { flush() }
  ' "${files[@]}"
}

update=0
if ! grep -rqs '^\(Types:.*deb-src\|deb-src \)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  entries=$(derive_sources)
  if [ -z "$entries" ]; then
    echo "setup-windows: no Debian binary entries found in the package sources to derive source entries from;" \
      "add deb-src entries for your Debian archive and run this again" >&2
    exit 1
  fi
  printf '%s\n' "$entries" | $SUDO tee "$sources_file" >/dev/null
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
