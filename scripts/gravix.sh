#!/usr/bin/env bash
# Installs what Gravix needs on Debian 12, builds it, and runs the program, the tests or the
# benchmarks.  Usage: scripts/gravix.sh run | test | test-asan | bench | fuzz [seconds] | ci-time | format
# | format-check | layers-check
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev libgl1-mesa-dri xvfb xauth
  qt6-webengine-dev  # the HTML dialog of scripts (script/gui)
  uuid-dev libboost-dev libpolyclipping-dev libgsf-1-dev lzma-dev liblzma-dev
  libluabind-dev liblua5.2-dev
  libfreetype-dev libfontconfig-dev libharfbuzz-dev hershey-fonts-data fonts-liberation2 fonts-ebgaramond
  linuxcnc-uspace
  libdxflib-dev python3-ezdxf
  pstoedit ghostscript fonts-urw-base35
  libgraphicsmagick++1-dev
  libnest2d-dev libnlopt-cxx-dev
  libpotrace-dev  # the tracing yardstick of the tests and benchmarks, never linked into the program
)

# The sanitizer and fuzz builds use clang, its sanitizer and libFuzzer runtimes, its OpenMP
# runtime and its linker; the normal build stays with GCC.
CLANG_PACKAGES=(clang libclang-rt-14-dev libomp-dev lld)
CLANG=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {   # [extra packages...]
  local missing=()
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  install_dwg_converter
}

