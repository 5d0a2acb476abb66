#!/usr/bin/env bash
# The large run of the machining property tests (not in CI): every class of job over many more
# random jobs than the CI run, with the count of failed jobs per class and the first failures.
# Prisms are written through all eight shipped posts and read back by LinuxCNC's interpreter, so they
# run a fifth of the jobs (each job is eight files); arcs run three tenths (eight posts each).  3D
# roughing and finishing run every strategy over random models through LinuxCNC's post.  Tiles
# run three tenths of the jobs: each job is saved untiled and in tiles through two posts.
#
#   scripts/gouge-property-run.sh [jobs per class, default 1000] [build folder, default build]
#                                 [seed of other jobs than the recorded ones, default none]
#                                 [classes to run, default all: gouge inlay fluting prism arcs 3d tiles]
set -euo pipefail
cases="${1:-1000}"
build="${2:-build}"
if [[ -n "${3:-}" ]]; then
    export GRAVIX_PROPERTY_SEED="$3"
fi
classes="${4:-gouge inlay fluting prism arcs 3d tiles}"
here="$(cd "$(dirname "$0")/.." && pwd)"
calc="$here/$build/tests/calc/test_calc"
machining="$here/$build/tests/machining/test_machining"
[[ -x "$calc" ]] || cmake --build "$here/$build" --target test_calc
[[ -x "$machining" ]] || cmake --build "$here/$build" --target test_machining

# Runs one test filter and keeps the lines that give the figures and the first failures.
run() {
    local title="$1" program="$2" filter="$3"
    echo "== $title"
    "$program" --gtest_also_run_disabled_tests --gtest_filter="$filter" 2>&1 |
        grep -E "failures in|failed jobs in|fail;|failed \(| cut below|refused by Grbl|known failure|^  job|\[       OK \]|\[  FAILED  \] [a-zA-Z]" |
        grep -v "listed below" || true
}

for class in $classes; do
    case "$class" in
    gouge)
        for test in OffsetPockets RasterPockets PocketsRoundIslandsNearTheWallsAndOfThinLetters \
            ProfilesKeepThePartAndItsFlatTabs ProfilesKeepTheTopOf3dTabs \
            ProfilesWithRampsAndLeadsKeepThePartAndItsTabs PocketsWithRampsCutNothingElse \
            VCarvingsFollowTheClearanceDepth VCarvingsWithAFlatAreaToolFollowTheClearanceDepth \
            FlatAreaCarvingsOfLettersAndNecksKeepTheirWallsAndFloors FlatBottomCarvingsOfTheToolsWidth \
            DrillingCutsHolesAtTheCentresOnly; do
            GRAVIX_GOUGE_CASES="$cases" run "$test: $cases jobs" "$calc" "calcGougeProperty.*$test*"
        done
        ;;
    inlay)
        GRAVIX_INLAY_CASES="$cases" run "inlay fit: $cases jobs" "$calc" "calcInlayFitProperty.*"
        ;;
    fluting)
        GRAVIX_FLUTE_CASES="$cases" run "fluting: $cases jobs" "$calc" \
            "calcFlutingProperty.FlutesFollowTheVectorToTheirDepth"
        ;;
    prism)
        GRAVIX_PRISM_CASES="$((cases / 5))" run "prisms: $((cases / 5)) jobs x 8 posts" "$calc" \
            "PrismThroughPosts.EveryShippedPostKeepsTheFacesOfRandomPrisms"
        ;;
    arcs)
        GRAVIX_ARC_CASES="$((cases * 3 / 10))" run "arcs: $((cases * 3 / 10)) jobs x 8 posts" "$machining" \
            "ArcsThroughShippedPosts.*"
        ;;
    3d)
        GRAVIX_3D_CASES="$cases" run "3D roughing and finishing: $cases jobs per strategy" "$calc" "ThreeDProperty.*"
        ;;
    tiles)
        GRAVIX_TILE_CASES="$((cases * 3 / 10))" run "tiles: $((cases * 3 / 10)) jobs x 2 posts" "$calc" \
            "calcTileProperty.*"
        ;;
    *)
        echo "unknown class: $class (gouge inlay fluting prism arcs 3d tiles)" >&2
        exit 2
        ;;
    esac
done
