#!/usr/bin/env bash
# Checks the Windows side of the program as far as this Linux machine allows (docs/windows.md
# says what remains unchecked):
#   1. no Linux-only header or call in src/ outside the platform files, and no Windows header
#      outside the Windows ones;
#   2. every Windows-only source file that needs no Qt is cross-compiled with MinGW-w64
#      (-Wall -Wextra -Werror), and those that need Qt but no Windows header are compiled
#      against this machine's Qt headers;
#   3. the checks of the Core Audio volume, the call stack and the program folder run under
#      wine: headless, in a throw-away prefix, each with a time limit; and the updater's verdict
#      on installers signed here with test certificates (Authenticode, osslsigncode);
#   4. packaging/windows/quorin.nsi builds an installer from a stand-in payload, which installs
#      and uninstalls itself under wine;
#   5. the GitHub Actions workflows are well formed, name only paths, scripts and CMake options
#      that exist, and name the same steps as docs/windows.md (scripts/check_workflows.py).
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
WINDOWS_ONLY='#[[:space:]]*include[[:space:]]*<(windows\.h|winuser\.h|objbase\.h|combaseapi\.h|mmdeviceapi\.h|endpointvolume\.h|dbghelp\.h|shellapi\.h|shlobj\.h|wintrust\.h|softpub\.h|wincrypt\.h)>'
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
bash scripts/setup.sh g++-mingw-w64-x86-64-posix wine64 nsis python3-yaml python3-pefile openssl osslsigncode
CXX=x86_64-w64-mingw32-g++-posix
WINE=$(command -v wine64 || command -v wine || echo /usr/lib/wine/wine64)
WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
[ -x "$WINE" ] || fail "no wine64 found"
echo "compiler: $($CXX --version | head -1)"
echo "wine: $("$WINE" --version 2>/dev/null || echo unknown)"

# ---------------------------------------------------------------------------------------------
step "workflows"
# Debian's interpreter: python3-yaml installs into it, not into a user-level Python earlier on PATH.
/usr/bin/python3 scripts/check_workflows.py "$ROOT" || fail "the workflows (see above)"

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
link installer_signature_check.exe tests/windows/installer_signature_check.cpp -- \
  "$(o src/platform/installer_signature_win.cpp)" "$(o src/platform/program_path_win.cpp)" -lwintrust -lcrypt32
link trust_test_root.exe tests/windows/trust_test_root.cpp -- -lcrypt32
# The installer the signature check judges: any small program.
printf 'int main() { return 0; }\n' >"$OUT/stand_in.cpp"
"$CXX" -O1 -s -static "$OUT/stand_in.cpp" -o "$OUT/stand_in.exe" || fail "linking stand_in.exe"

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
# A program under wine passed only if it ended with the last line it prints when every check in it
# passed, and printed no FAIL line. Its exit status alone does not tell: a crash, a hang or an early
# exit leaves the line out, while cmd's "if errorlevel 1" misses a crashed program's status (an
# NTSTATUS, negative), and wine itself at times returns 0 for a program that crashed on a second thread.
ended_well() { # output, the program's last line when all went well
  local text
  text=$(tr -d '\r' <"$1" | grep -v -e '^ALSA lib' -e '^[[:space:]]*$' || true)
  [ "$(tail -n 1 <<<"$text")" = "$2" ] && ! grep -q '^FAIL' <<<"$text"
}
# One wine server for the prefix's creation and every run below (each wine start would
# otherwise start one anew); the cleanup ends it.
mkdir -p "$WINEPREFIX"
"$WINESERVER" -p
timeout 300 "$WINE" wineboot --init >/dev/null 2>&1 || fail "wine could not create its prefix"
cd "$OUT"
# One batch runs them all in one wine session; each program's output is framed by a line that
# names it and one with its exit status, and each is judged on its own.
declare -A summary=([core_audio_volume_check]="core audio volume" [stack_check]="call stack"
  [stack_check_stripped]="call stack" [program_path_check]="program path")
