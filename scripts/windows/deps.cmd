@echo off
rem Fetches and builds, at pinned versions, everything the Windows build needs that Visual Studio,
rem Git, Python, Node.js and 7-Zip do not bring: Qt, libmpv's headers and DLL, litehtml (with
rem gumbo), nlohmann-json, cpp-httplib, spdlog, the font sources, FFmpeg (the demo service's media) and
rem NSIS. Everything lands in C:\deps (or the folder given) and Qt in C:\Qt; a step whose result
rem is there already is skipped. Run from the repository's root in an x64 Native Tools Command
rem Prompt for VS 2022 (docs/windows.md).
setlocal
set DEPS=%~1

call "%~dp0versions.cmd"

if not exist "%DEPS%\src" mkdir "%DEPS%\src" || exit /b 1
if not exist "%DEPS%\fonts" mkdir "%DEPS%\fonts" || exit /b 1

python -m pip install --disable-pip-version-check aqtinstall==%AQT_VERSION% fonttools==%FONTTOOLS_VERSION% || exit /b 1
if not exist "%QT_DIR%\bin\windeployqt.exe" (
  python -m aqt install-qt windows desktop %QT_VERSION% win64_msvc2019_64 --modules qt5compat qtshadertools --outputdir C:\Qt || exit /b 1
)

if not exist "%DEPS%\mpv-dev\include\mpv\client.h" (
  curl -fsSL -o "%DEPS%\%MPV_DEV%.7z" https://sourceforge.net/projects/mpv-player-windows/files/libmpv/%MPV_DEV%.7z/download || exit /b 1
  7z x -y -o"%DEPS%\mpv-dev" "%DEPS%\%MPV_DEV%.7z" || exit /b 1
)

rem litehtml as Debian 12 has it (0.6, UTF-8 text); it builds and installs gumbo beside itself.
if not exist "%DEPS%\litehtml\" (
  git clone --quiet --depth 1 --branch %LITEHTML_TAG% https://github.com/litehtml/litehtml.git "%DEPS%\src\litehtml" || exit /b 1
  cmake -S "%DEPS%\src\litehtml" -B "%DEPS%\build\litehtml" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLITEHTML_UTF8=ON -DBUILD_TESTING=OFF "-DCMAKE_INSTALL_PREFIX=%DEPS%\litehtml" || exit /b 1
  cmake --build "%DEPS%\build\litehtml" || exit /b 1
  cmake --install "%DEPS%\build\litehtml" || exit /b 1
  rem gumbo's header and library where the build's own search finds them, include and lib.
  for /f "delims=" %%f in ('dir /s /b "%DEPS%\src\litehtml\gumbo.h"') do xcopy /y /q "%%~dpf*.h" "%DEPS%\litehtml\include\" || exit /b 1
  for /f "delims=" %%f in ('dir /s /b "%DEPS%\build\litehtml\gumbo.lib"') do copy /y "%%f" "%DEPS%\litehtml\lib\" || exit /b 1
)

if not exist "%DEPS%\json\" (
  git clone --quiet --depth 1 --branch %JSON_TAG% https://github.com/nlohmann/json.git "%DEPS%\src\json" || exit /b 1
  cmake -S "%DEPS%\src\json" -B "%DEPS%\build\json" -G Ninja -DJSON_BuildTests=OFF "-DCMAKE_INSTALL_PREFIX=%DEPS%\json" || exit /b 1
  cmake --install "%DEPS%\build\json" || exit /b 1
)

if not exist "%DEPS%\httplib\" (
  git clone --quiet --depth 1 --branch %HTTPLIB_TAG% https://github.com/yhirose/cpp-httplib.git "%DEPS%\src\httplib" || exit /b 1
  cmake -S "%DEPS%\src\httplib" -B "%DEPS%\build\httplib" -G Ninja -DHTTPLIB_USE_OPENSSL_IF_AVAILABLE=OFF -DHTTPLIB_USE_ZLIB_IF_AVAILABLE=OFF -DHTTPLIB_USE_BROTLI_IF_AVAILABLE=OFF "-DCMAKE_INSTALL_PREFIX=%DEPS%\httplib" || exit /b 1
  cmake --install "%DEPS%\build\httplib" || exit /b 1
)

rem The log file's writer, with wide file names: a user folder may be named in Chinese.
if not exist "%DEPS%\spdlog\" (
  git clone --quiet --depth 1 --branch %SPDLOG_TAG% https://github.com/gabime/spdlog.git "%DEPS%\src\spdlog" || exit /b 1
  cmake -S "%DEPS%\src\spdlog" -B "%DEPS%\build\spdlog" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPDLOG_WCHAR_FILENAMES=ON -DSPDLOG_BUILD_EXAMPLE=OFF -DSPDLOG_BUILD_TESTS=OFF "-DCMAKE_INSTALL_PREFIX=%DEPS%\spdlog" || exit /b 1
  cmake --build "%DEPS%\build\spdlog" || exit /b 1
  cmake --install "%DEPS%\build\spdlog" || exit /b 1
)

rem The fonts the program's faces are made from (tools/fonts), as Debian's fonts-noto-cjk and fonts-dseg.
if not exist "%DEPS%\fonts\NotoSansCJK-Bold.ttc" (
  curl -fsSL -o "%DEPS%\fonts\NotoSansCJK-Regular.ttc" https://github.com/notofonts/noto-cjk/raw/%NOTO_CJK_TAG%/Sans/OTC/NotoSansCJK-Regular.ttc || exit /b 1
  curl -fsSL -o "%DEPS%\fonts\NotoSansCJK-Bold.ttc" https://github.com/notofonts/noto-cjk/raw/%NOTO_CJK_TAG%/Sans/OTC/NotoSansCJK-Bold.ttc || exit /b 1
)
if not exist "%DEPS%\fonts\DSEG7Classic-Regular.ttf" (
  curl -fsSL -o "%DEPS%\fonts-DSEG.zip" https://github.com/keshikan/DSEG/releases/download/v%DSEG_VERSION%/fonts-DSEG_v%DSEG_VERSION:.=%.zip || exit /b 1
  tar -xf "%DEPS%\fonts-DSEG.zip" -C "%DEPS%\src" || exit /b 1
  copy /y "%DEPS%\src\fonts-DSEG_v%DSEG_VERSION:.=%\DSEG7-Classic\DSEG7Classic-Regular.ttf" "%DEPS%\fonts\" || exit /b 1
)

if not exist "%DEPS%\ffmpeg\bin\ffmpeg.exe" (
  curl -fsSL -o "%DEPS%\ffmpeg.zip" https://github.com/GyanD/codexffmpeg/releases/download/%FFMPEG_VERSION%/ffmpeg-%FFMPEG_VERSION%-essentials_build.zip || exit /b 1
  tar -xf "%DEPS%\ffmpeg.zip" -C "%DEPS%\src" || exit /b 1
  move "%DEPS%\src\ffmpeg-%FFMPEG_VERSION%-essentials_build" "%DEPS%\ffmpeg" || exit /b 1
)

if not exist "%DEPS%\nsis\makensis.exe" (
  curl -fsSL -o "%DEPS%\nsis.zip" https://sourceforge.net/projects/nsis/files/NSIS%%203/%NSIS_VERSION%/nsis-%NSIS_VERSION%.zip/download || exit /b 1
  tar -xf "%DEPS%\nsis.zip" -C "%DEPS%\src" || exit /b 1
  move "%DEPS%\src\nsis-%NSIS_VERSION%" "%DEPS%\nsis" || exit /b 1
)
echo deps: everything is in %DEPS% and %QT_DIR%
