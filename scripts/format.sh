#!/usr/bin/env bash
# Applies the house format (.clang-format, clang-format 14) to the C++ sources
# under src/, tests/, bench/ and fuzz/. With --check it changes nothing and
# fails naming each file that differs from the format (the format_check test).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: scripts/format.sh [--check]" >&2; exit 2 ;;
esac

# Another version lays some constructs out differently; 14 is the one setup.sh installs.
format="${CLANG_FORMAT:-$(command -v clang-format-14 || true)}"
if [ -z "$format" ]; then
  echo "format: clang-format-14 not found (bash scripts/setup.sh installs it)" >&2
  exit 1
fi

mapfile -d '' files < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inl' \) -print0 | sort -z)
jobs="${QUILLON_JOBS:-$(nproc)}"
if ((check)); then
  status=0
  report=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 40 "$format" --dry-run -Werror --ferror-limit=1 2>&1) || status=$?
  differ=$(grep -oE '^[^:]+:[0-9]+:[0-9]+: error: code should be clang-formatted' <<<"$report" | cut -d: -f1 | sort -u || true)
  if [ -n "$differ" ]; then
    echo "$differ"
    echo "format: $(wc -l <<<"$differ") of ${#files[@]} files differ from .clang-format; scripts/format.sh rewrites them"
    exit 1
  elif ((status)); then
    # Not a difference: clang-format itself failed (a bad .clang-format, say).
    echo "$report" | head -20
    exit 1
  fi
else
  # Twice: clang-format 14 settles a braced list with a long trailing comment
  # only on its second pass.
  for pass in 1 2; do
    printf '%s\0' "${files[@]}" | xargs -0 -P "$jobs" -n 40 "$format" -i
  done
fi
