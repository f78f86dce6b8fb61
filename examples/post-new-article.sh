#!/bin/sh
# Posts every article waiting in the board's incoming folder: one call of
# quirel --post-from (see quirel --help). BOARD_DIR is the directory with
# QUIREL.CFG, QUIREL the program.
cd "${BOARD_DIR:-/srv/bbs/news}" && exec "${QUIREL:-/usr/local/bin/quirel}" --post-from incoming
