@echo off
rem The pinned versions of the Windows build's tools and libraries and where they are put; the
rem other scripts here call this first. docs/windows.md names the same versions.
set QT_VERSION=6.5.3
set AQT_VERSION=3.1.11
set FONTTOOLS_VERSION=4.38.0
set MPV_DEV=mpv-dev-x86_64-20241124-git-f6c1164
set LITEHTML_TAG=v0.6
set JSON_TAG=v3.11.2
set HTTPLIB_TAG=v0.11.4
set SPDLOG_TAG=v1.10.0
set NOTO_CJK_TAG=Sans2.004
set DSEG_VERSION=0.46
set FFMPEG_VERSION=6.1.1
set NSIS_VERSION=3.09

if "%DEPS%"=="" set DEPS=C:\deps
set QT_DIR=C:\Qt\%QT_VERSION%\msvc2019_64
