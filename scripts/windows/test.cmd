@echo off
rem Runs the tests of the build in build\: "headless" those that need no window, "window" the
rem window tests, on this desktop (at least 1920 x 1080). The tests find Qt and libmpv-2.dll
rem through PATH. They use this user's %LOCALAPPDATA%\Quorin, so run them on a build machine, not
rem on a classroom PC, and one at a time.
setlocal
set DEPS=%~2
call "%~dp0versions.cmd"
set PATH=%QT_DIR%\bin;%DEPS%\mpv-dev;%PATH%

if "%~1"=="headless" (
  ctest --test-dir build --output-on-failure --timeout 900 -E "^(tst_gui_|qmllint$)" || exit /b 1
) else if "%~1"=="window" (
  ctest --test-dir build --output-on-failure --timeout 900 -R "^tst_gui_" || exit /b 1
) else (
  echo usage: scripts\windows\test.cmd headless^|window [deps folder]
  exit /b 2
)
