// The ready-made schedules in examples/: the crontab lines, the systemd
// units and the event scripts (each one call of quirel --post-from) name
// only the board's directory, the installed programs and paths that exist,
// pass only options that quirel has, and do what they say when run with
// those paths pointed at a sandbox and the built binary.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// The paths the examples install to.
const std::string board_dir = "/srv/bbs/news";
const std::string installed_quirel = "/usr/local/bin/quirel";
const std::string installed_script = "/usr/local/bin/post-new-article.sh";

const char* const schedule_files[] = {"cron", "quirel.service", "quirel.timer", "quirel-post.path",
                                      "quirel-post.service", "post-new-article.sh", "post-new-article.cmd"};

struct Shell {
  int status = -1;
  std::string out;  // standard output and error
};

Shell shell(const std::string& command) {
  Shell result;
  if (FILE* p = popen(("(" + command + ") </dev/null 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) result.out.append(buf, n);
    int status = pclose(p);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return result;
}


std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
  return text;
}

// The names in directory `dir`, sorted.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The settings of a systemd unit, "Section.Key" to value.
std::map<std::string, std::string> unit_settings(const std::string& text) {
  std::map<std::string, std::string> settings;
  std::istringstream in(text);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq != std::string::npos) settings[section + "." + line.substr(0, eq)] = line.substr(eq + 1);
  }
  return settings;
}

// A board in a sandbox: QUIREL.CFG of the bundled example, the built quirel
// behind a small program that stands where the examples install it, and the
// examples with their paths pointed at both.
class E2EExamples : public ::testing::Test {
 protected:
  void SetUp() override {
    board = box.path("news");
    box.make_dir("news");
    box.make_dir("news/incoming");
    box.write("news/QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
    box.write("quirel", "#!/bin/sh\nexec " + shell_line(quirel_command({})) + " \"$@\"\n");
    chmod(box.path("quirel").c_str(), 0755);
  }

  // An example file with the installed paths pointed at the sandbox.
  std::string installed(const std::string& name) const {
    std::string text = read_source_file("examples/" + name);
    text = replaced(text, installed_script, std::string(QUIREL_SOURCE_DIR) + "/examples/post-new-article.sh");
    text = replaced(text, installed_quirel, box.path("quirel"));
    return replaced(text, board_dir, board);
  }

  void add_article(const std::string& name, const std::string& bytes, int age_seconds) const {
    box.write("news/incoming/" + name, bytes);
    std::string path = box.path("news/incoming/" + name);
    shell("touch -d '" + std::to_string(age_seconds) + " seconds ago' " + shell_quoted(path));
  }

  int headlines(const std::string& headline) const {
    std::string plain = box.read("news/NEWS.BBS");
    int n = 0;
    for (std::size_t at = 0; (at = plain.find("\xB9 " + headline + " \xCC", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  Sandbox box;
  std::string board;
};

TEST_F(E2EExamples, NameOnlyTheBoardTheInstalledProgramsAndOptionsThatExist) {
  const std::string usage = shell(shell_quoted(box.path("quirel")) + " --help").out;
  ASSERT_NE(usage.find("Usage: quirel"), std::string::npos) << usage;
  const std::regex path(R"((^|[\s=>'"])(/[A-Za-z0-9_.\-/]+))");
  const std::regex option(R"((^|\s)(--?[a-z][a-z-]*))");
  for (const char* name : schedule_files) {
    const std::string text = read_source_file("examples/" + std::string(name));
    ASSERT_FALSE(text.empty()) << "example: " << name;
    if (std::string(name).ends_with(".cmd")) continue;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), path); it != std::sregex_iterator(); ++it) {
      std::string p = (*it)[2];
      EXPECT_TRUE(p.starts_with(board_dir) || p == installed_quirel || p == installed_script ||
                  std::filesystem::exists(p))
          << "example: " << name << ", path: " << p;
    }
    // Every option given to quirel itself is one that its usage shows.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::size_t at = line.find(installed_quirel);
      if (line.starts_with("#") || at == std::string::npos) continue;
      std::string args = line.substr(at + installed_quirel.size());
      args = args.substr(0, args.find_first_of(">|&;"));
      for (auto it = std::sregex_iterator(args.begin(), args.end(), option); it != std::sregex_iterator(); ++it)
        EXPECT_NE(usage.find(std::string((*it)[2])), std::string::npos) << "example: " << name << ", " << line;
    }
  }
  // Each unit that another one starts is among the examples.
  EXPECT_FALSE(read_source_file("examples/quirel.service").empty());       // by quirel.timer
  EXPECT_FALSE(read_source_file("examples/quirel-post.service").empty());  // by quirel-post.path
  EXPECT_NE(installed("quirel-post.path").find(board + "/incoming"), std::string::npos);
}

