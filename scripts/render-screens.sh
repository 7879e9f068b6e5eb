#!/usr/bin/env bash
# Renders what callers see: runs the program on a copy of examples/bbs with the clock pinned
# (so the same fortune is drawn every time) and turns "cookie.ans" into a PNG with an ANSI
# renderer. Writes docs/images/cookie-ans.png.
#   needs: faketime and ansilove (Debian packages of those names)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
for tool in faketime ansilove; do
  command -v "$tool" >/dev/null || { echo "render-screens: $tool is not installed" >&2; exit 2; }
done

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" >/dev/null
fi
cmake --build "$build" --target quorlith >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root"/examples/bbs/{vpq.txt,fortunes.dat,info.bbs} "$work"
# 00:00:54.95 is tick 1000 of the day.
(cd "$work" && TZ=UTC faketime -f '2026-12-22 00:00:54.95' "$build/quorlith" 2>/dev/null)

mkdir -p "$root/docs/images"
ansilove -q -c 80 -o "$root/docs/images/cookie-ans.png" "$work/cookie.ans" >/dev/null
echo "wrote docs/images/cookie-ans.png"
