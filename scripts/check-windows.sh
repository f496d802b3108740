#!/usr/bin/env bash
# Checks the Windows side of the program as far as this Linux machine allows (docs/windows.md
# says what remains unchecked):
#   1. no Linux-only header or call in src/ outside the platform files, and no Windows header
#      outside the Windows ones;
#   2. every Windows-only source file that needs no Qt is cross-compiled with MinGW-w64
#      (-Wall -Wextra -Werror), and those that need Qt but no Windows header are compiled
#      against this machine's Qt headers;
#   3. the checks of the Core Audio volume, the call stack and the program folder run under
#      wine: headless, in a throw-away prefix, each with a time limit;
#   4. packaging/windows/quorin.nsi builds an installer from a stand-in payload, which installs
#      and uninstalls itself under wine.
# Installs the Debian packages it needs (through scripts/setup.sh); safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
started=$SECONDS

step() { printf '\n== %s (at %d s)\n' "$*" $((SECONDS - started)); }
fail() {
  printf 'check-windows: FAILED: %s\n' "$*" >&2
  exit 1
}

# ---------------------------------------------------------------------------------------------
step "platform boundary in src/"
# Platform files: <name>_linux.* / <name>_win.* and the folders of the two mixers.
is_platform_file() {
  case "$1" in
    *_linux.cpp | *_linux.h | src/platform/alsa_mixer/*) echo linux ;;
    *_win.cpp | *_win.h | src/platform/core_audio/*) echo windows ;;
    *) echo none ;;
  esac
}
LINUX_ONLY='#[[:space:]]*include[[:space:]]*<(alsa/|dlfcn\.h|execinfo\.h|backtrace\.h|unistd\.h|signal\.h|csignal|poll\.h|pthread\.h|fcntl\.h|dirent\.h|termios\.h|sys/|linux/|X11/|xcb/)|/proc/|xdg-open|\b(dladdr|dlopen|dlsym|sigaction|sigaddset|pthread_[a-z_]+|backtrace_[a-z]+|snd_[a-z_]+)\b|::backtrace\('
WINDOWS_ONLY='#[[:space:]]*include[[:space:]]*<(windows\.h|winuser\.h|objbase\.h|combaseapi\.h|mmdeviceapi\.h|endpointvolume\.h|dbghelp\.h|shellapi\.h|shlobj\.h)>'
# GCC's C++ ABI (MinGW has it too, MSVC does not): platform files of either side only.
GCC_ONLY='#[[:space:]]*include[[:space:]]*<cxxabi\.h>|__cxa_demangle|abi::'
boundary_errors=0
report() { # pattern, the one platform allowed to use it ("any" for both)
  local file kind
  while IFS= read -r hit; do
    file=${hit%%:*}
    kind=$(is_platform_file "$file")
    if [ "$kind" = none ] || { [ "$2" != any ] && [ "$kind" != "$2" ]; }; then
      echo "$hit"
      boundary_errors=$((boundary_errors + 1))
    fi
  done < <(grep -rnE --include='*.cpp' --include='*.h' --include='*.qml' --include='*.js' "$1" src || true)
}
report "$LINUX_ONLY" linux
report "$WINDOWS_ONLY" windows
report "$GCC_ONLY" any
[ "$boundary_errors" -eq 0 ] ||
  fail "$boundary_errors line(s) above use a platform's header or call outside that platform's files"
echo "no Linux-only or Windows-only header or call outside the platform files"

# ---------------------------------------------------------------------------------------------
step "packages"
bash scripts/setup.sh g++-mingw-w64-x86-64-posix wine64 nsis
CXX=x86_64-w64-mingw32-g++-posix
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$WINE" ] || fail "no wine64 found"
echo "compiler: $($CXX --version | head -1)"
echo "wine: $("$WINE" --version 2>/dev/null || echo unknown)"

OUT=$(mktemp -d /tmp/quorin-windows.XXXXXX)
export WINEPREFIX="$OUT/prefix"
cleanup() {
  if [ -d "$WINEPREFIX" ]; then timeout 30 "$WINESERVER" -k >/dev/null 2>&1 || true; fi
  rm -rf "$OUT"
}
trap cleanup EXIT

# ---------------------------------------------------------------------------------------------
step "cross-compiling the Windows files"
# Paths in the debug information are seen through wine's drive Z:, and wine's DbgHelp reads
# DWARF up to version 4.
CXXFLAGS=(-std=c++20 -Wall -Wextra -Werror -O1 -gdwarf-4 -Isrc
  "-DQUORIN_STACK_SOURCE_DIR=\"Z:$ROOT\"")
mapfile -t windows_files < <(find src \( -name '*_win.cpp' -o -path 'src/platform/core_audio/*.cpp' \) | sort)
not_here=()
for file in "${windows_files[@]}" src/utils/stacktrace/call_stack.cpp; do
  object="$OUT/$(echo "${file%.cpp}" | tr / _).o"
  if grep -qE '^#[[:space:]]*include[[:space:]]*<Q' "$file"; then
    if grep -qE "$WINDOWS_ONLY" "$file"; then
      not_here+=("$file")
      continue
    fi
    # Qt without Windows headers: the same code compiles against this machine's Qt.
    sed 's/^#ifdef Q_OS_WIN$/#if 1/' "$file" >"$OUT/qt_adapter.cpp"
    g++ -std=c++20 -fsyntax-only -fPIC -Wall -Wextra -Werror -Isrc $(pkg-config --cflags Qt6Core) "$OUT/qt_adapter.cpp" ||
      fail "$file does not compile against Qt"
    echo "compiled against the Linux Qt headers: $file"
    continue
  fi
  "$CXX" "${CXXFLAGS[@]}" -c "$file" -o "$object" || fail "$file does not cross-compile"
  echo "cross-compiled: $file"
done
for file in "${not_here[@]}"; do echo "not compiled here (needs a Windows Qt): $file"; done

o() { echo "$OUT/$(echo "${1%.cpp}" | tr / _).o"; }
link() { # exe, check source (compiled with the flags that follow up to "--"), objects and libraries
  local exe=$1 source=$2 flags=()
  shift 2
  while [ "$1" != -- ]; do flags+=("$1"); shift; done
  shift
  "$CXX" "${CXXFLAGS[@]}" "${flags[@]}" -c "$source" -o "$OUT/$exe.o" || fail "compiling $source"
  "$CXX" "${CXXFLAGS[@]}" -static "$OUT/$exe.o" "$@" -o "$OUT/$exe" || fail "linking $exe"
}
link core_audio_volume_check.exe tests/windows/core_audio_volume_check.cpp -Itests/windows -- \
  "$(o src/platform/core_audio/core_audio_volume.cpp)" -lole32
link stack_check.exe tests/windows/call_stack_check.cpp "-DQUORIN_CHECK_SOURCE_DIR_BACKSLASHED=\"z:${ROOT//\//\\\\}\"" -- \
  "$(o src/utils/stacktrace/call_stack.cpp)" "$(o src/utils/stacktrace/call_stack_win.cpp)" -ldbghelp
# The same without debug information: frames can then only name their module.
cp "$OUT/stack_check.exe" "$OUT/stack_check_stripped.exe"
x86_64-w64-mingw32-strip "$OUT/stack_check_stripped.exe"
link program_path_check.exe tests/windows/program_path_check.cpp -- "$(o src/platform/program_path_win.cpp)"

# ---------------------------------------------------------------------------------------------
step "running the checks under wine"
# The system-output check must meet "no output" whatever this machine has: wine's own endpoint
# volume is a stub (setting the level is not implemented, no change events), so an output is
# played by the check's stand-in service. Wine keeps its ALSA driver, given an empty ALSA
# configuration (no device at all), and its other sound drivers are switched off.
export WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv,wineoss.drv,winecoreaudio.drv=d"
: >"$OUT/alsa.conf"
export ALSA_CONFIG_PATH="$OUT/alsa.conf"
unset DISPLAY WAYLAND_DISPLAY
wine_run() {
  local status=0
  timeout 180 "$WINE" "$@" >"$OUT/wine.log" 2>&1 || status=$?
  grep -v '^ALSA lib' "$OUT/wine.log" || true
  return $status
}
# One wine server for the prefix's creation and every run below (each wine start would
# otherwise start one anew); the cleanup ends it.
mkdir -p "$WINEPREFIX"
"$WINESERVER" -p
timeout 300 "$WINE" wineboot --init >/dev/null 2>&1 || fail "wine could not create its prefix"
cd "$OUT"
# One batch runs them all in one wine session and stops at the first failure (wine's cmd does
# not stop an "a && b" chain when a fails).
{
  printf '@echo off\r\n'
  for exe in core_audio_volume_check stack_check stack_check_stripped program_path_check; do
    printf '%s.exe\r\nif errorlevel 1 exit /b 1\r\n' "$exe"
  done
} >checks.bat
wine_run cmd /c checks.bat || fail "a check under wine (see its output above)"
passed=$(grep -c '^ok  ' "$OUT/wine.log" || true)
cd "$ROOT"

# ---------------------------------------------------------------------------------------------
step "installer"
VERSION=$(sed -nE 's/^project\(Quorin VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
[ -n "$VERSION" ] || fail "no version in CMakeLists.txt"
payload="$OUT/payload"
mkdir -p "$payload/platforms" "$payload/fonts"
cp "$OUT/program_path_check.exe" "$payload/quorin.exe"
echo "stand-in" >"$payload/platforms/qwindows.dll"
echo "stand-in" >"$payload/fonts/DIGITA.ttf"
setup="quorin-$VERSION-setup.exe"
makensis -V2 -WX "-DVERSION=$VERSION" "-DPAYLOAD=$payload" "-DOUTFILE=$OUT/$setup" packaging/windows/quorin.nsi ||
  fail "makensis"
echo "built $setup ($(stat -c %s "$OUT/$setup") bytes)"
drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/Quorin"
shortcuts=("$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorin双师.lnk"
  "$drive_c/users/Public/Desktop/Quorin双师.lnk")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin'
wine_run "$OUT/$setup" /S || fail "the installer"
for f in quorin.exe uninstall.exe platforms/qwindows.dll fonts/DIGITA.ttf; do
  [ -f "$installed/$f" ] || fail "not installed: $f"
done
for f in "${shortcuts[@]}"; do [ -f "$f" ] || fail "no shortcut: $f"; done
wine_run reg query "$uninstall_key" /v UninstallString >/dev/null || fail "no uninstall entry"
echo "installed into Program Files with Start-menu and desktop shortcuts and an uninstall entry"
wine_run 'C:\Program Files\Quorin\uninstall.exe' /S || fail "the uninstaller"
# The uninstaller runs from a copy of itself in the temporary folder: wait until it is done.
for _ in $(seq 120); do [ -e "$installed" ] || break; sleep 0.5; done
[ ! -e "$installed" ] || fail "the uninstaller left $installed"
for f in "${shortcuts[@]}"; do [ ! -e "$f" ] || fail "the uninstaller left $f"; done
if wine_run reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstaller left its entry"; fi
echo "uninstalled: folder, shortcuts and entry removed"

printf '\ncheck-windows: done in %d s\n' $((SECONDS - started))
# The checks under wine, one line each above, and the installer round trip.
printf 'check-windows: %d passed, 0 failed\n' $((passed + 1))
