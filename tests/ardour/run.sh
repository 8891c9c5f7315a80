#!/usr/bin/env bash
# What Ardour 7 (Debian's `ardour`) makes of the LV2: its headless Lua tool opens a session with
# the plugin and checks the controls Ardour builds for it (lv2_controls.lua).
#   tests/ardour/run.sh SOURCE_DIR WORK_DIR [JOBS]
# Ardour is installed here when missing, so that only machines running this test carry it.
# Ardour cannot load the sanitizer build of the plugin (with the AddressSanitizer runtime
# preloaded, Ardour 7.3 hangs in its start-up on glibc's locale lock), so the LV2 is built once
# more without sanitizers and without optimisation, which compiles quickest, into WORK_DIR.
set -euo pipefail
src="$1"
work="$2"
jobs="${3:-2}"
mkdir -p "$work"

if ! command -v ardour7-lua >/dev/null 2>&1; then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    echo "Installing ardour"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends ardour >/dev/null
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR="$(dirname "$src")" CCACHE_NOHASHDIR=true
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE= \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DZARNHOLT_TESTS=OFF "${launcher[@]}" >"$work/configure.log"
cmake --build "$work/build" -j "$jobs" --target Zarnholt_LV2 >"$work/build.log" || { tail -30 "$work/build.log"; exit 1; }

# Ardour's tools keep settings, caches and sessions: all of it in WORK_DIR.
home="$work/home"
rm -rf "$home" "$work/session"
mkdir -p "$home/run"
chmod 700 "$home/run"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
       XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$home/run"
export LV2_PATH="$work/build/Zarnholt_artefacts/LV2"
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

log="$work/lua.log"
status=0
timeout 300 ardour7-lua "$(dirname "${BASH_SOURCE[0]}")/lv2_controls.lua" "$work/session" </dev/null >"$log" 2>&1 || status=$?
grep -E '^(ok|FAIL|done)' "$log" || true
if [[ $status -ne 0 ]] || grep -q '^FAIL' "$log" || ! grep -qx 'done' "$log"; then
    echo "Ardour's check failed (exit $status); its whole output:"
    cat "$log"
    exit 1
fi
