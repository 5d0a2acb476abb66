#!/usr/bin/env bash
# Installs what Gravix needs on Debian 12, builds it, and runs the program, the tests or the
# benchmarks.  Usage: scripts/gravix.sh run | test | test-asan | bench
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  cmake ninja-build ccache g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libglu1-mesa-dev libgl1-mesa-dri xvfb xauth
  uuid-dev libboost-dev libpolyclipping-dev libgsf-1-dev
  libluabind-dev liblua5.2-dev
  linuxcnc-uspace
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

jobs() { nproc 2>/dev/null || echo 2; }

configure_and_build() {   # <build dir> [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(jobs)"
}

run_ctest() {   # <build dir>
  export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
  chmod 700 "$XDG_RUNTIME_DIR"
  export LC_ALL=C.UTF-8
  xvfb-run -a -s '-screen 0 1920x1080x24 -nolisten tcp' \
    ctest --test-dir "$1" -j "$(jobs)" --output-on-failure --no-tests=error
}

case "${1:-}" in
  run)
    install_packages
    configure_and_build build
    if [ -x build/app/gravix ]; then
      exec build/app/gravix "${@:2}"
    else
      echo "The application is not built yet; running the core smoke check instead."
      build/tests/smoke/gravix_smoke
    fi
    ;;
  test)
    install_packages
    configure_and_build build
    run_ctest build
    ;;
  test-asan)
    install_packages
    configure_and_build build-asan -DGRAVIX_SANITIZE=ON -DGRAVIX_GUI=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan
    ;;
  bench)
    install_packages
    configure_and_build build-bench -DGRAVIX_BENCHMARKS=ON -DGRAVIX_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
    for b in build-bench/bench/*/bench_*; do [ -x "$b" ] && "$b"; done
    ;;
  *)
    echo "usage: $0 run | test | test-asan | bench" >&2
    exit 2
    ;;
esac
