#!/bin/sh
# Posts every article waiting in the board's incoming folder: one call of
# quirel --post-from (see quirel --help). BOARD_DIR is the directory with
# QUIREL.CFG, QUIREL the program, QUIREL_LOG the log quirel adds its lines to
# (default quirel.log in BOARD_DIR).
#
# Optional: with NEWS_PAGE set to a file the board's web site serves (such as
# NEWS_PAGE=/srv/bbs/news/www/news.html), a run that ended with status 0 also
# writes the newspaper's web page there, first into NEWS_PAGE.new and then
# renamed into place, so that the web server never serves half a page. The
# exit status stays the posting's.
quirel=${QUIREL:-/usr/local/bin/quirel}
cd "${BOARD_DIR:-/srv/bbs/news}" || exit 1
"$quirel" --log "${QUIREL_LOG:-quirel.log}" --post-from incoming
status=$?
if [ "$status" -eq 0 ] && [ -n "${NEWS_PAGE:-}" ]; then
  if "$quirel" --preview --html >"$NEWS_PAGE.new"; then
    mv -f "$NEWS_PAGE.new" "$NEWS_PAGE"
  else
    rm -f "$NEWS_PAGE.new"
  fi
fi
exit "$status"
