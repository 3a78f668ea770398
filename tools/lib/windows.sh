# Sourced by the scripts that build for Windows with mingw-w64 and run what
# they build under wine: where their cache lives, which Debian packages they
# need and how those are installed, and the X server and wine sessions that
# the programs run in.

qz_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
qz_toolchain=$qz_top/cmake/mingw-w64-x86_64.cmake
# What is built once per machine (Qt, GoogleTest) lives here, outside the clone.
qz_cache=${QZ_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/qz380test}/mingw-w64
# Parallel jobs of a build: at most 8, so a shared machine keeps cores free.
qz_jobs=${QZ_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

# The cross compiler, wine to run what it builds, and the host's build tools.
qz_mingw_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64)

qz_die() { echo "$(basename "$0"): $*" >&2; exit 1; }

# qz_install_missing PACKAGE...: installs those of the Debian packages named
# that are not installed (with sudo when not root).
qz_install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || qz_die "these Debian packages are missing and neither root nor sudo is available: ${missing[*]}"
    as_root=(sudo)
  fi
  # Standard output is left to what the scripts print (install prefixes).
  echo "Installing: ${missing[*]}" >&2
  timeout 900 "${as_root[@]}" apt-get update -qq >&2 || qz_die "apt-get update failed or took over 15 minutes"
  DEBIAN_FRONTEND=noninteractive timeout 1800 "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2 ||
    qz_die "could not install ${missing[*]}"
}

# qz_lock FILE SECONDS: holds an exclusive lock on FILE for the rest of the
# script, waiting at most SECONDS for another holder to finish.
qz_lock() {
  mkdir -p "$(dirname "$1")"
  exec {qz_lock_fd}>"$1"
  flock -w "$2" "$qz_lock_fd" || qz_die "$1 is still locked after $2 s (another build of it running?)"
}

# qz_recipe OPTION...: what a library built for mingw-w64 depends on, for its
# prefix's stamp: the build's options, the compiler's version and the
# toolchain's compiler and linker settings.
qz_recipe() {
  printf '%s\n' "$@"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix
  grep -E '^set\(CMAKE_[A-Z_]*(COMPILER|FLAGS_INIT)' "$qz_toolchain"
}

# qz_start_xvfb FOLDER: starts an X server of its own on a free display for
# the rest of the script and sets DISPLAY; its log goes to FOLDER/xvfb.log.
qz_start_xvfb() {
  rm -f "$1/xvfb.display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$1/xvfb.display" >"$1/xvfb.log" 2>&1 &
  qz_xvfb_pid=$!
  local i
  for i in $(seq 100); do
    [ -s "$1/xvfb.display" ] && break
    sleep 0.1
  done
  [ -s "$1/xvfb.display" ] || qz_die "Xvfb did not start within 10 s (log: $1/xvfb.log)"
  export DISPLAY=:$(cat "$1/xvfb.display")
}

# qz_start_wine PREFIX: keeps a wine server and wine's own services running in
# the prefix for the rest of the script, so each program starts in a tenth of
# a second rather than three. Started here, the services hold no program's
# output open: a test's output pipe closes when the test ends, not when the
# wine server does. Start the X server first when windows are to be shown.
qz_start_wine() {
  export WINEPREFIX=$1 WINEDEBUG=-all
  timeout 60 wineserver -w || qz_die "a wine server of $1 is still running after 60 s"
  # The server's own output (a dump of what is left when it is ended) goes
  # to the log, not into the script's.
  wineserver -p >"$1.log" 2>&1
  qz_wine_prefix=$1
  timeout 120 wine cmd.exe /c exit </dev/null >>"$1.log" 2>&1 ||
    qz_die "wine could not start in $1 (log: $1.log)"
}

# Ends what qz_start_xvfb and qz_start_wine started; the scripts call it on
# exit.
qz_stop_sessions() {
  if [ -n "${qz_wine_prefix:-}" ]; then
    WINEPREFIX=$qz_wine_prefix timeout 60 wineserver -k || true
  fi
  if [ -n "${qz_xvfb_pid:-}" ]; then
    kill "$qz_xvfb_pid" 2>/dev/null || true
    wait "$qz_xvfb_pid" 2>/dev/null || true
  fi
}
