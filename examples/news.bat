@echo off
rem news.bat [ARTICLE]: puts ARTICLE on top of the newspaper, or refreshes it.
if not exist C:\BBS\NEWS\QUIREL.CFG exit /b 1
cd /d C:\BBS\NEWS
if "%~1"=="" (C:\BBS\QUIREL\quirel.exe >> C:\BBS\NEWS\quirel.log 2>&1) else (C:\BBS\QUIREL\quirel.exe "%~1" >> C:\BBS\NEWS\quirel.log 2>&1)
if not errorlevel 1 exit /b 0
if errorlevel 4 exit /b %ERRORLEVEL%
if not errorlevel 3 exit /b 1
rem Status 3: the run was committed, so the article is in the new newspaper,
rem but a caller held a newspaper open. The refresh that completes it is
rem tried in a minute, without the article, so that it is not added twice;
rem its status is this file's.
ping -n 61 127.0.0.1 > nul
C:\BBS\QUIREL\quirel.exe >> C:\BBS\NEWS\quirel.log 2>&1
exit /b %ERRORLEVEL%
