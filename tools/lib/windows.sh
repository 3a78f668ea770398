# Sourced by the scripts that build for Windows with mingw-w64 and run what
# they build under wine: where their cache lives, which Debian packages they
# need and how those are installed, and the X server and wine sessions that
# the programs run in.

qz_top=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
qz_toolchain=$qz_top/cmake/mingw-w64-x86_64.cmake
# The toolchain's target; its compilers are TRIPLE-gcc-posix and TRIPLE-g++-posix.
qz_triple=x86_64-w64-mingw32
# What is built once per machine (Qt, GoogleTest) lives here, outside the clone.
qz_cache=${QZ_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/qz380test}/mingw-w64
# Parallel jobs of a build: at most 8, so a shared machine keeps cores free.
qz_jobs=${QZ_JOBS:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}

# The cross compiler, wine to run what it builds, and the host's build tools.
qz_mingw_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64)

# qz_cached PREFIX RECIPE FUNCTION: makes sure PREFIX holds what FUNCTION
# builds into it from RECIPE (the options, versions and stamps of what it
# depends on). A prefix counts as built when its stamp holds the recipe it was
# built with; otherwise FUNCTION runs, under a lock, into an empty PREFIX,
# and its stamp is written once it has succeeded.
qz_cached() {
  local prefix=$1 recipe=$2 build=$3
  local stamp=$prefix/qz-build-options
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ] && return 0
  qz_lock "$prefix.lock" 5400
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$recipe" ] && return 0
  rm -rf "$prefix" "$prefix.work"
  mkdir -p "$prefix.work"
  "$build" "$prefix" "$prefix.work"
  printf '%s' "$recipe" > "$stamp"
  rm -rf "$prefix.work"
}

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

# qz_source_of PACKAGE: the source package and version ("NAME VERSION") of
# the version of the binary package PACKAGE that apt would install here.
qz_source_of() {
  local version source
  version=$(apt-cache policy "$1" | sed -n 's/^ *Candidate: //p')
  [ -n "$version" ] && [ "$version" != "(none)" ] || qz_die "apt knows no version of $1 (apt-get update?)"
  source=$(apt-cache show "$1=$version" | sed -n 's/^Source: //p' | head -n 1)
  case $source in
    *' ('*) echo "${source% (*} $(echo "${source#* (}" | tr -d ')')" ;;
    '') echo "$1 $version" ;;
    *) echo "$source $version" ;;
  esac
}