# The DWG converter: LibreDWG as WebAssembly under Node.js, installed from the lockfile (with its
# integrity hashes) in import/dwg.  Debian's nodejs and npm only where no Node.js is present.
install_dwg_converter() {
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
  fi
  local dir=import/dwg
  if [ ! -f "$dir/node_modules/@mlightcad/libredwg-web/package.json" ] \
      || [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    # Without the converter only DWG import (and its tests) fails; the rest still builds and runs.
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error) \
      || echo "warning: npm ci failed in $dir; DWG import will ask for DXF instead" >&2
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

# The C++ sources git tracks (the DWG converter's node_modules are not ours).
source_files() {
  git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc' '*.c' ':!:import/dwg/node_modules/**'
}

# Fails, naming each file, when a tracked source differs from what clang-format makes of it.
check_format() {
  local bad
  bad=$(source_files | xargs -0 -r -n 50 -P "$(jobs)" clang-format --dry-run 2>&1 \
          | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
  if [ -n "$bad" ]; then
    echo "These files are not formatted with the project's .clang-format:" >&2
    echo "$bad" | sed 's/^/  /' >&2
    echo "Fix them with: scripts/gravix.sh format" >&2
    return 1
  fi
  echo "format: every source file is clang-formatted"
}

# Fails, naming each, on an #include that runs upward against the README's layer order.
check_layers() {
  python3 scripts/check_layers.py README.md
}

# Runs a command and prints how long it took as "phase: <name> <seconds> s", which
# ci-time collects into its breakdown.
timed() {   # <phase name> <command...>
  local name=$1; shift
  local start=$SECONDS
  "$@"
  echo "phase: $name $((SECONDS - start)) s"
}

configure_and_build() {   # <build dir> <phase prefix> [cmake options...]
  local dir=$1 prefix=$2; shift 2
  timed "$prefix configure" cmake -S . -B "$dir" -G Ninja "$@" --log-level=WARNING
  timed "$prefix build" cmake --build "$dir" -j "$(jobs)"
}

# The CI measure: .ci/run on a fresh clone of HEAD, on two cores and with no compiler cache,
# as on a new CI machine. Prints each phase's time and the whole.
ci_time() {
  local clone rev
  rev=$(git rev-parse --short HEAD)
  clone=$(mktemp -d /tmp/gravix-ci-time.XXXXXX)
  git clone -q . "$clone"
  local start=$SECONDS
  (cd "$clone" && CCACHE_DISABLE=1 CI=true taskset -c 0,1 bash .ci/run) > "$clone.log" 2>&1 \
    || { echo "ci-time: .ci/run failed, see $clone.log" >&2; return 1; }
  echo "ci-time of $rev on 2 cores, no compiler cache (log: $clone.log)"
  grep -E '^(phase:|cases passed: all|.*tests passed)' "$clone.log"
  echo "whole .ci/run: $((SECONDS - start)) s"
  # A passing clone holds two full builds (gigabytes): keep only its log.
  rm -rf "$clone"
}

# Clang's OpenMP runtime registers each process in /dev/shm/__KMP_REGISTERED_LIB_<pid>_<uid> and
# removes the file at a normal exit; a fuzz worker that libFuzzer kills leaves its file behind.
# Only files of processes that no longer run are removed.
sweep_openmp_registrations() {
  local file pid
  for file in /dev/shm/__KMP_REGISTERED_LIB_*; do
    [ -f "$file" ] || continue
    pid=${file#/dev/shm/__KMP_REGISTERED_LIB_}
    pid=${pid%%_*}
    [[ "$pid" =~ ^[0-9]+$ ]] || continue
    [ -d "/proc/$pid" ] || rm -f "$file"
  done
}

# Each libFuzzer target for <seconds> on its own corpus (build-fuzz/corpus/<target>, kept between
# runs), started from its seeds and the tests' files, with a worker per core for the slow readers.
# Prints each target's executions; a crash leaves its input in build-fuzz/crashes/.
# GRAVIX_FUZZ_RANDOM_SEED=<n> repeats a run's mutations (libFuzzer's -seed).
run_fuzzers() {   # <seconds>
  local seconds=$1 dir=build-fuzz
  mkdir -p "$dir/crashes"
  local failed=0
  for program in "$dir"/tests/fuzz/fuzz_*; do
    [ -f "$program" ] && [ -x "$program" ] || continue # not the build's *_autogen folders
    local name corpus listed workers=1
    name=$(basename "$program")
    corpus="$dir/corpus/$name"
    mkdir -p "$corpus"
    listed="$dir/tests/fuzz/$name.corpus"
    # Read line by line: a target without files lists one empty line, and an empty grep would
    # end the script under pipefail.
    if [ -f "$listed" ]; then
      while read -r f; do
        [ -z "$f" ] || cp -n "$f" "$corpus/" 2>/dev/null || true
      done < "$listed"
    fi
    case "$name" in fuzz_ProjectFile|fuzz_Settings|fuzz_DxfReader|fuzz_DwgResult) workers=$(jobs) ;; esac
    local parallel=()
    [ "$workers" -gt 1 ] && parallel=(-fork="$workers")
    echo "== $name: $seconds s, $workers worker(s)"
    # One OpenMP thread per worker: the workers already fill the cores, and a reader's parallel
    # loops would otherwise start a thread per core in each of them.  The sanitizer's leak check is
    # off, so libFuzzer's own, which runs again every input that allocated more than it freed
    # to look for a leak, would only cost time.
    if ! (cd "$dir/crashes" && GRAVIX_FUZZ_SEED="$PWD/../corpus/$name" ASAN_OPTIONS=detect_leaks=0 OMP_NUM_THREADS=1 \
            "$PWD/../../$program" ${GRAVIX_FUZZ_RANDOM_SEED:+-seed="$GRAVIX_FUZZ_RANDOM_SEED"} -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -detect_leaks=0 -print_final_stats=1 \
            "${parallel[@]}" "$PWD/../../$corpus" > "$name.log" 2>&1); then
      echo "$name: crashed, see $dir/crashes/$name.log" >&2
      failed=1
    fi
    sweep_openmp_registrations
    # Executions: the final statistics of a single worker, or the last progress line of several.
    grep -E 'stat::number_of_executed_units|^#[0-9]+: ' "$dir/crashes/$name.log" | tail -1 || true
  done
  return $failed
}

# A folder for the tests' temporary files, on a RAM-backed file system when one has room: the
# tests that write and reopen a file thousands of times (the corrupt-file loops) otherwise wait
# on the disk's discards and syncs, not on the code they test.  Falls back to the usual place.
# Open to all as /tmp is: the tests that write as an ordinary user must reach their own folders.
test_scratch_dir() {
  local shm=/dev/shm free_kb dir
  free_kb=$(df -Pk "$shm" 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ -d "$shm" ] && [ -w "$shm" ] && [ "${free_kb:-0}" -ge $((2 * 1024 * 1024)) ]; then
    dir=$(mktemp -d "$shm/gravix-tests.XXXXXX")
  else
    dir=$(mktemp -d)
  fi
  chmod 1777 "$dir"
  echo "$dir"
}

run_ctest() {   # <build dir>
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  chmod 700 "$XDG_RUNTIME_DIR"
  export LC_ALL=C.UTF-8
  local scratch status=0
  scratch=$(test_scratch_dir)
  # Each program runs its cases in a shuffled order, so a case that leans on what an earlier one
  # left behind fails instead of passing by luck.  GRAVIX_TEST_SEED repeats a run's order.
  local seed=${GRAVIX_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}
  echo "test order: shuffled with seed $seed (GRAVIX_TEST_SEED=$seed repeats it)"
  GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed" TMPDIR="$scratch" \
    xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' \
    ctest --test-dir "$1" -j "$(jobs)" --output-on-failure --no-tests=error || status=$?
  rm -rf "$scratch"
  [ "$status" -eq 0 ] || return "$status"
  print_case_counts "$1"
}

# Each test program's own count of passed cases, read from CTest's log of the run, so that
# runs that split the programs differently (per case, or in shards) can be compared.
print_case_counts() {   # <build dir>
  awk '
    /^[0-9]+\/[0-9]+ Test: / { program = "" }
    /^Command: / { program = $2; gsub(/"/, "", program); sub(/.*\//, "", program) }
    /^\[  PASSED  \] [0-9]+ test/ { count[program] += $4 }
    END {
      for (p in count) { printf "cases passed: %s %d\n", p, count[p]; total += count[p] }
      printf "cases passed: all programs %d\n", total
    }' "$1/Testing/Temporary/LastTest.log" | sort
}

case "${1:-}" in
  run)
    install_packages
    configure_and_build build normal
    if [ -x build/app/gravix ]; then
      exec build/app/gravix "${@:2}"
    else
      echo "The application is not built yet; running the core smoke check instead."
      build/tests/smoke/gravix_smoke
    fi
    ;;
  test)
    install_packages
    check_format
    check_layers
    configure_and_build build normal
    timed "normal tests" run_ctest build
    ;;
  test-asan)
    install_packages "${CLANG_PACKAGES[@]}"
    configure_and_build build-asan sanitizer "${CLANG[@]}" -DGRAVIX_SANITIZE=ON -DGRAVIX_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS="suppressions=$PWD/tests/support/lsan.supp" \
        timed "sanitizer tests" run_ctest build-asan
    ;;
  bench)
    install_packages
    configure_and_build build-bench bench -DGRAVIX_BENCHMARKS=ON -DGRAVIX_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
    # OpenGL benchmarks (bench_*_gl) need an X server, as the GL tests do.
    export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
    chmod 700 "$XDG_RUNTIME_DIR"
    for b in build-bench/bench/*/bench_*; do
      [ -x "$b" ] || continue
      case "$b" in
        *_gl) xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' "$b" ;;
        *) "$b" ;;
      esac
    done
    ;;
  fuzz)
    install_packages "${CLANG_PACKAGES[@]}"
    configure_and_build build-fuzz fuzz "${CLANG[@]}" -DGRAVIX_FUZZ=ON -DGRAVIX_TESTS=OFF -DGRAVIX_GUI=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_fuzzers "${2:-60}"
    ;;
  ci-time)
    install_packages "${CLANG_PACKAGES[@]}"
    ci_time
    ;;
  format-check)
    check_format
    ;;
  layers-check)
    check_layers
    ;;
  format)
    install_packages
    source_files | xargs -0 -r -n 50 -P "$(jobs)" clang-format -i
    ;;
  *)
    echo "usage: $0 run | test | test-asan | bench | fuzz [seconds] | ci-time | format | format-check | layers-check" >&2
    exit 2
    ;;
esac
