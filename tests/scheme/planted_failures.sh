#!/usr/bin/env bash
# Proves that the test scheme reports a failure of every kind of ctest entry: in a scratch
# copy of the tree, a build with a failure planted in one kind of entry at a time
# (QUORLITH_PLANTED_FAILURE, tests/CMakeLists.txt) must make scripts/test.sh fail, and the
# kind that once read as a skip must make .ci/run fail too. A build with nothing planted must
# pass, so that what fails is the plant. The tree itself is never changed.
#   tests/scheme/planted_failures.sh [kind...]   default: every kind
# Kinds: test (a case that fails and then skips), skip (a skip no line of skips.allowed
# allows), costly (a costly entry whose case fails and then skips), probe (a layering probe
# that fails), replay (a fuzz corpus replay that fails).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
kinds=("$@")
if ((${#kinds[@]} == 0)); then
  kinds=(test skip costly probe replay)
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# The tree as it is now, committed or not, without what git ignores (build trees).
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$scratch"

# run_planted KIND COMMAND...: runs COMMAND in the scratch tree with KIND planted; its status.
run_planted() {
  local kind=$1
  shift
  (cd "$scratch" && CMAKE_ARGS="-DQUORLITH_PLANTED_FAILURE=$kind" \
    CTEST_ARGS="-R planted|Planted" "$@") >"$scratch/$kind.log" 2>&1
}

# What the run's log says of each kind's planted entry, so that a run that fails for another
# reason (a build that breaks) does not pass for the plant's.
declare -A reported=(
  [test]='PlantedFailure\.CaseFailsAndThenSkips \(Failed\)'
  [skip]='tests/skips\.allowed does not allow it.*PlantedFailure\.CaseSkipsUnlisted'
  [costly]='planted\.costly \(Failed\)'
  [probe]='layering\.planted \(Failed\)'
  [replay]='fuzz_replay\.planted \(Failed\)'
)

failures=0
# judge KIND LOG WHO STATUS: counts a failure unless WHO (a script) failed (STATUS non-zero)
# on the planted KIND entry, as its log LOG shows.
judge() {
  local kind=$1 log=$2 who=$3 status=$4
  if ((status == 0)); then
    echo "FAILED: $who passes with a planted $kind failure (log below)"
  elif ! grep -qE "${reported[$kind]}" "$log"; then
    echo "FAILED: $who fails, but not on the planted $kind entry (log below)"
  else
    echo "planted $kind failure: $who fails on it"
    return
  fi
  tail -n 30 "$log"
  failures=$((failures + 1))
}

if run_planted none scripts/test.sh default long; then
  echo "nothing planted: scripts/test.sh passes"
else
  echo "FAILED: scripts/test.sh fails with nothing planted (log below)"
  tail -n 30 "$scratch/none.log"
  exit 1
fi
for kind in "${kinds[@]}"; do
  status=0
  run_planted "$kind" scripts/test.sh default long || status=$?
  judge "$kind" "$scratch/$kind.log" scripts/test.sh "$status"
done
status=0
run_planted test .ci/run || status=$?
judge test "$scratch/test.log" .ci/run "$status"
exit $((failures > 0))
