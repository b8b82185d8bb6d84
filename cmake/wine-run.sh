#!/bin/sh
# Run a Windows (PE) executable under Wine with a private, build-local prefix.
#
#   wine-run.sh PREFIX_DIR PROGRAM.exe [ARGS...]
#   wine-run.sh --kill PREFIX_DIR     (stop the prefix's lingering wineserver)
#
# Used as CMAKE_CROSSCOMPILING_EMULATOR by cmake/mingw-w64.cmake, so ctest,
# add_custom_command and gtest_discover_tests call it with the prefix first.
# The prefix is created on first use under an flock, so tests started in
# parallel wait for one initialisation instead of racing.
#
# Wine's helper processes (wineserver, services.exe, ...) outlive the program
# and would inherit its stdout/stderr; ctest then waits for them to exit
# (about 2 s per test). So the wrapper starts the wineserver and those helpers
# itself, detached from our stdio, and keeps the server alive for
# VARIMUX_WINE_PERSIST seconds after the last program ends. Environment:
#   VARIMUX_WINE          loader to use (default: wine64 loader, then wine)
#   VARIMUX_WINE_PERSIST  seconds the server stays up when idle (default 15)
#   WINEDEBUG             default -all (no Wine chatter in test output)
#   WINEPREFIX            ignored; the first argument decides
set -eu

kill_server=
if [ "${1:-}" = "--kill" ]; then
  kill_server=1
  shift
  set -- "${1:-}" none
fi
if [ "$#" -lt 2 ] || [ -z "$1" ]; then
  echo "usage: $0 PREFIX_DIR PROGRAM.exe [ARGS...] | $0 --kill PREFIX_DIR" >&2
  exit 2
fi
prefix=$1
shift

wine=${VARIMUX_WINE:-}
if [ -z "$wine" ]; then
  for candidate in /usr/lib/wine/wine64 "$(command -v wine64 2>/dev/null || true)" \
                   "$(command -v wine 2>/dev/null || true)"; do
    if [ -n "$candidate" ] && [ -x "$candidate" ]; then
      wine=$candidate
      break
    fi
  done
fi
if [ -z "$wine" ]; then
  echo "wine-run.sh: no Wine loader found (apt-get install wine64 wine)" >&2
  exit 127
fi
wineserver=
for candidate in "$(dirname "$wine")/wineserver" /usr/lib/wine/wineserver64 \
                 "$(command -v wineserver 2>/dev/null || true)"; do
  if [ -n "$candidate" ] && [ -x "$candidate" ]; then
    wineserver=$candidate
    break
  fi
done

mkdir -p "$(dirname "$prefix")"
prefix=$(cd "$(dirname "$prefix")" && pwd)/$(basename "$prefix")

export WINEPREFIX="$prefix"
export WINELOADER="$wine"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEARCH=win64
# No Mono/Gecko install dialogs, no desktop menu entries, no X needed.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}"
unset DISPLAY WAYLAND_DISPLAY
# Wine refuses a prefix not owned by the current user; HOME must exist.
export HOME="${HOME:-/tmp}"

if [ -n "$kill_server" ]; then
  if [ -d "$prefix" ] && [ -n "$wineserver" ]; then
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
  fi
  exit 0
fi

stamp="$prefix/.varimux-ready"
lock="$prefix.lock"
persist=${VARIMUX_WINE_PERSIST:-15}
# fd 9 holds the lock for this block only; the program itself runs unlocked.
(
  if command -v flock >/dev/null 2>&1; then
    flock 9
  fi
  if [ ! -f "$stamp" ]; then
    if [ -n "$wineserver" ]; then
      "$wineserver" -k </dev/null >/dev/null 2>&1 9>&- || true
      "$wineserver" -w </dev/null >/dev/null 2>&1 9>&- || true
    fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
  fi
  # Exit status 0: no server was running and we started one (persistent, not
  # attached to our stdio). Non-zero: one is already running for this prefix.
  started=
  if [ -n "$wineserver" ] && "$wineserver" -p"$persist" </dev/null >/dev/null 2>&1 9>&-; then
    started=1
  fi
  if [ ! -f "$stamp" ]; then
    if ! "$wine" wineboot.exe --init </dev/null >"$prefix.init.log" 2>&1 9>&-; then
      echo "wine-run.sh: wineboot failed, see $prefix.init.log" >&2
      exit 1
    fi
    touch "$stamp"
  elif [ -n "$started" ]; then
    # Boot the Wine helper processes now, away from our stdio.
    "$wine" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$lock"

exec "$wine" "$@"
