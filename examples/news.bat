@echo off
rem news.bat [ARTICLE]: puts ARTICLE on top of the newspaper, or refreshes it.
rem Exit status 0 only when the article is in the newspaper. QUIREL adds its
rem lines to quirel.log itself (--log), so that events at once share no
rem redirect; what goes wrong is on standard error too.
rem Optional: the board's web page and feed, written in place after each run
rem (status 4: posted, but one could not be written). Remove "rem " to use it.
setlocal
set "QUIREL=C:\BBS\QUIREL\quirel.exe"
set "NEWS=C:\BBS\NEWS"
set "WEB="
rem set WEB=--page C:\BBS\WWW\NEWS.HTM --feed C:\BBS\WWW\NEWS.ATOM
if not exist "%NEWS%\QUIREL.CFG" exit /b 1
cd /d "%NEWS%"
rem Status 255 stands until quirel.exe has run: a run that never started is
rem no success.
call :not_run
if "%~1"=="" ("%QUIREL%" --log "%NEWS%\quirel.log" %WEB% > nul) else ("%QUIREL%" --log "%NEWS%\quirel.log" "%~1" %WEB% > nul)
if not errorlevel 1 exit /b 0
if errorlevel 4 exit /b %ERRORLEVEL%
if not errorlevel 3 exit /b 1
rem Status 3: the run was committed, so the article is in the new newspaper,
rem but a caller held a newspaper open. The refresh that completes it is
rem tried in a minute, without the article, so that it is not added twice;
rem its status is this file's.
ping -n 61 127.0.0.1 > nul
call :not_run
"%QUIREL%" --log "%NEWS%\quirel.log" %WEB% > nul
exit /b %ERRORLEVEL%
:not_run
exit /b 255