TEST_F(E2EExamples, CronLinesRunAsWritten) {
  add_article("club.txt", read_source_file("examples/article.txt"), 60);
  box.make_dir("news/www");
  std::istringstream lines(installed("cron"));
  const std::regex entry(R"(^([0-9*/,-]+ ){5}(.+)$)");
  int entries = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, entry)) << line;
    ++entries;
    Shell run = shell("cd / && " + std::string(m[2]));
    EXPECT_EQ(run.status, 0) << line << "\n" << run.out;
  }
  EXPECT_EQ(entries, 2);
  EXPECT_TRUE(box.is_file("news/NEWS.BBS"));
  EXPECT_TRUE(box.is_file("news/NEWS.CLR"));
  EXPECT_EQ(headlines("Club meeting moved"), 1);
  EXPECT_FALSE(box.exists("news/incoming/club.txt"));
  EXPECT_NE(box.read("news/quirel.log").find("All Done"), std::string::npos);
  // The web page and the feed, written by the same runs.
  EXPECT_NE(box.read("news/www/news.html").find("Club meeting moved"), std::string::npos);
  EXPECT_NE(box.read("news/www/news.atom").find("<title>Club meeting moved</title>"), std::string::npos);
}

// examples/cron.d, for /etc/cron.d: the user crontab's schedules and
// commands (which the test above runs), each with the board's user between
// them, as a system crontab needs; cron takes a line without it for a
// command run by a user of that name.
TEST(ExampleFiles, CronDIsTheUserCrontabWithTheUserField) {
  const std::regex entry(R"(^((?:[0-9*/,-]+ ){5})(.+)$)");
  auto entries = [&](const std::string& name) {
    std::vector<std::pair<std::string, std::string>> found;
    std::istringstream lines(read_source_file("examples/" + name));
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (line.empty() || line[0] == '#') continue;
      EXPECT_TRUE(std::regex_match(line, m, entry)) << name << ": " << line;
      found.emplace_back(m[1], m[2]);
    }
    return found;
  };
  const auto user = entries("cron");
  const auto system = entries("cron.d");
  ASSERT_EQ(system.size(), user.size());
  for (std::size_t i = 0; i < user.size(); ++i) {
    EXPECT_EQ(system[i].first, user[i].first);
    EXPECT_EQ(system[i].second, "bbs " + user[i].second);
  }
}

