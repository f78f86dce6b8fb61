// The files for the board's web site, written by the built binary: a reader
// polling the page while it is replaced over and over never finds an empty
// or a partial one; mode, group and a link in front of it stay; a failure
// is reported apart from the posting; the feed's ids stay across runs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

class E2EWebFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
    box.write("a.txt", read_source_file("examples/article.txt"));
    box.write("b.txt", read_source_file("examples/article-utf8.txt"));
    ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
    ASSERT_EQ(run_quirel(box.dir(), {"b.txt"}).status, 0);
    box.make_dir("www");
  }
  std::string page_arg() const { return binary_path(box.path("www/news.html")); }
  Sandbox box;
};

std::string read_whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The ids of a feed's entries, in order.
std::vector<std::string> entry_ids(const std::string& feed) {
  std::vector<std::string> ids;
  for (std::size_t at = feed.find("<entry>"); at != std::string::npos; at = feed.find("<entry>", at + 1)) {
    std::size_t id = feed.find("<id>", at) + 4;
    ids.push_back(feed.substr(id, feed.find("</id>", id) - id));
  }
  return ids;
}

// A reader reads the page as a web server does, opening it afresh each
// time, while it is replaced again and again: by --preview --output with
// two titles of different lengths, and by refreshes with --page.
TEST_F(E2EWebFiles, AReaderNeverFindsAnEmptyOrPartialPage) {
  ASSERT_EQ(run_quirel(box.dir(), {"--preview", "--html", "--output", page_arg()}).status, 0);
  std::atomic<bool> done{false};
  std::atomic<long> reads{0}, bad{0};
  std::string first_bad;
  std::thread reader([&] {
    while (!done) {
      std::string page = read_whole(box.path("www/news.html"));
      ++reads;
      if (!page.starts_with("<!DOCTYPE html>\n") || !page.ends_with("</pre>\n</main>\n</body>\n</html>\n")) {
        if (bad++ == 0) first_bad = page;
      }
    }
  });
  const int replacements = under_runner() ? 16 : 60;
  int failed_runs = 0;
  for (int i = 0; i < replacements; ++i) {
    Result r = i % 4 == 3 ? run_quirel(box.dir(), {"--page", page_arg(), "--title", "Refreshed"})
                          : run_quirel(box.dir(), {"--preview", "--html", "--title", i % 2 ? "A much longer title for the page" : "T",
                                                   "--output", page_arg()});
    failed_runs += r.status != 0;
  }
  done = true;
  reader.join();
  EXPECT_EQ(failed_runs, 0);
  EXPECT_EQ(bad, 0) << "of " << reads << " reads; the first: " << first_bad.size() << " bytes";
  EXPECT_GT(reads, replacements);
  EXPECT_EQ(box.names("www"), std::vector<std::string>{"news.html"});
  std::printf("page replaced %d times while a reader read it %ld times\n", replacements, reads.load());
}

TEST_F(E2EWebFiles, ModeGroupAndALinkInFrontStay) {
  if (windows_binary()) GTEST_SKIP() << "wine shows a Unix symbolic link as a plain file, and has no Unix modes";
  box.write("www/real.html", "old\n");
  ASSERT_EQ(chmod(box.path("www/real.html").c_str(), 0640), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(box.path("www/real.html").c_str(), 0, 4343), 0);
  }
  ASSERT_EQ(symlink("real.html", box.path("www/news.html").c_str()), 0);
  Result r = run_quirel(box.dir(), {"--page", box.path("www/news.html"), "--title", "Linked"});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat(box.path("www/news.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(box.path("www/real.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_gid, 4343u);
  }
  EXPECT_NE(box.read("www/real.html").find("<title>Linked</title>"), std::string::npos);
  EXPECT_EQ(box.names("www"), (std::vector<std::string>{"news.html", "real.html"}));
}

