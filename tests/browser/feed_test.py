"""The feed of quirel --feed and --preview --atom read by clients nobody here
wrote: Debian's python3-feedparser and two XML parsers (xml.etree and
xmllint). A board of three articles, one in UTF-8, one holding markup, in a
time zone east of UTC with half hours; every entry's title, date and id are
worked out here from the newspaper's own boxes and compared, and the ids are
checked again after a refresh and after a new post.

Usage: python3 feed_test.py QUIREL_BINARY OUT_DIR
Prints one line for each check and ends with "feed: N passed, M failed".
"""
import calendar
import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile
import uuid
import xml.etree.ElementTree as ElementTree

import feedparser

binary, out_dir = os.path.abspath(sys.argv[1]), sys.argv[2]
root = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
    print(("ok: " if ok else "FAILED: ") + name + ("" if ok or not detail else "\n    " + str(detail)))


# The namespace QUIREL makes its name-based UUIDs in.
NAMESPACE = uuid.UUID("cae1bfc4-30ee-4de0-b12b-957efae3955b")
SITE = "https://bbs.example.org/news.html"
TITLE = "Board <news> & more"
env = dict(os.environ, TZ="Asia/Kolkata")  # UTC+05:30


def quirel(*arguments):
    return subprocess.run([binary, *arguments], cwd=board, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, check=False)


def boxes():
    """(headline, local time) of each article, newest first, read from the
    plain newspaper's boxes."""
    lines = open(os.path.join(board, "NEWS.BBS"), "rb").read().split(b"\r\n")
    found = []
    for top, middle in zip(lines, lines[1:]):
        m = re.match(rb"      \xc9(\xcd+)\xbb  Date: (\d+)-(\d+)-(\d+)  Time: (\d+):(\d\d) (AM|PM)$", top)
        if not m:
            continue
        length = len(m.group(1)) - 2
        headline = middle[8:8 + length].decode("cp437")
        month, day, year, hour, minute = (int(m.group(i)) for i in range(2, 7))
        hour = hour % 12 + (12 if m.group(7) == b"PM" else 0)
        found.append((headline, datetime.datetime(2000 + year if year < 80 else 1900 + year, month, day, hour, minute)))
    return found


board = tempfile.mkdtemp(prefix="quirel-feed-")
try:
    shutil.copy(os.path.join(root, "examples/QUIREL.CFG"), board)
    with open(os.path.join(board, "markup.txt"), "wb") as f:
        f.write(b"Q&A <b>tonight</b>\r\n<script>alert(1)</script> and &amp; \"quotes\"\r\n")
    for article in ["markup.txt", os.path.join(root, "examples/article-utf8.txt"), os.path.join(root, "examples/article.txt")]:
        quirel(article)
    os.makedirs(out_dir, exist_ok=True)
    feed_path = os.path.join(out_dir, "news.atom")
    run = quirel("--feed", feed_path, "--title", TITLE, "--site", SITE)
    check("a refresh with --feed ends with status 0", run.returncode == 0, run.stderr.decode(errors="replace"))
    feed_bytes = open(feed_path, "rb").read()
    shown = quirel("--preview", "--atom", "--title", TITLE, "--site", SITE).stdout
    check("--preview --atom gives the same feed", shown == feed_bytes)

    try:
        ElementTree.fromstring(feed_bytes)
        check("xml.etree parses the feed", True)
    except ElementTree.ParseError as error:
        check("xml.etree parses the feed", False, error)
    lint = subprocess.run(["xmllint", "--noout", feed_path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    check("xmllint finds the feed well formed", lint.returncode == 0 and not lint.stderr, lint.stderr.decode(errors="replace"))

    parsed = feedparser.parse(feed_bytes)
    check("feedparser finds no error", not parsed.bozo, parsed.get("bozo_exception"))
    check("feedparser reads it as Atom 1.0", parsed.version == "atom10", parsed.version)
    check("the feed's title", parsed.feed.get("title") == TITLE, parsed.feed.get("title"))
    expected = boxes()
    check("one entry per article", len(parsed.entries) == len(expected) == 3, (len(parsed.entries), expected))
    offset = datetime.timedelta(hours=5, minutes=30)
    for entry, (headline, local) in zip(parsed.entries, expected):
        check(f"entry {headline!r}: its title", entry.get("title") == headline, entry.get("title"))
        utc = calendar.timegm((local - offset).timetuple())
        got = entry.get("updated_parsed")
        check(f"entry {headline!r}: its date, with the offset", got is not None and calendar.timegm(got) == utc,
              (entry.get("updated"), local))
        check(f"entry {headline!r}: its offset as written", entry.get("updated", "").endswith("+05:30"), entry.get("updated"))
        name = local.strftime("%Y-%m-%d-%H%M") + "\n" + headline
        check(f"entry {headline!r}: its id", entry.get("id") == uuid.uuid5(NAMESPACE, name).urn, entry.get("id"))
        link = entry.get("link", "")
        check(f"entry {headline!r}: its link to the page's anchor", link.startswith(SITE + "#news-"), link)
    check("the newest article first", [e.title for e in parsed.entries] == [h for h, _ in expected])
    markup = [e for e in parsed.entries if e.title.startswith("Q&A")][0].get("content", [{}])[0].get("value", "")
    check("the markup of an article is its text", "<script>alert(1)</script> and &amp; \"quotes\"" in markup, markup)
    check("the feed's date is the newest entry's", parsed.feed.get("updated") == parsed.entries[0].get("updated"))
    utf8 = [e for e in parsed.entries if e.title.startswith("Caf")]
    check("UTF-8 text arrives as written", utf8 and "Zoë" in utf8[0].content[0].value, utf8 and utf8[0].content[0].value)

    ids = [e.id for e in parsed.entries]
    again = quirel("--feed", feed_path, "--title", TITLE, "--site", SITE)
    refreshed = feedparser.parse(open(feed_path, "rb").read())
    check("after a refresh the ids are the same", again.returncode == 0 and [e.id for e in refreshed.entries] == ids)
    with open(os.path.join(board, "later.txt"), "wb") as f:
        f.write(b"Later news\r\nbody\r\n")
    quirel("later.txt", "--feed", feed_path, "--title", TITLE, "--site", SITE)
    later = feedparser.parse(open(feed_path, "rb").read())
    check("after a new post the older ids are the same",
          [e.title for e in later.entries][0] == "Later news" and [e.id for e in later.entries][1:] == ids,
          [e.id for e in later.entries])
    check("the feed's id stays", later.feed.get("id") == parsed.feed.get("id") and parsed.feed.get("id", "").startswith("urn:uuid:"))
finally:
    shutil.rmtree(board, ignore_errors=True)
print(f"feed: {passed} passed, {failed} failed")
sys.exit(0 if failed == 0 else 1)