# qz_fetch_source WORK PACKAGE VERSION: fetches Debian's source package
# PACKAGE=VERSION and unpacks it into WORK/src. The source comes through a list of our own that names the source
# packages of the system's Debian entries, with lists and cache of its own, so
# the system's apt set-up is never changed.
qz_fetch_source() {
  local work=$1 package=$2 version=$3
  mkdir -p "$work/apt/parts" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       /URIs:[^\n]*debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
    /etc/apt/sources.list.d/*.sources 2>/dev/null > "$work/apt/parts/deb-src.sources" || true
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    sed -n 's/^deb \(.*debian.*\)/deb-src \1/p' > "$work/apt/parts/deb-src.list" || true
  [ -s "$work/apt/parts/deb-src.sources" ] || [ -s "$work/apt/parts/deb-src.list" ] ||
    qz_die "no Debian entry in the system's apt sources to derive a source entry from"
  local apt_private=(
    -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/apt/parts"
    -o Dir::State::Lists="$work/apt/lists" -o Dir::Cache="$work/apt/cache"
    -o APT::Sandbox::User="$(id -un)"
    -o Acquire::http::Timeout=60 -o Acquire::Retries=2
  )
  echo "Fetching the source of $package $version" >&2
  timeout 900 apt-get -qq "${apt_private[@]}" update >&2 || qz_die "could not read the source lists"
  (cd "$work" && timeout 1800 apt-get -qq "${apt_private[@]}" source --download-only "$package=$version") >&2 ||
    qz_die "could not fetch the source of $package $version"
  rm -rf "$work/apt"
  # apt checked the files against the signed index; the .dsc's own signature
  # would need the Debian developers' keyring.
  dpkg-source --no-check -x "$work/${package}_"*.dsc "$work/src" > "$work/dpkg-source.log" 2>&1 ||
    qz_die "could not unpack the source of $package; see $work/dpkg-source.log"
}

# qz_keep_notices SOURCE PREFIX NAME FILE...: keeps the licence notices of a
# library built from the Debian source SOURCE in PREFIX/licenses/NAME/: the
# package's copyright file (every file's holders and licences) and the named
# files of the upstream source (its licence texts).
qz_keep_notices() {
  local source=$1 dest=$2/licenses/$3 file
  shift 3
  mkdir -p "$dest"
  cp "$source/debian/copyright" "$dest/debian-copyright.txt"
  for file in "$@"; do
    cp -r "$source/$file" "$dest/"
  done
}

# qz_await_file FILE: waits up to 10 s for FILE to have something in it;
# false when it has not.
qz_await_file() {
  local i
  for i in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  [ -s "$1" ]
}

# qz_start_xvfb FOLDER [WIDTHxHEIGHT]: starts an X server of its own on a free
# display, with a screen of that size (1024x768 unless given), for the rest of
# the script and sets DISPLAY; its log goes to FOLDER/xvfb.log.
qz_start_xvfb() {
  rm -f "$1/xvfb.display"
  Xvfb -displayfd 3 -screen 0 "${2:-1024x768}x24" -nolisten tcp 3>"$1/xvfb.display" >"$1/xvfb.log" 2>&1 &
  qz_xvfb_pid=$!
  qz_await_file "$1/xvfb.display" || qz_die "Xvfb did not start within 10 s (log: $1/xvfb.log)"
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

# qz_wine_desktop PREFIX DPI WIDTHxHEIGHT: makes the windows of the prefix's
# programs open at DPI (96 is 100 %, 144 is 150 %) in wine's desktop of that
# size with its taskbar, which draws the windows' title bars and makes the
# screen's work area smaller, as on a PC. For the programs started after it.
qz_wine_desktop() {
  local prefix=$1 dpi=$2 size=$3
  set_value() { WINEPREFIX=$prefix WINEDEBUG=-all wine reg add "$@" /f >/dev/null 2>&1; }
  set_value 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" &&
    set_value 'HKCU\Software\Wine\Explorer' /v Desktop /d shell &&
    set_value 'HKCU\Software\Wine\Explorer\Desktops' /v shell /d "$size" ||
    qz_die "could not set the screen of $prefix to $size at $dpi DPI"
}

# The Linux build, whose simulated tracker the tests under wine talk to.
qz_linux=${QZ_BUILD_DIR:-$qz_top/build}
qz_sim_pids=()

# qz_tracker_folder FOLDER: where the simulated trackers' device paths, logs
# and received images go.
qz_tracker_folder() { qz_trackers=$1; }

# qz_start_tracker NAME COM [QZSIM OPTION...]: runs the Linux build's
# simulated tracker on a pseudo-terminal that the wine prefix knows as COM;
# its device path goes into TRACKERS/NAME.device.
qz_start_tracker() {
  local name=$1 com=$2
  shift 2
  "$qz_linux/qzsim" "$@" >"$qz_trackers/$name.device" 2>"$qz_trackers/$name.log" &
  qz_sim_pids+=($!)
  qz_await_file "$qz_trackers/$name.device" || qz_die "the simulated tracker $name did not start (log: $qz_trackers/$name.log)"
  ln -sfn "$(head -n 1 "$qz_trackers/$name.device")" "$WINEPREFIX/dosdevices/${com,,}"
}

# qz_stop_tracker: ends the last tracker started and waits for it (it writes
# the loader's image as it ends).
qz_stop_tracker() {
  local pid=${qz_sim_pids[-1]}
  unset 'qz_sim_pids[-1]'
  kill "$pid"
  wait "$pid" || true
}

# Ends what qz_start_tracker, qz_start_xvfb and qz_start_wine started; the
# scripts call it on exit.
qz_stop_sessions() {
  local pid
  for pid in "${qz_sim_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${qz_sim_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  qz_sim_pids=()
  if [ -n "${qz_wine_prefix:-}" ]; then
    WINEPREFIX=$qz_wine_prefix timeout 60 wineserver -k || true
    qz_wine_prefix=
  fi
  if [ -n "${qz_xvfb_pid:-}" ]; then
    kill "$qz_xvfb_pid" 2>/dev/null || true
    wait "$qz_xvfb_pid" 2>/dev/null || true
    qz_xvfb_pid=
  fi
}
