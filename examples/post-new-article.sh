#!/bin/sh
# Posts every article waiting in the board's incoming folder: one call of
# quirel --post-from (see quirel --help). BOARD_DIR is the directory with
# QUIREL.CFG, QUIREL the program, QUIREL_LOG the log quirel adds its lines to
# (default quirel.log in BOARD_DIR).
#
# Optional: with NEWS_PAGE (and NEWS_FEED) set to files the board's web site
# serves (such as NEWS_PAGE=/srv/bbs/news/www/news.html), a run that posts
# also writes the newspaper's web page (and Atom feed) there, in place
# (quirel --page, --feed); status 4 then says the articles are posted but a
# web file could not be written.
quirel=${QUIREL:-/usr/local/bin/quirel}
cd "${BOARD_DIR:-/srv/bbs/news}" || exit 1
set -- --log "${QUIREL_LOG:-quirel.log}" --post-from incoming
if [ -n "${NEWS_PAGE:-}" ]; then set -- "$@" --page "$NEWS_PAGE"; fi
if [ -n "${NEWS_FEED:-}" ]; then set -- "$@" --feed "$NEWS_FEED"; fi
exec "$quirel" "$@"
