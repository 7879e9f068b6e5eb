#!/usr/bin/env bash
# Fails when a ctest entry skipped that tests/skips.allowed does not allow in this run: every
# line there names the condition under which the entries it matches may skip, and why.
#   scripts/check-skips.sh BUILD_DIR JUNIT_FILE   (ctest --output-junit JUNIT_FILE)
# The build's conditions are in BUILD_DIR/skip-conditions (tests/CMakeLists.txt); whether
# the run is root's is this script's to see.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:?usage: scripts/check-skips.sh BUILD_DIR JUNIT_FILE}
results=${2:?usage: scripts/check-skips.sh BUILD_DIR JUNIT_FILE}
allowed=$root/tests/skips.allowed

read -r -a conditions <"$build/skip-conditions"
if (($(id -u) == 0)); then
  conditions+=(root)
else
  conditions+=(unprivileged)
fi

holds() {
  local condition
  for condition in "${conditions[@]}"; do
    [[ $condition == "$1" ]] && return 0
  done
  return 1
}

# Whether the entry may skip: a line whose condition holds and whose pattern matches all of
# the entry's name.
allowed_skip() {
  local condition pattern reason
  while read -r condition pattern reason; do
    [[ -z $condition || $condition == \#* ]] && continue
    if [[ -z $reason ]]; then
      echo "tests/skips.allowed: the line for $pattern gives no reason" >&2
      exit 2
    fi
    if holds "$condition" && [[ $1 =~ ^($pattern)$ ]]; then
      return 0
    fi
  done <"$allowed"
  return 1
}

# ctest writes a skipped entry as <testcase name="..." ... status="notrun"> with <skipped/>.
mapfile -t skipped < <(sed -n 's/^.*<testcase name="\([^"]*\)".* status="notrun".*$/\1/p' \
  "$results")
unexpected=0
for name in "${skipped[@]}"; do
  if allowed_skip "$name"; then
    echo "skipped as allowed: $name"
  else
    echo "SKIPPED, and tests/skips.allowed does not allow it here (${conditions[*]}): $name" >&2
    unexpected=$((unexpected + 1))
  fi
done
if ((unexpected > 0)); then
  exit 1
fi
echo "skips: ${#skipped[@]}, each allowed in this run (${conditions[*]})"
