#!/usr/bin/env bash
# The large run of the gouge checker's property tests (not in CI): every operation over many more
# random jobs than the CI run, the open classes included, with the count of failed jobs per
# operation and the first failures.
#
#   scripts/gouge-property-run.sh [jobs per operation, default 1000] [build folder, default build]
#                                 [seed of other jobs than the recorded ones, default none]
set -euo pipefail
cases="${1:-1000}"
build="${2:-build}"
if [[ -n "${3:-}" ]]; then
    export GRAVIX_PROPERTY_SEED="$3"
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
program="$here/$build/tests/calc/test_calc"
if [[ ! -x "$program" ]]; then
    cmake --build "$here/$build" --target test_calc
fi
for test in OffsetPockets RasterPockets ProfilesKeepThePartAndItsFlatTabs ProfilesKeepTheTopOf3dTabs \
    VCarvingsFollowTheClearanceDepth VCarvingsWithAFlatAreaToolFollowTheClearanceDepth \
    FlatAreaCarvingsOfLettersAndNecksKeepTheirWallsAndFloors DrillingCutsHolesAtTheCentresOnly; do
    echo "== $test: $cases jobs"
    GRAVIX_GOUGE_CASES="$cases" "$program" --gtest_also_run_disabled_tests \
        --gtest_filter="calcGougeProperty.*$test*" 2>&1 |
        grep -E "failures in|^  job|\[       OK \]|\[  FAILED  \] calcGouge" | grep -v "listed below" || true
done
