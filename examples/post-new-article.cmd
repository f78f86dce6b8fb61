@echo off
rem Posts every article waiting in the board's INCOMING folder: one call of
rem quirel --post-from (see quirel --help). BOARD_DIR is the folder with
rem QUIREL.CFG (default C:\BBS\NEWS), QUIREL the program (C:\BBS\QUIREL.EXE).
setlocal
if not defined BOARD_DIR set "BOARD_DIR=C:\BBS\NEWS"
if not defined QUIREL set "QUIREL=C:\BBS\QUIREL.EXE"
cd /d "%BOARD_DIR%"
"%QUIREL%" --post-from INCOMING
exit /b %ERRORLEVEL%
