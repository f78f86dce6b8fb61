@echo off
rem Posts every article waiting in the board's INCOMING folder: one call of
rem quirel --post-from (see quirel --help). BOARD_DIR is the folder with
rem QUIREL.CFG (default C:\BBS\NEWS), QUIREL the program (default
rem C:\BBS\QUIREL\quirel.exe), QUIREL_LOG the log QUIREL adds its lines to
rem (default quirel.log in BOARD_DIR). Exit status 0 only when every waiting
rem article is in the newspaper.
rem Optional: with NEWS_PAGE set to a file the board's web site serves (such
rem as C:\BBS\WWW\NEWS.HTM), a run that ended with status 0 also writes the
rem newspaper's web page there, first into NEWS_PAGE.new and then renamed
rem into place, so that the web server never serves half a page. The exit
rem status stays the posting's.
setlocal
if not defined BOARD_DIR set "BOARD_DIR=C:\BBS\NEWS"
if not defined QUIREL set "QUIREL=C:\BBS\QUIREL\quirel.exe"
if not defined QUIREL_LOG set "QUIREL_LOG=%BOARD_DIR%\quirel.log"
cd /d "%BOARD_DIR%"
rem Status 255 stands until quirel.exe has run: a run that never started is
rem no success.
call :not_run
"%QUIREL%" --log "%QUIREL_LOG%" --post-from INCOMING
if errorlevel 1 exit /b %ERRORLEVEL%
if not defined NEWS_PAGE exit /b 0
"%QUIREL%" --preview --html > "%NEWS_PAGE%.new"
if errorlevel 1 (del "%NEWS_PAGE%.new") else (move /y "%NEWS_PAGE%.new" "%NEWS_PAGE%" > nul)
exit /b 0
:not_run
exit /b 255
