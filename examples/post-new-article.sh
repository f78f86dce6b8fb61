#!/bin/sh
# Posts the articles waiting in the board's incoming folder to the
# newspaper, oldest first, one QUIREL run each, and moves each article to the
# posted folder only after QUIREL has put it in (exit status 0). So a repeated
# or caught-up run finds nothing left to post twice. An article that QUIREL
# refuses stays where it is, and the script stops with status 1.
#
# Run it from the board's event after an upload, from cron, or from the
# quirel-post.path unit. Settings, from the environment:
#   BOARD_DIR  the directory with QUIREL.CFG (default /srv/bbs/news)
#   QUIREL     the quirel program (default /usr/local/bin/quirel)
# Articles are the *.txt files in $BOARD_DIR/incoming. Write an article
# elsewhere and move it in when it is complete, so that no half-written
# article is posted.
set -eu
board=${BOARD_DIR:-/srv/bbs/news}
quirel=${QUIREL:-/usr/local/bin/quirel}

cd "$board"
mkdir -p incoming posted
# One run at a time: a second run waits here and then finds the articles of
# the first one moved away.
if command -v flock >/dev/null 2>&1; then
  exec 9>post-new-article.lock
  flock 9
fi

while article=$(ls -1tr incoming | grep -m 1 '\.txt$'); do
  if ! "$quirel" "incoming/$article"; then
    echo "post-new-article: QUIREL did not post incoming/$article; it stays there" >&2
    exit 1
  fi
  mv "incoming/$article" "posted/$(date +%Y%m%d-%H%M%S)-$article"
  echo "post-new-article: posted $article"
done
