@echo off
rem Gathers the program of build\ with what it needs into build\deploy and builds the installer
rem build\quorin-VERSION-setup.exe from it with NSIS (VERSION from CMakeLists.txt).
rem Run from the repository's root after scripts\windows\build.cmd.
setlocal
set DEPS=%~1
call "%~dp0versions.cmd"
for /f "tokens=3" %%v in ('findstr /b /c:"project(Quorin VERSION" CMakeLists.txt') do set VERSION=%%v
if "%VERSION%"=="" (
  echo package: no version in CMakeLists.txt
  exit /b 1
)

if exist build\deploy rmdir /s /q build\deploy
mkdir build\deploy || exit /b 1
copy /y build\src\quorin.exe build\deploy\ || exit /b 1
copy /y build\src\quorin.pdb build\deploy\ || exit /b 1
copy /y "%DEPS%\mpv-dev\libmpv-2.dll" build\deploy\ || exit /b 1
xcopy /e /i /q build\fonts build\deploy\fonts || exit /b 1
"%QT_DIR%\bin\windeployqt.exe" --release --qmldir src --no-translations --compiler-runtime build\deploy\quorin.exe || exit /b 1

"%DEPS%\nsis\makensis.exe" -V2 -WX /DVERSION=%VERSION% "/DPAYLOAD=%CD%\build\deploy" "/DOUTFILE=%CD%\build\quorin-%VERSION%-setup.exe" packaging\windows\quorin.nsi || exit /b 1
echo package: build\quorin-%VERSION%-setup.exe