checks=(core_audio_volume_check stack_check stack_check_stripped program_path_check)
{
  printf '@echo off\r\n'
  for exe in "${checks[@]}"; do
    printf 'echo -- running %s.exe\r\n%s.exe\r\necho -- %s.exe ended with status %%errorlevel%%\r\n' "$exe" "$exe" "$exe"
  done
} >checks.bat
batch_status=0
wine_run cmd /c checks.bat || batch_status=$?
tr -d '\r' <"$OUT/wine.log" >"$OUT/checks.txt"
broken=()
for exe in "${checks[@]}"; do
  # The program's lines, and the closing frame line if it came.
  awk -v start="-- running $exe.exe" -v end="^-- $exe[.]exe ended with status " \
    '$0 == start { inside = 1; next } inside && $0 ~ end { print; exit } inside' "$OUT/checks.txt" >"$OUT/$exe.txt"
  ended=$(tail -n 1 "$OUT/$exe.txt" | sed -nE "s/^-- $exe[.]exe ended with status (-?[0-9]+)\$/\1/p")
  if ! grep -qxF -- "-- running $exe.exe" "$OUT/checks.txt"; then
    broken+=("$exe.exe never ran (the batch's status: $batch_status)")
  elif [ -z "$ended" ]; then
    if [ "$batch_status" = 124 ]; then
      broken+=("$exe.exe did not end within the time limit")
    else
      broken+=("$exe.exe did not end (the batch's status: $batch_status)")
    fi
  elif [ "$ended" != 0 ]; then
    broken+=("$exe.exe ended with status $ended")
  elif ! ended_well <(sed '$d' "$OUT/$exe.txt") "${summary[$exe]}: 0 failed"; then
    broken+=("$exe.exe did not end with \"${summary[$exe]}: 0 failed\"")
  fi
