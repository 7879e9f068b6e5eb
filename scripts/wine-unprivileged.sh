#!/usr/bin/env bash
# Runs the Windows tests that need an account the file system can refuse: under wine the
# read-only attribute is the Unix mode bits, which stop every account but root. Run as root,
# this switches to the account nobody with a wine prefix of its own; run as anyone else, it
# runs the tests as that account.
#   scripts/wine-unprivileged.sh BUILD_DIR   a build of the x86_64-w64-mingw32 target
set -euo pipefail
build=$(realpath "${1:?usage: scripts/wine-unprivileged.sh BUILD_DIR}")
tests=Win32Disk.AReadOnly*
as=()
if [[ $(id -u) == 0 ]]; then
  if ! command -v setpriv >/dev/null; then
    echo "setpriv is not installed: the read-only tests stay skipped under root" >&2
    exit 0
  fi
  as=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
chmod 0755 "$home"
[[ ${#as[@]} -eq 0 ]] || chown 65534:65534 "$home"
echo "== $tests under wine as $( ((${#as[@]})) && echo nobody || id -un)"
# A prefix and a server of the account's own: wine refuses a prefix another account owns.
"${as[@]}" env HOME="$home" WINEPREFIX="$home/prefix" WINEDEBUG=-all \
  WINEDLLOVERRIDES="mscoree,mshtml=" QUORLITH_WINE_RESTARTS="$home/restarts" \
  timeout "${STEP_TIMEOUT:-900}" "$(dirname "$0")/wine-run.sh" wine \
  "$build/quorlith_tests.exe" --gtest_filter="$tests" 2>&1 | tee "$home/log"
if [[ -s $home/restarts ]]; then
  cat "$home/restarts"
fi
"${as[@]}" env WINEPREFIX="$home/prefix" wineserver -k 2>/dev/null || true
if grep -q "SKIPPED\|FAILED" "$home/log" || ! grep -q "PASSED" "$home/log"; then
  echo "the read-only tests did not pass as an unprivileged account" >&2
  exit 1
fi
