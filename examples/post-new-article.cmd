@echo off
rem Posts the articles waiting in the board's INCOMING folder to the
rem newspaper, oldest first, one QUIREL run each, and moves each article to
rem the POSTED folder only after QUIREL has put it in (exit status 0). So a
rem repeated or caught-up run finds nothing left to post twice. An article
rem that QUIREL refuses stays where it is, and the script stops with status 1.
rem
rem Run it from the board's event after an upload. Settings:
rem   BOARD_DIR  the folder with QUIREL.CFG (default C:\BBS\NEWS)
rem   QUIREL     the quirel program (default C:\BBS\QUIREL.EXE)
rem Articles are the *.TXT files in %BOARD_DIR%\INCOMING. Write an article
rem elsewhere and move it in when it is complete.
setlocal
if not defined BOARD_DIR set "BOARD_DIR=C:\BBS\NEWS"
if not defined QUIREL set "QUIREL=C:\BBS\QUIREL.EXE"
if not exist "%BOARD_DIR%\QUIREL.CFG" goto noboard
cd /d "%BOARD_DIR%"
if not exist INCOMING mkdir INCOMING
if not exist POSTED mkdir POSTED

:next
set "ARTICLE="
for /f "delims=" %%F in ('dir /b /a-d /od INCOMING\*.TXT 2^>nul') do if not defined ARTICLE set "ARTICLE=%%F"
if not defined ARTICLE exit /b 0
"%QUIREL%" "INCOMING\%ARTICLE%"
if errorlevel 1 goto refused
move /y "INCOMING\%ARTICLE%" "POSTED\%ARTICLE%" >nul
if exist "INCOMING\%ARTICLE%" goto stuck
echo post-new-article: posted %ARTICLE%
goto next

:refused
echo post-new-article: QUIREL did not post INCOMING\%ARTICLE%, it stays there 1>&2
exit /b 1

:stuck
echo post-new-article: INCOMING\%ARTICLE% is posted but could not be moved to POSTED 1>&2
exit /b 1

:noboard
echo post-new-article: no QUIREL.CFG in %BOARD_DIR% 1>&2
exit /b 1