done
[ ${#broken[@]} -eq 0 ] || fail "under wine: $(printf '%s; ' "${broken[@]}")see the output above"
passed=$(grep -c '^ok  ' "$OUT/checks.txt" || true)
cd "$ROOT"

# ---------------------------------------------------------------------------------------------
step "installer signatures under wine"
# A test root, trusted in this prefix only (never the user's ~/.wine, never the host's store),
# publishers A and B under it, a renewed certificate of A (new key, same name) and a self-signed
# certificate carrying A's name. Wine 8.0 departs from Windows twice here: it skips the
# Authenticode chain policy when the signing certificate is itself signed with anything but SHA-1
# (its look-up in the Disallowed store asks for a 20-byte hash and takes the failure for a pass),
# and it accepts a chain that stops short of a root. So the certificates are signed with SHA-1
# and every signature carries its chain up to the root, as a publisher's signature carries its
# CA's; the files' own digests are SHA-256. Windows applies the policy to any of them.
sig="$OUT/signature"
mkdir -p "$sig"
cat >"$sig/extensions.cnf" <<'CNF'
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[publisher]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
CNF
certificate() { # name, subject, root | publisher (issued by the test root) | self-signed
  local name=$1 subject=$2 kind=$3
  if [ "$kind" = publisher ]; then
    openssl req -new -newkey rsa:2048 -nodes -keyout "$sig/$name.key" -subj "$subject" -out "$sig/$name.csr" \
      2>/dev/null || fail "openssl: the request of $name"
    openssl x509 -req -in "$sig/$name.csr" -CA "$sig/root.pem" -CAkey "$sig/root.key" \
      -set_serial "0x$(openssl rand -hex 8)" -sha1 -days 2 -extfile "$sig/extensions.cnf" -extensions publisher \
      -out "$sig/$name.pem" 2>/dev/null || fail "openssl: the certificate of $name"
    cat "$sig/root.pem" >>"$sig/$name.pem" # the chain its signatures carry
  else
    local extensions=publisher
    [ "$kind" = root ] && extensions=root
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$sig/$name.key" -subj "$subject" -sha1 -days 2 \
      -config "$sig/extensions.cnf" -extensions "$extensions" -out "$sig/$name.pem" 2>/dev/null ||
      fail "openssl: the certificate of $name"
  fi
}
certificate root "/CN=Quorin Test Root" root
certificate a "/O=Quorin Test/CN=Publisher A" publisher
certificate a_renewed "/O=Quorin Test/CN=Publisher A" publisher
certificate b "/O=Quorin Test/CN=Publisher B" publisher
certificate self_signed "/O=Quorin Test/CN=Publisher A" self-signed
openssl x509 -in "$sig/root.pem" -outform DER -out "$sig/root.cer" || fail "openssl: root.cer"
sign() { # certificate, unsigned file, signed file (in $sig)
  osslsigncode sign -certs "$sig/$1.pem" -key "$sig/$1.key" -h sha256 -in "$2" -out "$sig/$3" >/dev/null ||
    fail "osslsigncode: signing $3 as $1"
}
cp "$OUT/program_path_check.exe" "$sig/program.exe"
cp "$OUT/stand_in.exe" "$sig/installer.exe"
sign a "$sig/program.exe" program_a.exe
sign a "$sig/installer.exe" installer_a.exe
sign a_renewed "$sig/installer.exe" installer_a_renewed.exe
sign b "$sig/installer.exe" installer_b.exe
sign self_signed "$sig/installer.exe" installer_self_signed.exe
# One bit of the signed file's code changed: its digest no longer matches the signature's.
/usr/bin/python3 - "$sig/installer_a.exe" "$sig/installer_a_changed.exe" <<'PY' || fail "changing installer_a.exe"
import sys, pefile
data = bytearray(open(sys.argv[1], "rb").read())
data[pefile.PE(data=bytes(data)).sections[0].PointerToRawData + 16] ^= 1
open(sys.argv[2], "wb").write(data)
PY
# The check program runs as a program signed by A.
sign a "$OUT/installer_signature_check.exe" installer_signature_check.exe
cp "$OUT/trust_test_root.exe" "$sig/"
cd "$sig"
wine_run trust_test_root.exe root.cer && ended_well "$OUT/wine.log" "trusted in this prefix: root.cer" ||
  fail "trusting the test root in the prefix (see above)"
wine_run installer_signature_check.exe && ended_well "$OUT/wine.log" "installer signature: 0 failed" ||
  fail "installer_signature_check.exe (see its output above)"
passed=$((passed + $(grep -c '^ok  ' "$OUT/wine.log")))
cd "$ROOT"

# ---------------------------------------------------------------------------------------------
step "demo service for Windows"
# The Windows build's tests start the demo service: its sources, with the Windows counterparts of
# the platform files, compile for Windows (cpp-httplib's own library is not here for MinGW, so
# the service is not linked), and its cryptography (CNG) gives what OpenSSL gives on Linux.
demo_win=(main.cpp crypto.cpp crypto_win.cpp stop_request_win.cpp connection_cut_win.cpp school.cpp lessons.cpp service.cpp
  switches.cpp request_log.cpp http_server.cpp)
mkdir -p "$OUT/demo/include"
ln -sfn /usr/include/nlohmann "$OUT/demo/include/nlohmann"
ln -sf /usr/include/httplib.h "$OUT/demo/include/httplib.h"
for file in "${demo_win[@]}"; do
  "$CXX" -std=c++20 -Wall -Wextra -Werror -O1 -I"$OUT/demo/include" -c "tools/demo-service/$file" \
    -o "$OUT/demo/${file%.cpp}.o" || fail "tools/demo-service/$file does not cross-compile"
done
echo "cross-compiled: tools/demo-service/ (${#demo_win[@]} files)"
"$CXX" -std=c++20 -Wall -Wextra -Werror -O1 -Itools/demo-service -static tests/windows/demo_crypto_check.cpp \
  "$OUT/demo/crypto.o" "$OUT/demo/crypto_win.o" -lbcrypt -o "$OUT/demo_crypto_check.exe" || fail "linking demo_crypto_check.exe"
head -c 100000 /dev/urandom >"$OUT/demo/sample.bin"
(cd "$OUT" && wine_run demo_crypto_check.exe 'demo\sample.bin') && ended_well "$OUT/wine.log" "demo crypto: 0 failed" ||
  fail "demo_crypto_check.exe (see its output above)"
tr -d '\r' <"$OUT/wine.log" >"$OUT/demo/crypto.txt"
expected_pbkdf2=$(/usr/bin/python3 -c 'import hashlib; print(hashlib.pbkdf2_hmac("sha256", b"password", b"salt", 20000).hex())')
grep -qx "pbkdf2 $expected_pbkdf2" "$OUT/demo/crypto.txt" || fail "the password hash differs from OpenSSL's PBKDF2"
grep -qx "md5 $(md5sum "$OUT/demo/sample.bin" | cut -d' ' -f1)" "$OUT/demo/crypto.txt" || fail "the file digest differs from md5sum's"
passed=$((passed + $(grep -c '^ok  ' "$OUT/demo/crypto.txt") + 2))
echo "the demo service's password hash and file digest match Linux's"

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
# The version a school's inventory and Explorer's properties show.
/usr/bin/python3 - "$OUT/$setup" "$VERSION" <<'PY' || fail "the installer's version properties"
import sys, pefile
pe = pefile.PE(sys.argv[1])
version = sys.argv[2]
fixed = pe.VS_FIXEDFILEINFO[0]
numbers = [fixed.ProductVersionMS >> 16, fixed.ProductVersionMS & 0xFFFF, fixed.ProductVersionLS >> 16]
strings = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
problems = [f"{key} is {strings.get(key)!r}" for key in ("ProductVersion", "FileVersion") if strings.get(key) != version]
if ".".join(map(str, numbers)) != version:
    problems.append(f"the numeric product version is {numbers}")
if "Quorin" not in strings.get("ProductName", ""):
    problems.append(f"ProductName is {strings.get('ProductName')!r}")
if problems:
    sys.exit("installer properties: " + "; ".join(problems))
print(f"properties: {strings['ProductName']} {strings['ProductVersion']}")
PY

drive_c="$WINEPREFIX/drive_c"
installed="$drive_c/Program Files/Quorin"
shortcuts=("$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Quorin双师.lnk"
  "$drive_c/users/Public/Desktop/Quorin双师.lnk")
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Quorin'
# Each user keeps settings, log and video cache in their own local application data: the wine
# user and a second teacher registered as a profile of the PC.
profiles='HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\ProfileList'
wine_run reg add "$profiles\\S-1-5-21-1000-1000-1000-1001" /v ProfileImagePath /t REG_EXPAND_SZ \
  /d '%SystemDrive%\users\teacher2' /f >/dev/null || fail "registering a second profile"
user_data=("$drive_c/users/$(id -un)/AppData/Local/Quorin" "$drive_c/users/teacher2/AppData/Local/Quorin")
for d in "${user_data[@]}"; do
  mkdir -p "$d/logs" "$d/cache"
  echo "[store]" >"$d/settings.ini"
done
printf '[quorin]\r\nservice_url = https://service.school.example\r\n' >"$OUT/school.ini"
school_ini="Z:${OUT//\//\\}\\school.ini"

install() { wine_run "$OUT/$setup" /S "$@"; }
uninstall() {
  wine_run 'C:\Program Files\Quorin\uninstall.exe' /S "$@" || fail "the uninstaller $*"
  # The uninstaller runs from a copy of itself in the temporary folder: wait until it is done.
  for _ in $(seq 120); do [ -e "$installed/uninstall.exe" ] || break; sleep 0.5; done
  sleep 1
}
expect_installed() {
  for f in quorin.exe uninstall.exe platforms/qwindows.dll fonts/DIGITA.ttf; do
    [ -f "$installed/$f" ] || fail "not installed: $f"
  done
  for f in "${shortcuts[@]}"; do [ -f "$f" ] || fail "no shortcut: $f"; done
  wine_run reg query "$uninstall_key" /v DisplayVersion >"$OUT/entry.txt" 2>&1 || fail "no uninstall entry"
  grep -q "DisplayVersion.*$VERSION" "$OUT/entry.txt" || fail "the uninstall entry does not name version $VERSION"
}
expect_program_removed() {
  for f in quorin.exe uninstall.exe platforms fonts; do
    [ ! -e "$installed/$f" ] || fail "the uninstaller left $installed/$f"
  done
  for f in "${shortcuts[@]}"; do [ ! -e "$f" ] || fail "the uninstaller left $f"; done
  if wine_run reg query "$uninstall_key" >/dev/null 2>&1; then fail "the uninstaller left its entry"; fi
}

# A school's preset that cannot be read stops the installation before anything is installed.
if install "/INI=Z:\\no\\such\\quorin.ini"; then fail "the installer took a missing /INI file"; fi
[ ! -e "$installed" ] || fail "an installation with a missing /INI file left $installed"

install "/INI=$school_ini" || fail "the installer"
expect_installed
cmp -s "$OUT/school.ini" "$installed/quorin.ini" || fail "/INI did not put the school's quorin.ini beside the program"
# The next version installed over it (as the updater does) keeps the school's file.
install || fail "installing over the installed version"
cmp -s "$OUT/school.ini" "$installed/quorin.ini" || fail "installing over the program lost quorin.ini"
echo "installed into Program Files with /INI, Start-menu and desktop shortcuts, an uninstall entry of $VERSION"

uninstall
expect_program_removed
[ -f "$installed/quorin.ini" ] || fail "the uninstaller removed the school's quorin.ini unasked"
for d in "${user_data[@]}"; do [ -f "$d/settings.ini" ] || fail "the uninstaller removed $d unasked"; done
echo "uninstalled: program, shortcuts and entry removed; quorin.ini and both users' settings kept"

install || fail "installing again"
uninstall /REMOVESETTINGS
expect_program_removed
[ ! -e "$installed" ] || fail "uninstalling with /REMOVESETTINGS left $installed"
for d in "${user_data[@]}"; do [ ! -e "$d" ] || fail "uninstalling with /REMOVESETTINGS left $d"; done
echo "uninstalled with /REMOVESETTINGS: folder, quorin.ini and every user's settings, log and cache removed"

printf '\ncheck-windows: done in %d s\n' $((SECONDS - started))
# The checks under wine, one line each above, the workflows and the installer round trip.
printf 'check-windows: %d passed, 0 failed\n' $((passed + 2))
