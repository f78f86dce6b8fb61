@echo off
rem news.bat [ARTICLE]: puts ARTICLE on top of the newspaper, or refreshes it.
cd /d C:\BBS\NEWS || exit /b 1
C:\BBS\QUIREL\quirel.exe %1 >> C:\BBS\NEWS\quirel.log 2>&1
if not errorlevel 1 exit /b 0
rem A caller may have held the newspaper open. QUIREL has kept the new one
rem and finishes the replacement on its next run: try once more in a
rem minute, without the article, so that it is not added twice.
ping -n 61 127.0.0.1 > nul
C:\BBS\QUIREL\quirel.exe >> C:\BBS\NEWS\quirel.log 2>&1
