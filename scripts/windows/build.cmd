@echo off
rem Configures and builds Quorin, its tests and the demo service (RelWithDebInfo, Ninja) into
rem build\ against what scripts\windows\deps.cmd put into C:\deps (or the folder given) and C:\Qt.
rem Run from the repository's root in an x64 Native Tools Command Prompt for VS 2022.
setlocal
set DEPS=%~1
call "%~dp0versions.cmd"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ^
  "-DCMAKE_PREFIX_PATH=%QT_DIR%;%DEPS%\mpv-dev;%DEPS%\litehtml;%DEPS%\json;%DEPS%\httplib;%DEPS%\spdlog" ^
  "-DQUORIN_FONT_REGULAR_TTC=%DEPS%\fonts\NotoSansCJK-Regular.ttc" ^
  "-DQUORIN_FONT_BOLD_TTC=%DEPS%\fonts\NotoSansCJK-Bold.ttc" ^
  "-DQUORIN_FONT_DIGITS_TTF=%DEPS%\fonts\DSEG7Classic-Regular.ttf" ^
  "-DFFMPEG_EXECUTABLE=%DEPS%\ffmpeg\bin\ffmpeg.exe" || exit /b 1
cmake --build build || exit /b 1
