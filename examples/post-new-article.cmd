@echo off
rem Posts every article waiting in the board's INCOMING folder: one call of
rem quirel --post-from (see quirel --help). BOARD_DIR is the folder with
rem QUIREL.CFG (default C:\BBS\NEWS), QUIREL the program (default
rem C:\BBS\QUIREL\quirel.exe), QUIREL_LOG the log QUIREL adds its lines to
rem (default quirel.log in BOARD_DIR). Exit status 0 only when every waiting
rem article is in the newspaper.
rem Optional: with NEWS_PAGE (and NEWS_FEED) set to files the board's web
rem site serves (such as C:\BBS\WWW\NEWS.HTM), a run that posts also writes
rem the newspaper's web page (and Atom feed) there, in place (quirel --page,
rem --feed); status 4 then says the articles are posted but a web file could
rem not be written.
setlocal
if not defined BOARD_DIR set "BOARD_DIR=C:\BBS\NEWS"
if not defined QUIREL set "QUIREL=C:\BBS\QUIREL\quirel.exe"
if not defined QUIREL_LOG set "QUIREL_LOG=%BOARD_DIR%\quirel.log"
set "WEB="
if defined NEWS_PAGE set WEB=--page "%NEWS_PAGE%"
if defined NEWS_FEED set WEB=%WEB% --feed "%NEWS_FEED%"
cd /d "%BOARD_DIR%"
rem Status 255 stands until quirel.exe has run: a run that never started is
rem no success.
call :not_run
"%QUIREL%" --log "%QUIREL_LOG%" --post-from INCOMING %WEB%
exit /b %ERRORLEVEL%
:not_run
exit /b 255
