# QUIREL in the system crontab. Copy this file to /etc/cron.d as "quirel"
# (cron skips a name with a dot in it), owned by root with mode 0644:
#   sudo install -m 644 cron.d /etc/cron.d/quirel
# Unlike a user's crontab (examples/cron), each line names the user it runs
# as, before the command: here bbs, the board's user, who owns the
# newspaper files. The board's directory /srv/bbs/news holds QUIREL.CFG;
# adapt the user and both paths to your board. Each run adds its lines to
# quirel.log there, with the date and time; what goes wrong is on standard
# error too, which cron mails to the user.
#
# Each run that changes the newspaper also writes the board's web page and
# Atom feed from it (--page, --feed; drop both where the board has no web
# site): written in place, never half a page, expired articles gone the
# same night.
#
# Every night at 00:05: refresh the newspaper (a new title block, expired
# articles dropped).
5 0 * * * bbs cd /srv/bbs/news && /usr/local/bin/quirel --log /srv/bbs/news/quirel.log --page /srv/bbs/news/www/news.html --feed /srv/bbs/news/www/news.atom >/dev/null
# Every five minutes: post the articles waiting in /srv/bbs/news/incoming,
# each moved to /srv/bbs/news/incoming/posted as part of its run.
*/5 * * * * bbs cd /srv/bbs/news && /usr/local/bin/quirel --log /srv/bbs/news/quirel.log --post-from incoming --page /srv/bbs/news/www/news.html --feed /srv/bbs/news/www/news.atom >/dev/null