// A page that cannot be written: status 4 on a run (the article is posted),
// status 1 for --preview --output; the old file stays in both.
TEST_F(E2EWebFiles, AFailureIsReportedApartAndKeepsTheOldFile) {
  box.write("c.txt", "Third headline\r\nbody\r\n");
  const std::string missing = binary_path(box.path("nowhere/news.html"));
  Result posted = run_quirel(box.dir(), {"c.txt", "--feed", missing});
  EXPECT_EQ(posted.status, 4) << posted.err;
  EXPECT_TRUE(posted.err.starts_with("Unable to Write Web Page or Feed: " + missing + ": ")) << posted.err;
  EXPECT_NE(box.read("NEWS.BBS").find("Third headline"), std::string::npos);
  EXPECT_EQ(posted.out.find("All Done"), std::string::npos) << posted.out;
  EXPECT_FALSE(box.exists("QUIREL.CMT"));

  Result preview = run_quirel(box.dir(), {"--preview", "--atom", "--output", missing});
  EXPECT_EQ(preview.status, 1);
  EXPECT_NE(preview.err.find("quirel: cannot write"), std::string::npos) << preview.err;
  EXPECT_EQ(preview.out, "");

  // A page named as a newspaper is refused before the run touches anything.
  const std::string plain = box.read("NEWS.BBS");
  box.write("d.txt", "Fourth headline\r\nbody\r\n");
  Result refused = run_quirel(box.dir(), {"d.txt", "--page", "NEWS.BBS"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
}

// Only a plain file is replaced: a FIFO or a folder where the page should
// be stays what it is.
TEST_F(E2EWebFiles, OnlyAPlainFileIsReplaced) {
  if (windows_binary()) GTEST_SKIP() << "a FIFO is a Linux file";
  ASSERT_EQ(mkfifo(box.path("www/news.html").c_str(), 0644), 0);
  box.make_dir("www/news.atom");
  for (const std::string name : {"www/news.html", "www/news.atom"}) {
    Result r = run_quirel(box.dir(), {"--preview", "--html", "--output", box.path(name)});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("only a plain file is replaced"), std::string::npos) << r.err;
  }
  struct stat st;
  ASSERT_EQ(lstat(box.path("www/news.html").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(box.names("www"), (std::vector<std::string>{"news.atom", "news.html"}));
  const std::string plain = box.read("NEWS.BBS");
  Result run = run_quirel(box.dir(), {"--page", box.path("www/news.html")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
}

TEST_F(E2EWebFiles, TheFeedOfARunIsThePreviewsAndKeepsItsIds) {
  const std::string feed = binary_path(box.path("www/news.atom"));
  Result refresh = run_quirel(box.dir(), {"--feed", feed, "--site", "https://bbs.example/news.html"});
  ASSERT_EQ(refresh.status, 0) << refresh.err;
  const std::string written = box.read("www/news.atom");
  Result shown = run_quirel(box.dir(), {"--preview", "--atom", "--site", "https://bbs.example/news.html"});
  EXPECT_EQ(shown.out, written);
  const std::vector<std::string> ids = entry_ids(written);
  ASSERT_EQ(ids.size(), 2u) << written;
  EXPECT_NE(ids[0], ids[1]);
  box.write("c.txt", "Third headline\r\nbody\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"c.txt", "--feed", feed}).status, 0);
  const std::vector<std::string> later = entry_ids(box.read("www/news.atom"));
  ASSERT_EQ(later.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(later.begin() + 1, later.end()), ids);
  // Each entry links to the anchor of its box in the page.
  ASSERT_EQ(run_quirel(box.dir(), {"--page", page_arg()}).status, 0);
  const std::string page = box.read("www/news.html");
  for (std::size_t at = written.find("href=\"https://bbs.example/news.html#"); at != std::string::npos;
       at = written.find("href=\"https://bbs.example/news.html#", at + 1)) {
    std::size_t anchor = written.find('#', at) + 1;
    std::string id = written.substr(anchor, written.find('"', anchor) - anchor);
    EXPECT_NE(page.find("<span id=\"" + id + "\">"), std::string::npos) << id;
  }
}

// Each entry's date carries the UTC offset in force on that date, summer
// time included, on Linux and Windows alike.
TEST_F(E2EWebFiles, EachEntryHasTheUtcOffsetInForceOnItsDate) {
  if (!std::ifstream("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
  LocalTime winter = days_ago(0), summer = days_ago(0);
  winter.month = 1;
  winter.day = 15;
  summer.month = 7;
  summer.day = 1;
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 0, winter);
  redate_article(box, "NEWS.BBS", "NEWS.CLR", 1, summer);
  const char* zone = std::getenv("TZ");
  const std::string saved = zone ? zone : "";
  setenv("TZ", "Europe/Berlin", 1);
  Result feed = run_quirel(box.dir(), {"--preview", "--atom"});
  if (zone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  ASSERT_EQ(feed.status, 0) << feed.err;
  std::vector<std::string> dates;
  for (std::size_t at = feed.out.find("<entry>"); at != std::string::npos; at = feed.out.find("<entry>", at + 1)) {
    std::size_t updated = feed.out.find("<updated>", at) + 9;
    dates.push_back(feed.out.substr(updated, feed.out.find("</updated>", updated) - updated));
  }
  ASSERT_EQ(dates.size(), 2u) << feed.out;
  const std::string year = std::to_string(winter.year);
  EXPECT_TRUE(dates[0].starts_with(year + "-01-15T") && dates[0].ends_with(":00+01:00")) << dates[0];
  EXPECT_TRUE(dates[1].starts_with(year + "-07-01T") && dates[1].ends_with(":00+02:00")) << dates[1];
}

// A page held open by another program (the web server, here a Windows
// program under the runner, as only those take part in Windows sharing) is
// waited for, then reported with status 4; the old page stays.
TEST_F(E2EWebFiles, APageHeldOpenIsWaitedForThenReported) {
  if (!windows_binary() || !under_runner()) GTEST_SKIP() << "files held open are a Windows matter";
  box.write("www/news.html", "old page\r\n");
  pid_t holder = fork();
  if (holder == 0) {
    if (chdir(box.path("www").c_str()) != 0) _exit(127);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    const char* runner = std::getenv("QUIREL_RUNNER");
    execlp(runner, runner, "cmd", "/c", "echo held> held.flag & ping -n 5 127.0.0.1 > nul < news.html", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 300 && !box.exists("www/held.flag"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  box.write("c.txt", "Held page headline\r\nbody\r\n");
  Result held = run_quirel(box.dir(), {"c.txt", "--page", page_arg()});
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_TRUE(box.exists("www/held.flag")) << "the holder never started";
  EXPECT_EQ(held.status, 4) << held.err;
  EXPECT_NE(held.err.find("held open by another program"), std::string::npos) << held.err;
  EXPECT_EQ(box.read("www/news.html"), "old page\r\n");
  EXPECT_NE(box.read("NEWS.BBS").find("Held page headline"), std::string::npos);
  EXPECT_EQ(box.names("www"), (std::vector<std::string>{"held.flag", "news.html"}));
  // Once it is free, the next run writes it.
  ASSERT_EQ(run_quirel(box.dir(), {"--page", page_arg()}).status, 0);
  EXPECT_NE(box.read("www/news.html").find("Held page headline"), std::string::npos);
}

}  // namespace
}  // namespace quirel::e2e