TEST_F(E2EExamples, SystemdUnitsAreOneshotPersistentAndRun) {
  auto service = unit_settings(installed("quirel.service"));
  auto timer = unit_settings(installed("quirel.timer"));
  auto post_path = unit_settings(installed("quirel-post.path"));
  auto post_service = unit_settings(installed("quirel-post.service"));
  EXPECT_EQ(service["Service.Type"], "oneshot");
  EXPECT_EQ(post_service["Service.Type"], "oneshot");
  // A stop is given time to end the run at its next step.
  EXPECT_FALSE(service["Service.TimeoutStopSec"].empty());
  EXPECT_FALSE(post_service["Service.TimeoutStopSec"].empty());
  EXPECT_EQ(timer["Timer.Persistent"], "true");
  EXPECT_FALSE(timer["Timer.OnCalendar"].empty());
  EXPECT_EQ(post_path["Path.PathChanged"], board + "/incoming");
  EXPECT_EQ(post_service["Service.WorkingDirectory"], board);
  EXPECT_NE(post_service["Service.ExecStart"].find(" --post-from incoming"), std::string::npos);
  // Both run once the clock is set, without starting the time service.
  for (auto* unit : {&service, &post_service}) {
    EXPECT_EQ((*unit)["Unit.After"], "time-sync.target");
    EXPECT_EQ((*unit)["Unit.Wants"], "");
  }

  box.make_dir("news/www");
  Shell refresh = shell("cd " + shell_quoted(service["Service.WorkingDirectory"]) + " && " + service["Service.ExecStart"]);
  EXPECT_EQ(refresh.status, 0) << refresh.out;
  EXPECT_TRUE(box.is_file("news/NEWS.BBS"));

  add_article("club.txt", read_source_file("examples/article.txt"), 60);
  Shell post = shell("cd " + shell_quoted(post_service["Service.WorkingDirectory"]) + " && " +
                     post_service["Service.ExecStart"]);
  EXPECT_EQ(post.status, 0) << post.out;
  EXPECT_EQ(headlines("Club meeting moved"), 1);
  EXPECT_EQ(names_in(box.path("news/incoming")), std::vector<std::string>{"posted"});

  if (shell("command -v systemd-analyze").status != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  Sandbox units;
  std::string files;
  for (const char* name : {"quirel.service", "quirel.timer", "quirel-post.path", "quirel-post.service"}) {
    units.write(name, installed(name));
    files += " " + shell_quoted(units.path(name));
  }
  Shell verify = shell("timeout 60 systemd-analyze verify --man=no" + files);
  EXPECT_EQ(verify.status, 0) << verify.out;
  EXPECT_EQ(verify.out, "");
  Shell calendar = shell("timeout 20 systemd-analyze calendar " + shell_quoted(timer["Timer.OnCalendar"]));
  EXPECT_EQ(calendar.status, 0) << calendar.out;
}

TEST_F(E2EExamples, EventScriptPostsEachArticleOnceOldestFirst) {
  add_article("first.txt", "Older headline\r\nbody one\r\n", 120);
  add_article("second.txt", "Newer headline\r\nbody two\r\n", 60);
  add_article("notes.doc", "Not an article\r\n", 30);
  const std::string script = "cd / && BOARD_DIR=" + shell_quoted(board) + " QUIREL=" + shell_quoted(box.path("quirel")) + " sh " +
                             shell_quoted(std::string(QUIREL_SOURCE_DIR) + "/examples/post-new-article.sh");
  Shell first = shell(script);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(headlines("Older headline"), 1);
  EXPECT_EQ(headlines("Newer headline"), 1);
  std::string plain = box.read("news/NEWS.BBS");
  EXPECT_LT(plain.find("Newer headline"), plain.find("Older headline"));
  std::vector<std::string> incoming = names_in(box.path("news/incoming"));
  EXPECT_EQ(incoming, (std::vector<std::string>{"notes.doc", "posted"}));
  EXPECT_EQ(names_in(box.path("news/incoming/posted")).size(), 2u);
  // quirel keeps the board's log itself.
  const std::string log = box.read("news/quirel.log");
  EXPECT_NE(log.find(" Newspaper: 2 articles; new on top: \"Newer headline\""), std::string::npos) << log;

  // A repeated or caught-up run has nothing left to post.
  const std::string before = box.read("news/NEWS.BBS");
  Shell again = shell(script);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(box.read("news/NEWS.BBS"), before);
}

TEST_F(E2EExamples, EventScriptKeepsAnArticleThatQuirelRefused) {
  add_article("club.txt", read_source_file("examples/article.txt"), 60);
  std::remove(box.path("news/QUIREL.CFG").c_str());
  Shell run = shell("cd / && BOARD_DIR=" + shell_quoted(board) + " QUIREL=" + shell_quoted(box.path("quirel")) + " sh " +
                    shell_quoted(std::string(QUIREL_SOURCE_DIR) + "/examples/post-new-article.sh"));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Unable to Read QUIREL.CFG File"), std::string::npos) << run.out;
  EXPECT_TRUE(box.is_file("news/incoming/club.txt"));
  EXPECT_FALSE(box.exists("news/incoming/posted"));
}

// The web page and feed of the event script (with NEWS_PAGE and NEWS_FEED)
// and of the services: written by the run that posts, in place, and left as
// they were after a failure.
TEST_F(E2EExamples, EventScriptAndServicesWriteTheWebPageAfterAGoodRun) {
  box.make_dir("news/www");
  const std::string page = "news/www/news.html", feed = "news/www/news.atom";
  auto expect_page = [&](const std::string& headline, const std::string& which) {
    const std::string html = box.read(page);
    EXPECT_TRUE(html.starts_with("<!DOCTYPE html>")) << which << ": " << html;
    EXPECT_NE(html.find(headline), std::string::npos) << which << ": " << html;
    EXPECT_TRUE(html.ends_with("</html>\n")) << which;
    EXPECT_NE(box.read(feed).find("<title>" + headline + "</title>"), std::string::npos) << which;
    EXPECT_EQ(names_in(box.path("news/www")), (std::vector<std::string>{"news.atom", "news.html"})) << which;
  };
  const std::string script = "cd / && BOARD_DIR=" + shell_quoted(board) + " QUIREL=" + shell_quoted(box.path("quirel")) +
                             " NEWS_PAGE=" + shell_quoted(box.path(page)) + " NEWS_FEED=" + shell_quoted(box.path(feed)) +
                             " sh " + shell_quoted(std::string(QUIREL_SOURCE_DIR) + "/examples/post-new-article.sh");
  add_article("club.txt", read_source_file("examples/article.txt"), 60);
  Shell posted = shell(script);
  ASSERT_EQ(posted.status, 0) << posted.out;
  expect_page("Club meeting moved", "event script");

  // A failed run (no incoming folder) leaves the page as it was.
  box.write(page, "the last good page\n");
  std::filesystem::rename(box.path("news/incoming"), box.path("news/elsewhere"));
  Shell failed = shell(script);
  EXPECT_EQ(failed.status, 1) << failed.out;
  EXPECT_EQ(box.read(page), "the last good page\n");
  std::filesystem::rename(box.path("news/elsewhere"), box.path("news/incoming"));

  // A page that cannot be written: status 4, the article posted.
  add_article("held.txt", "Posted without a page\r\nbody\r\n", 40);
  std::filesystem::rename(box.path("news/www"), box.path("news/gone"));
  Shell unwritten = shell(script);
  EXPECT_EQ(unwritten.status, 4) << unwritten.out;
  EXPECT_NE(unwritten.out.find("Unable to Write Web Page or Feed"), std::string::npos) << unwritten.out;
  EXPECT_EQ(headlines("Posted without a page"), 1);
  std::filesystem::rename(box.path("news/gone"), box.path("news/www"));

  add_article("later.txt", "Later news\r\nbody\r\n", 30);
  for (const char* name : {"quirel-post.service", "quirel.service"}) {
    auto service = unit_settings(installed(name));
    std::remove(box.path(page).c_str());
    Shell run = shell("cd " + shell_quoted(service["Service.WorkingDirectory"]) + " && " + service["Service.ExecStart"]);
    EXPECT_EQ(run.status, 0) << name << "\n" << run.out;
    expect_page("Later news", name);
  }
}

// The Windows event script, run by wine's cmd beside quirel.exe.
TEST_F(E2EExamples, WindowsEventScriptPostsEachArticleOnce) {
  const char* runner = std::getenv("QUIREL_RUNNER");
  const char* binary = std::getenv("QUIREL_BINARY");
  if (!windows_binary() || !binary || !*binary) GTEST_SKIP() << "runs with quirel.exe under wine (QUIREL_RUNNER)";
  auto windows_path = [](std::string path) { return "Z:" + replaced(path, "/", "\\"); };
  add_article("FIRST.TXT", "Older headline\r\nbody one\r\n", 120);
  add_article("SECOND.TXT", "Newer headline\r\nbody two\r\n", 60);
  const std::string script = "cd / && BOARD_DIR=" + shell_quoted(windows_path(board)) + " QUIREL=" +
                             shell_quoted(windows_path(binary)) + " " + runner + " cmd /c " +
                             shell_quoted(windows_path(std::string(QUIREL_SOURCE_DIR) + "/examples/post-new-article.cmd"));
  Shell first = shell(script);
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(headlines("Older headline"), 1);
  EXPECT_EQ(headlines("Newer headline"), 1);
  std::string plain = box.read("news/NEWS.BBS");
  EXPECT_LT(plain.find("Newer headline"), plain.find("Older headline"));
  EXPECT_EQ(names_in(box.path("news/incoming")), std::vector<std::string>{"posted"});
  std::vector<std::string> posted = names_in(box.path("news/incoming/posted"));
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_TRUE(posted[0].starts_with("FIRST-") && posted[1].starts_with("SECOND-")) << posted[0] << " " << posted[1];

  const std::string before = box.read("news/NEWS.BBS");
  Shell again = shell(script);
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(box.read("news/NEWS.BBS"), before);

  // With NEWS_PAGE the web page is written by the run that posts.
  box.make_dir("news/www");
  box.write("news/www/NEWS.HTM", "an older page\r\n");
  add_article("PAGED.TXT", "Paged headline\r\nbody three\r\n", 20);
  Shell paged = shell("export NEWS_PAGE=" + shell_quoted(windows_path(box.path("news/www/NEWS.HTM"))) + "; " + script);
  EXPECT_EQ(paged.status, 0) << paged.out;
  const std::string page = box.read("news/www/NEWS.HTM");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>")) << page;
  EXPECT_NE(page.find("Paged headline"), std::string::npos) << page;
  EXPECT_EQ(names_in(box.path("news/www")), std::vector<std::string>{"NEWS.HTM"});

  // An article that QUIREL refuses (here: only one newspaper of the pair is
  // left) stays where it is.
  std::remove(box.path("news/NEWS.CLR").c_str());
  add_article("THIRD.TXT", "Third headline\r\n", 30);
  Shell refused = shell("export NEWS_PAGE=" + shell_quoted(windows_path(box.path("news/www/NEWS.HTM"))) + "; " + script);
  EXPECT_EQ(refused.status, 1) << refused.out;
  EXPECT_TRUE(box.is_file("news/incoming/THIRD.TXT"));
  EXPECT_EQ(box.read("news/www/NEWS.HTM"), page);  // no page after a failed run
}

// news.bat (shipped in the zip beside README.txt), run by wine's cmd
// beside quirel.exe: status 0 only when the article is in the newspaper, and
// after a failure past the commit (a newspaper held open) only once the
// refresh that completes it is done.
TEST_F(E2EExamples, NewsBatReportsSuccessOnlyForAPostedArticle) {
  const char* runner = std::getenv("QUIREL_RUNNER");
  const char* binary = std::getenv("QUIREL_BINARY");
  if (!windows_binary() || !binary || !*binary) GTEST_SKIP() << "runs with quirel.exe under wine (QUIREL_RUNNER)";
  auto windows_path = [](std::string path) { return "Z:" + replaced(path, "/", "\\"); };
  std::string bat = read_source_file("examples/news.bat");
  ASSERT_FALSE(bat.empty()) << "examples/news.bat is missing";
  bat = replaced(bat, "C:\\BBS\\QUIREL\\quirel.exe", windows_path(binary));
  bat = replaced(bat, "C:\\BBS\\NEWS", windows_path(board));
  // The pause before the retry, shortened from a minute to outlast the holder.
  ASSERT_NE(bat.find("ping -n 61 "), std::string::npos) << bat;
  bat = replaced(bat, "ping -n 61 ", "ping -n 8 ");
  box.write("news.bat", bat);
  // Called as an event calls it, from a batch file of its own, with the
  // article's path in double quotes.
  auto news_bat = [&](const std::string& article) {
    box.write("event.cmd",
              "@call " + windows_path(box.path("news.bat")) + " \"" + article + "\"\r\n@exit /b %ERRORLEVEL%\r\n");
    return shell("cd / && " + std::string(runner) + " cmd /c " + shell_quoted(windows_path(box.path("event.cmd"))));
  };

  Shell missing = news_bat("Z:\\NO\\SUCH\\ARTICLE.TXT");
  EXPECT_EQ(missing.status, 1) << missing.out;
  add_article("Q&A.TXT", "Questions and answers\r\nbody\r\n", 60);
  Shell posted = news_bat(windows_path(box.path("news/incoming/Q&A.TXT")));
  EXPECT_EQ(posted.status, 0) << posted.out;
  EXPECT_EQ(headlines("Questions and answers"), 1);

  // A caller holds the plain newspaper open for about four seconds.
  pid_t holder = fork();
  if (holder == 0) {
    if (chdir(board.c_str()) != 0) _exit(127);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp(runner, runner, "cmd", "/c", "echo held> held.flag & ping -n 5 127.0.0.1 > nul < NEWS.BBS", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 300 && !box.exists("news/held.flag"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  add_article("HELD.TXT", "Posted while held\r\nbody\r\n", 30);
  Shell held = news_bat(windows_path(box.path("news/incoming/HELD.TXT")));
  int status = 0;
  waitpid(holder, &status, 0);
  ASSERT_TRUE(box.exists("news/held.flag")) << "the holder never started";
  EXPECT_EQ(held.status, 0) << held.out;
  EXPECT_NE(box.read("news/quirel.log").find("Replacement Committed, Next Run Will Complete It"), std::string::npos)
      << "the newspaper was not held during the first run";
  EXPECT_EQ(headlines("Posted while held"), 1);
  EXPECT_FALSE(box.exists("news/QUIREL.CMT"));
}

// README.txt of the Windows zip followed as written, on C:\BBS of wine's
// prefix: the setting up, its try, the scheduled tasks it gives (run as the
// task scheduler runs them, from the system folder with no variable set),
// the board's event, five events at once, a log that another program holds
// open, and quirel.exe missing. Each script's status is 0 exactly when its
// article is in the newspaper.
TEST_F(E2EExamples, WindowsReadmeWorksAsWritten) {
  const char* runner = std::getenv("QUIREL_RUNNER");
  const char* binary = std::getenv("QUIREL_BINARY");
  if (!windows_binary() || !binary || !*binary) GTEST_SKIP() << "runs with quirel.exe under wine (QUIREL_RUNNER)";
  std::string drive = shell(std::string(runner) + " winepath -u 'C:\\'").out;
  while (!drive.empty() && (drive.back() == '\n' || drive.back() == '\r' || drive.back() == '/')) drive.pop_back();
  ASSERT_TRUE(std::filesystem::is_directory(drive + "/windows")) << "wine's C: is not at '" << drive << "'";
  const std::string bbs = drive + "/BBS";
  struct Gone {
    std::string path;
    ~Gone() { std::filesystem::remove_all(path); }
  } gone{bbs};
  std::filesystem::remove_all(bbs);
  const std::string readme = read_source_file("docs/windows-readme.txt");
  auto expect_said = [&](const std::string& text) {
    EXPECT_NE(readme.find(text), std::string::npos) << "README.txt no longer says: " << text;
  };
  // Runs a command line of the README by wine's cmd, as a task or an event
  // does: in the system folder, without the scripts' variables.
  auto windows_command = [&](const std::string& line) {
    std::istringstream words(line);
    std::string command = "cd " + shell_quoted(drive + "/windows/system32") +
                          " && env -u BOARD_DIR -u QUIREL -u QUIREL_LOG -u NEWS_PAGE " + runner + " cmd /c";
    for (std::string word; words >> word;) command += " " + shell_quoted(word);
    return shell(command);
  };
  auto posted = [&](const std::string& headline) {
    const std::string plain = read_file(bbs + "/DISPLAY/NEWS.BBS");
    int n = 0;
    for (std::size_t at = 0; (at = plain.find("\xB9 " + headline + " \xCC", at)) != std::string::npos; ++at) ++n;
    return n;
  };

  // Setting it up, 1 to 4: the program, the folder with QUIREL.CFG (its
  // newspapers in C:\BBS\DISPLAY) and the example article, the two scripts.
  expect_said("Copy quirel.exe to a folder of its own, for example C:\\BBS\\QUIREL.");
  expect_said("C:\\BBS\\NEWS, and copy QUIREL.CFG and article.txt there.");
  expect_said("C:\\BBS\\DISPLAY\\NEWS.BBS and C:\\BBS\\DISPLAY\\NEWS.CLR");
  expect_said("Copy news.bat and post-new-article.cmd to C:\\BBS\\NEWS.");
  for (const char* folder : {"/QUIREL", "/NEWS/INCOMING", "/DISPLAY"}) std::filesystem::create_directories(bbs + folder);
  std::filesystem::copy_file(binary, bbs + "/QUIREL/quirel.exe");
  std::string config = read_source_file("examples/QUIREL.CFG");
  config.replace(0, config.find("\r\n", config.find("\r\n") + 2), "C:\\BBS\\DISPLAY\\NEWS.BBS\r\nC:\\BBS\\DISPLAY\\NEWS.CLR");
  box.write("QUIREL.CFG", config);
  std::filesystem::copy_file(box.path("QUIREL.CFG"), bbs + "/NEWS/QUIREL.CFG");
  for (const char* name : {"article.txt", "news.bat", "post-new-article.cmd"})
    std::filesystem::copy_file(std::string(QUIREL_SOURCE_DIR) + "/examples/" + name, bbs + "/NEWS/" + name);

  // 5: the try.
  expect_said("     cd /d C:\\BBS\\NEWS\n     C:\\BBS\\QUIREL\\quirel.exe article.txt\n");
  Shell tried = shell("cd " + shell_quoted(bbs + "/NEWS") + " && " + runner + " cmd /c 'C:\\BBS\\QUIREL\\quirel.exe' article.txt");
  EXPECT_EQ(tried.status, 0) << tried.out;
  EXPECT_EQ(posted("Club meeting moved"), 1);

  // The scheduled tasks, as README.txt gives them.
  const std::regex task(R"re(schtasks /Create /TN "([^"]+)" .* /TR "([^"]+)")re");
  std::map<std::string, std::string> tasks;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), task); it != std::sregex_iterator(); ++it)
    tasks[(*it)[1]] = (*it)[2];
  ASSERT_EQ(tasks.count("QUIREL newspaper"), 1u) << readme;
  ASSERT_EQ(tasks.count("QUIREL posting"), 1u) << readme;

  Shell nightly = windows_command(tasks["QUIREL newspaper"]);
  EXPECT_EQ(nightly.status, 0) << nightly.out;
  EXPECT_NE(read_file(bbs + "/NEWS/quirel.log").find(" All Done\r\n"), std::string::npos);
  EXPECT_EQ(posted("Club meeting moved"), 1);

  // The board's event.
  expect_said("  C:\\BBS\\NEWS\\news.bat C:\\BBS\\NEWS\\INCOMING\\MEETING.TXT\n");
  write_file(bbs + "/NEWS/INCOMING/MEETING.TXT", "Meeting on Friday\r\nbody\r\n");
  Shell event = windows_command("C:\\BBS\\NEWS\\news.bat C:\\BBS\\NEWS\\INCOMING\\MEETING.TXT");
  EXPECT_EQ(event.status, 0) << event.out;
  EXPECT_EQ(posted("Meeting on Friday"), 1);
  std::filesystem::remove(bbs + "/NEWS/INCOMING/MEETING.TXT");

  // The posting task, with nothing set.
  write_file(bbs + "/NEWS/INCOMING/UPLOAD.TXT", "New files uploaded\r\nbody\r\n");
  Shell posting = windows_command(tasks["QUIREL posting"]);
  EXPECT_EQ(posting.status, 0) << posting.out;
  EXPECT_EQ(posted("New files uploaded"), 1);
  EXPECT_EQ(names_in(bbs + "/NEWS/INCOMING"), std::vector<std::string>{"posted"});
  EXPECT_NE(read_file(bbs + "/NEWS/quirel.log").find(" Article Moved to Posted Folder: INCOMING"), std::string::npos);

  // Five events at once, each with its article, into the one log.
  std::vector<std::string> outs;
  std::string together;
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    write_file(bbs + "/NEWS/INCOMING/EVENT" + n + ".TXT", "Event article " + n + "\r\nbody\r\n");
    together += "(cd " + shell_quoted(drive + "/windows/system32") + " && " + runner + " cmd /c " +
                shell_quoted("C:\\BBS\\NEWS\\news.bat") + " " + shell_quoted("C:\\BBS\\NEWS\\INCOMING\\EVENT" + n + ".TXT") +
                " >" + shell_quoted(box.path("event" + n)) + " 2>&1; echo $? >" + shell_quoted(box.path("status" + n)) +
                ") & ";
  }
  shell(together + "wait");
  for (int i = 0; i < 5; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(box.read("status" + n), "0\n") << "event " << n << ": " << box.read("event" + n);
    EXPECT_EQ(posted("Event article " + n), 1) << "event " << n << ": " << box.read("event" + n);
  }

  // A log that another program holds open without sharing it for writing
  // (cmd's own >> redirect): the article is posted all the same, and the
  // run says why its lines are missing.
  pid_t holder = fork();
  if (holder == 0) {
    if (chdir((bbs + "/NEWS").c_str()) != 0) _exit(127);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp(runner, runner, "cmd", "/c", "echo held> held.flag & ping -n 6 127.0.0.1 >> quirel.log", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 300 && !std::filesystem::exists(bbs + "/NEWS/held.flag"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  write_file(bbs + "/NEWS/INCOMING/HELD.TXT", "Posted past a held log\r\nbody\r\n");
  Shell held = windows_command("C:\\BBS\\NEWS\\news.bat C:\\BBS\\NEWS\\INCOMING\\HELD.TXT");
  int holder_status = 0;
  waitpid(holder, &holder_status, 0);
  EXPECT_EQ(held.status, 0) << held.out;
  EXPECT_EQ(posted("Posted past a held log"), 1) << held.out;
  EXPECT_NE(held.out.find("Unable to Write Log File: C:\\BBS\\NEWS\\quirel.log: "), std::string::npos) << held.out;

  // Without quirel.exe neither script reports success, and the article
  // stays waiting.
  std::filesystem::rename(bbs + "/QUIREL/quirel.exe", bbs + "/QUIREL/quirel.old");
  write_file(bbs + "/NEWS/INCOMING/LOST.TXT", "Never posted\r\nbody\r\n");
  Shell no_program = windows_command("C:\\BBS\\NEWS\\news.bat C:\\BBS\\NEWS\\INCOMING\\LOST.TXT");
  EXPECT_NE(no_program.status, 0) << no_program.out;
  Shell no_program_posting = windows_command(tasks["QUIREL posting"]);
  EXPECT_NE(no_program_posting.status, 0) << no_program_posting.out;
  EXPECT_TRUE(std::filesystem::exists(bbs + "/NEWS/INCOMING/LOST.TXT"));
  EXPECT_EQ(posted("Never posted"), 0);
}

// The manual's sample of --check, made as the manual says: the bundled
// example posted on December 5 (its UTF-8 article) and December 12,
// refreshed on December 18, and checked on December 22, when its first
// article is 17 days old.
TEST_F(E2EExamples, TheManualsCheckSampleIsWhatCheckSays) {
  if (!faketime_available()) GTEST_SKIP() << "faketime is not installed";
  const std::string page = read_source_file("docs/quirel.1");
  const std::string start = "$ quirel \\-\\-check\n", end = "$ echo $?\n0\n.EE\n";
  const std::size_t from = page.find(start), to = page.find(end, from);
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << "docs/quirel.1 shows no --check sample";
  std::string sample = page.substr(from + start.size(), to - from - start.size());
  for (const auto& [escape, text] : std::vector<std::pair<std::string, std::string>>{
           {"\\-", "-"}, {"\\['e]", "\xC3\xA9"}, {"\\[12]", "\xC2\xBD"}})
    sample = replaced(sample, escape, text);

  Sandbox sample_box;
  sample_box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
  sample_box.write("article.txt", read_source_file("examples/article.txt"));
  sample_box.write("article-utf8.txt", read_source_file("examples/article-utf8.txt"));
  ASSERT_EQ(run_quirel_on(sample_box.dir(), {"article-utf8.txt"}, LocalTime{2026, 12, 5, 10, 0}).status, 0);
  ASSERT_EQ(run_quirel_on(sample_box.dir(), {"article.txt"}, LocalTime{2026, 12, 12, 10, 0}).status, 0);
  ASSERT_EQ(run_quirel_on(sample_box.dir(), {}, LocalTime{2026, 12, 18, 10, 0}).status, 0);
  Result check = run_quirel_on(sample_box.dir(), {"--check"}, LocalTime{2026, 12, 22, 10, 0});
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(check.out, sample);
}

}  // namespace
}  // namespace quirel::e2e
