// The newspaper for the web site: the names that point at each article, the
// Atom feed, the anchors of the page, and the files of --output, --page and
// --feed, put in place so that a reader never finds half of one.
#include "pair/web_files.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "newspaper/atom_feed.h"
#include "newspaper/html_page.h"
#include "pair/replacement.h"
#include "platform/fault_env.h"
#include "platform/memory_env.h"
#include "text/name_uuid.h"

namespace quirel {
namespace {

using testing::FaultEnv;
using testing::MemoryEnv;

const std::string config = "NEWS.BBS\r\nNEWS.CLR\r\nN\r\nY\r\n4\r\n3\r\n1\r\n7\r\n0\r\n6\r\n2\r\n5\r\n14\r\n";

std::string hex(const std::array<std::uint8_t, 20>& digest) {
  std::string text;
  for (std::uint8_t b : digest) {
    text.push_back("0123456789abcdef"[b >> 4]);
    text.push_back("0123456789abcdef"[b & 15]);
  }
  return text;
}

// Known answers, the UUID one as other systems compute it (the DNS
// namespace of RFC 4122 and "python.org").
TEST(NameUuid, KnownDigestsAndUuid) {
  EXPECT_EQ(hex(sha1("")), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(sha1("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(hex(sha1(std::string(1000, 'a'))), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
  const Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1, 0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  EXPECT_EQ(uuid_urn(name_uuid(dns, "python.org")), "urn:uuid:886313e1-3b8a-5372-9b90-0c9aee199e5d");
}

TEST(ArticleHead, ReadFromTheBoxLinesAsThePreviewShowsThem) {
  const std::string top = "      ╔════════════════════╗  Date: 12-22-26  Time: 4:15 AM";
  const std::string middle = "══════╣ Club meeting moved ╠" + std::string() + "═══";
  std::optional<ArticleHead> head = read_article_head(top, middle);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->headline, "Club meeting moved");
  EXPECT_EQ(head->stamp_text, "12-22-26 4:15 AM");
  ASSERT_TRUE(head->stamp);
  EXPECT_EQ(head->stamp->year, 2026);
  EXPECT_EQ(head->stamp->hour, 4);
  EXPECT_EQ(head->stamp->minute, 15);

  struct Case {
    const char* name;
    std::string top, middle;
    bool head;
    int hour = -1;  // -1: the stamp cannot be read
  } cases[] = {
      {"12 PM is noon", "      ╔═══╗  Date: 1-2-99  Time: 12:05 PM", "══════╣ A ╠══", true, 12},
      {"12 AM is midnight", "      ╔═══╗  Date: 1-2-99  Time: 12:05 AM", "══════╣ A ╠══", true, 0},
      {"accented headline", "      ╔═════╗  Date: 1-2-99  Time: 3:00 PM", "══════╣ Zoë ╠══", true, 15},
      {"an unreadable time keeps the head", "      ╔═══╗  Date: 1-2-99  Time: 25:00 PM", "══════╣ A ╠══", true},
      {"an unreadable date too", "      ╔═══╗  Date: soon", "══════╣ A ╠══", true},
      {"a headline longer than its box", "      ╔═══╗  Date: 1-2-99  Time: 3:00 PM", "══════╣ AB ╠══", false},
      {"no middle line", "      ╔═══╗  Date: 1-2-99  Time: 3:00 PM", "text", false},
      {"a no-break space first: a pasted box", "\u00A0     ╔═══╗  Date: 1-2-99  Time: 3:00 PM", "══════╣ A ╠══", false},
      {"five blanks", "     ╔═══╗  Date: 1-2-99  Time: 3:00 PM", "══════╣ A ╠══", false},
  };
  for (const Case& c : cases) {
    std::optional<ArticleHead> got = read_article_head(c.top, c.middle);
    EXPECT_EQ(got.has_value(), c.head) << c.name;
    if (got && c.head) {
      EXPECT_EQ(got->stamp.has_value(), c.hour >= 0) << c.name;
      if (got->stamp) {
        EXPECT_EQ(got->stamp->hour, c.hour) << c.name;
      }
    }
  }
}

TEST(ArticleNames, StableReadableAndOneEach) {
  ArticleHead club{"Club meeting moved", "12-22-26 4:15 AM", LocalTime{2026, 12, 22, 4, 15}};
  ArticleHead accents{"Café night - ½ price!", "12-22-26 4:15 AM", LocalTime{2026, 12, 22, 4, 15}};
  ArticleHead undated{"Club meeting moved", "soon", std::nullopt};
  ArticleNames names;
  ArticleNames::Names first = names.next(club), second = names.next(accents), third = names.next(club),
                      fourth = names.next(undated);
  EXPECT_EQ(first.anchor, "news-2026-12-22-0415-club-meeting-moved");
  EXPECT_EQ(second.anchor, "news-2026-12-22-0415-caf-night-price");
  EXPECT_EQ(third.anchor, "news-2026-12-22-0415-club-meeting-moved-2");
  EXPECT_EQ(fourth.anchor, "news-soon-club-meeting-moved");
  // The same in another run, as other systems compute the UUID.
  EXPECT_EQ(ArticleNames().next(club).urn, first.urn);
  EXPECT_EQ(first.urn, name_urn("2026-12-22-0415\nClub meeting moved"));
  EXPECT_NE(first.urn, third.urn);
  EXPECT_NE(first.urn, second.urn);
  EXPECT_TRUE(first.urn.starts_with("urn:uuid:")) << first.urn;
  EXPECT_EQ(first.urn[9 + 14], '5') << first.urn;  // version 5
}

// A newspaper as runs of quirel leave it: two articles a day apart, one with
// markup and control glyphs, the end mark at the end.
struct Board {
  MemoryEnv env;
  Board() {
    env.files["QUIREL.CFG"] = config;
    env.files["one.txt"] = "Club meeting moved\r\nThe meeting moves.\r\n\r\nSame place.\r\n";
    env.files["two.txt"] = "Q&A <tonight>\r\nBring \"disks\" & a \x01 face\r\n";
    env.clock = LocalTime{2026, 12, 21, 21, 5};
    EXPECT_EQ(run({"one.txt"}, &env), 0) << env.err;
    env.clock = LocalTime{2026, 12, 22, 12, 30};
    EXPECT_EQ(run({"two.txt"}, &env), 0) << env.err;
  }
};

std::string feed_of(const std::string& bytes, std::string_view site = "", int offset = 60) {
  AtomConversion feed("Board <news>", site, [offset](const LocalTime&) { return offset; });
  std::string out;
  feed.convert(bytes, &out);
  feed.finish(&out);
  return out;
}

TEST(AtomFeed, OneEntryPerArticleNewestFirst) {
  Board board;
  const std::string feed = feed_of(board.env.files["NEWS.BBS"], "https://bbs.example/news.html");
  const std::string q_and_a = name_urn("2026-12-22-1230\nQ&A <tonight>");
  const std::string club = name_urn("2026-12-21-2105\nClub meeting moved");
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<feed xmlns=\"http://www.w3.org/2005/Atom\">\n"
      "<title>Board &lt;news&gt;</title>\n"
      "<id>" + name_urn("feed\nhttps://bbs.example/news.html") + "</id>\n"
      "<updated>2026-12-22T12:30:00+01:00</updated>\n"
      "<author><name>Board &lt;news&gt;</name></author>\n"
      "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/news.html\"/>\n"
      "<generator version=\"" QUIREL_VERSION "\">QUIREL</generator>\n"
      "<entry>\n"
      "<title>Q&amp;A &lt;tonight&gt;</title>\n"
      "<id>" + q_and_a + "</id>\n"
      "<updated>2026-12-22T12:30:00+01:00</updated>\n"
      "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/news.html#news-2026-12-22-1230-q-a-tonight\"/>\n"
      "<content type=\"text\">Bring &quot;disks&quot; &amp; a ☺ face</content>\n"
      "</entry>\n"
      "<entry>\n"
      "<title>Club meeting moved</title>\n"
      "<id>" + club + "</id>\n"
      "<updated>2026-12-21T21:05:00+01:00</updated>\n"
      "<link rel=\"alternate\" type=\"text/html\" href=\"https://bbs.example/news.html#news-2026-12-21-2105-club-meeting-moved\"/>\n"
      "<content type=\"text\">The meeting moves.\nSame place.</content>\n"
      "</entry>\n"
      "</feed>\n";
  EXPECT_EQ(feed, expected);
  // The same wherever the blocks of the newspaper end.
  const std::string bytes = board.env.files["NEWS.BBS"];
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    AtomConversion split("Board <news>", "https://bbs.example/news.html", [](const LocalTime&) { return 60; });
    std::string out;
    split.convert(std::string_view(bytes).substr(0, cut), &out);
    split.convert(std::string_view(bytes).substr(cut), &out);
    split.finish(&out);
    ASSERT_EQ(out, expected) << "cut at " << cut;
  }
}

TEST(AtomFeed, OffsetsEmptyNewspaperAndOddLines) {
  Board board;
  // West of UTC, with half hours.
  const std::string west = feed_of(board.env.files["NEWS.BBS"], "", -210);
  EXPECT_NE(west.find("<updated>2026-12-21T21:05:00-03:30</updated>"), std::string::npos) << west;
  EXPECT_EQ(west.find("<link"), std::string::npos) << west;
  EXPECT_NE(west.find("<id>" + name_urn("feed\nBoard <news>") + "</id>"), std::string::npos) << west;

  // A newspaper whose articles have all expired.
  const std::string empty = feed_of("-\xAF QUIREL Version 1.04\r\n\r\n\r\n\x10\r\n");
  EXPECT_NE(empty.find("<updated>1980-01-01T00:00:00Z</updated>"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("<entry>"), std::string::npos) << empty;
  EXPECT_TRUE(empty.ends_with("</generator>\n</feed>\n")) << empty;

  // A box whose date cannot be read takes the date above it; a ► that is
  // not the last line is text; a box top without its headline line is text.
  const std::string odd = feed_of(
      "      \xC9\xCD\xCD\xCD\xBB  Date: 1-2-99  Time: 3:00 PM\r\n\xCD\xCD\xCD\xCD\xCD\xCD\xB9 A \xCC\xCD\r\n"
      "      \xC8\xCD\xCD\xCD\xBC\r\n\x10\r\n      \xC9\xCD\xBB  Date: x\r\nnot a box\r\n\r\n"
      "      \xC9\xCD\xCD\xCD\xBB  Date: ??\r\n\xCD\xCD\xCD\xCD\xCD\xCD\xB9 B \xCC\xCD\r\n      \xC8\xCD\xCD\xCD\xBC\r\n"
      "body\r\n\r\n\x10");
  EXPECT_NE(odd.find("<content type=\"text\">►\n      ╔═╗  Date: x\nnot a box</content>"), std::string::npos) << odd;
  EXPECT_NE(odd.find("<title>B</title>\n<id>" + name_urn("\nB") + "</id>\n<updated>1999-01-02T15:00:00+01:00</updated>"),
            std::string::npos)
      << odd;
  EXPECT_NE(odd.find("<content type=\"text\">body</content>"), std::string::npos) << odd;
}

// The page's boxes carry the articles' anchors, the same the feed links to.
TEST(HtmlPage, EachBoxHasItsAnchor) {
  Board board;
  for (const char* name : {"NEWS.CLR", "NEWS.BBS"}) {
    HtmlConversion page(std::string(name) == "NEWS.CLR" ? PreviewConversion::Newspaper::colour
                                                        : PreviewConversion::Newspaper::plain);
    std::string out;
    page.convert(board.env.files[name], &out);
    page.finish(&out);
    for (const char* anchor : {"news-2026-12-22-1230-q-a-tonight", "news-2026-12-21-2105-club-meeting-moved"}) {
      const std::size_t at = out.find("<span id=\"" + std::string(anchor) + "\">");
      ASSERT_NE(at, std::string::npos) << name << ": " << anchor << "\n" << out;
      // It holds the box's top line, and closes before its line end.
      const std::size_t end = out.find('\n', at);
      EXPECT_NE(out.substr(at, end - at).find("╔"), std::string::npos) << name;
      EXPECT_TRUE(out.substr(0, end).ends_with("</span></span>") || out.substr(0, end).ends_with("PM</span>"))
          << name << ": " << out.substr(at, end - at);
    }
  }
  // A line that only begins like a box is the same text as before.
  HtmlConversion page(PreviewConversion::Newspaper::plain);
  std::string out;
  page.convert("      \xC9 not a box\r\n      \xC9\xCD\xBB  Date: 1-2-99\r\nno headline\r\n      ", &out);
  page.finish(&out);
  EXPECT_EQ(out, "      ╔ not a box\n      ╔═╗  Date: 1-2-99\nno headline\n      \n");
}

// --output: the file is replaced whole, or left as it was, whatever fails.
TEST(OutputFile, ReplacedWholeOrNotAtAll) {
  Board board;
  MemoryEnv& memory = board.env;
  memory.files["www/news.html"] = "old page";
  memory.directories.insert("www");
  memory.log.clear();
  memory.out.clear();
  ASSERT_EQ(run({"--preview", "--html", "--output", "www/news.html"}, &memory), 0) << memory.err;
  const std::string page = memory.files["www/news.html"];
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>") && page.ends_with("</html>\n")) << page;
  EXPECT_EQ(memory.out, "");
  EXPECT_FALSE(memory.files.count("www/news.html.quirel-new"));
  // Written beside it, synced and given the old file's attributes before
  // the rename, whose folder is synced after it.
  std::vector<std::string> steps;
  for (const std::string& entry : memory.log)
    if (!entry.starts_with("open") && !entry.starts_with("read") && !entry.starts_with("write") &&
        !entry.starts_with("close") && !entry.starts_with("exists") && !entry.starts_with("resolve") &&
        !entry.starts_with("identify") && !entry.starts_with("remove") && !entry.starts_with("lock"))
      steps.push_back(entry);
  EXPECT_EQ(steps, (std::vector<std::string>{"create www/news.html.quirel-new", "sync www/news.html.quirel-new",
                                             "copy_attributes www/news.html www/news.html.quirel-new",
                                             "rename www/news.html.quirel-new www/news.html", "sync_parent www/news.html"}))
      << ::testing::PrintToString(memory.log);

  // A failure at each step, and a crash at each step with a power cut after
  // it: the page is the old one or the new one, whole, never a part.
  const std::string stage = "www/news.html.quirel-new";
  for (const std::string& step : {"open " + stage, "write " + stage, "sync " + stage, "close " + stage,
                                  "attributes www/news.html " + stage, "rename " + stage + " www/news.html"}) {
    MemoryEnv env = board.env;
    env.files["www/news.html"] = "old page";
    FaultEnv faults(&env);
    // Twice: a rename is tried once more.
    faults.fail_entry(step, 1, 2);
    EXPECT_EQ(run({"--preview", "--html", "--output", "www/news.html"}, &faults), 1) << step;
    EXPECT_EQ(env.files["www/news.html"], "old page") << step;
    EXPECT_FALSE(env.files.count(stage)) << step;
    EXPECT_NE(env.err.find("quirel: cannot write \"www/news.html\""), std::string::npos) << env.err;
  }
  {
    // A rename that fails once is tried once more at once.
    MemoryEnv env = board.env;
    FaultEnv faults(&env);
    faults.fail_entry("rename " + stage + " www/news.html", 1, 1);
    EXPECT_EQ(run({"--preview", "--html", "--output", "www/news.html"}, &faults), 0) << env.err;
    EXPECT_EQ(env.files["www/news.html"], page);
  }
  for (int n = 1;; ++n) {
    MemoryEnv env = board.env;
    env.files["www/news.html"] = "old page";
    FaultEnv faults(&env);
    faults.mute_console = true;
    faults.model_power_cut(&env);
    faults.crash_at(n);
    run({"--preview", "--html", "--output", "www/news.html"}, &faults);
    const bool crashed = faults.crashed();
    faults.bury();
    const std::string& now = env.files["www/news.html"];
    EXPECT_TRUE(now == "old page" || now == page) << "crash at " << n << ": " << now.size() << " bytes";
    if (!crashed) break;
  }
}

TEST(OutputFile, NeverANewspaperOrAFileOfQuirel) {
  Board board;
  const auto files = board.env.files;
  for (const char* output : {"NEWS.BBS", "./NEWS.CLR", "QUIREL.CFG", "QUIREL.LCK", "x.quirel-new"}) {
    board.env.err.clear();
    EXPECT_EQ(run({"--preview", "--html", "--output", output}, &board.env), 1) << output;
    EXPECT_NE(board.env.err.find("quirel: cannot write"), std::string::npos) << board.env.err;
    EXPECT_EQ(board.env.files, files) << output;
  }
}

// --page and --feed on a run: written from the new pair once it is in place.
TEST(RunWebFiles, WrittenAfterEveryChangeAndReportedApart) {
  Board board;
  MemoryEnv& env = board.env;
  env.files["three.txt"] = "Third\r\nbody\r\n";
  env.clock = LocalTime{2026, 12, 23, 8, 0};
  env.out.clear();
  ASSERT_EQ(run({"three.txt", "--page", "news.html", "--feed", "news.atom", "--title", "B"}, &env), 0) << env.err;
  EXPECT_NE(env.out.find("Deleting and Renaming Files\nNewspaper: 3 articles; new on top: \"Third\"; none dropped\n"
                         "Writing Web Page and Feed\nAll Done\n"),
            std::string::npos)
      << env.out;
  EXPECT_NE(env.files["news.html"].find("<span id=\"news-2026-12-23-0800-third\">"), std::string::npos);
  EXPECT_NE(env.files["news.html"].find("<title>B</title>"), std::string::npos);
  EXPECT_NE(env.files["news.atom"].find("<title>Third</title>"), std::string::npos);

  // The nightly refresh drops the expired articles from the web files too.
  env.clock = LocalTime{2027, 1, 5, 0, 5};
  ASSERT_EQ(run({"--page", "news.html", "--feed", "news.atom"}, &env), 0) << env.err;
  EXPECT_EQ(env.files["news.html"].find("club-meeting-moved"), std::string::npos);
  EXPECT_EQ(env.files["news.atom"].find("Club meeting moved"), std::string::npos);
  EXPECT_NE(env.files["news.atom"].find("<title>Third</title>"), std::string::npos);

  // A page that cannot be written: status 4, the article posted all the
  // same, and the feed written.
  env.files["four.txt"] = "Fourth\r\nbody\r\n";
  env.err.clear();
  EXPECT_EQ(run({"four.txt", "--page", "nowhere/news.html", "--feed", "news.atom"}, &env), 4);
  EXPECT_NE(env.files["NEWS.BBS"].find("Fourth"), std::string::npos);
  EXPECT_NE(env.files["news.atom"].find("<title>Fourth</title>"), std::string::npos);
  EXPECT_TRUE(env.err.starts_with("Unable to Write Web Page or Feed: nowhere/news.html: ")) << env.err;
  EXPECT_FALSE(env.files.count("QUIREL.CMT"));
  EXPECT_FALSE(env.files.count("QUIREL.LCK"));

  // A page named as a newspaper: refused before anything is touched.
  const std::string plain = env.files["NEWS.BBS"], colour = env.files["NEWS.CLR"];
  env.files["five.txt"] = "Fifth\r\nbody\r\n";
  env.err.clear();
  EXPECT_EQ(run({"five.txt", "--feed", "NEWS.CLR"}, &env), 1);
  EXPECT_TRUE(env.err.starts_with("Unable to Write Web Page or Feed: NEWS.CLR: ")) << env.err;
  EXPECT_EQ(env.files["NEWS.CLR"], colour);
  EXPECT_EQ(env.files["NEWS.BBS"], plain);
}

TEST(RunWebFiles, PostFromWritesThemOnceAfterTheLastArticle) {
  Board board;
  MemoryEnv& env = board.env;
  env.directories.insert("in");
  env.files["in/a.txt"] = "First waiting\r\nbody\r\n";
  env.files["in/b.txt"] = "Second waiting\r\nbody\r\n";
  env.modified["in/a.txt"] = 1;
  env.modified["in/b.txt"] = 2;
  env.log.clear();
  ASSERT_EQ(run({"--post-from", "in", "--feed", "news.atom"}, &env), 0) << env.err;
  const std::string& feed = env.files["news.atom"];
  EXPECT_LT(feed.find("Second waiting"), feed.find("First waiting"));
  int created = 0;
  for (const std::string& entry : env.log) created += entry == "create news.atom.quirel-new";
  EXPECT_EQ(created, 1);
  // Nothing waiting: nothing refreshed, nothing written.
  env.files.erase("news.atom");
  ASSERT_EQ(run({"--post-from", "in", "--feed", "news.atom"}, &env), 0) << env.err;
  EXPECT_FALSE(env.files.count("news.atom"));
}

}  // namespace
}  // namespace quirel
