// The built binary on file systems that are not the working directory's
// plain kind: a FAT folder (no owners, no links, no case), a posted folder
// reached through another mount (where the system refuses the article's
// move), and a newspaper folder that takes no changes while a replacement is
// pending. Mounting needs root and FUSE; each test says why it is skipped.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// A folder mounted a second time at another path (mount --bind) while the
// object lives; read_only() turns that second path read-only. To the system
// the two are one file system, but a rename between them is refused.
class BindMount {
 public:
  BindMount(const std::string& from, const std::string& to) : to_(to) {
    mkdir(to.c_str(), 0755);
    mounted_ = mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
    if (!mounted_) reason_ = std::string("cannot bind-mount a folder here: ") + strerror(errno);
  }
  ~BindMount() {
    if (mounted_) umount2(to_.c_str(), MNT_DETACH);
  }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }
  bool read_only(bool on) {
    unsigned long flags = MS_REMOUNT | MS_BIND | (on ? MS_RDONLY : 0);
    return mount(nullptr, to_.c_str(), nullptr, flags, nullptr) == 0;
  }

 private:
  std::string to_;
  bool mounted_ = false;
  std::string reason_;
};

// A FAT image made with mkfs.fat and mounted through fusefat, read-write,
// while the object lives.
class FatFolder {
 public:
  FatFolder(const std::string& image, const std::string& path) : path_(path) {
    if (std::system("command -v mkfs.fat >/dev/null 2>&1 && command -v fusefat >/dev/null 2>&1") != 0) {
      reason_ = "mkfs.fat (dosfstools) or fusefat is not installed";
      return;
    }
    int fuse = open("/dev/fuse", O_RDWR);
    if (fuse < 0) {
      reason_ = std::string("FUSE is missing here: /dev/fuse: ") + strerror(errno);
      return;
    }
    close(fuse);
    mkdir(path.c_str(), 0755);
    std::string make = "truncate -s 8M " + shell_quoted(image) + " && mkfs.fat " + shell_quoted(image) +
                       " >/dev/null 2>&1 && fusefat -o rw+ " + shell_quoted(image) + " " + shell_quoted(path) +
                       " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
      reason_ = "cannot mount a FAT image through fusefat here";
      return;
    }
    // fusefat serves the folder once it has gone to the background.
    for (int i = 0; i < 100 && !mounted_; ++i) {
      struct stat folder, parent;
      mounted_ = stat(path.c_str(), &folder) == 0 && stat((path + "/..").c_str(), &parent) == 0 &&
                 folder.st_dev != parent.st_dev;
      if (!mounted_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!mounted_) reason_ = "fusefat did not mount the FAT image";
  }
  ~FatFolder() {
    if (mounted_ && umount2(path_.c_str(), 0) != 0) umount2(path_.c_str(), MNT_DETACH);
  }
  FatFolder(const FatFolder&) = delete;
  FatFolder& operator=(const FatFolder&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string reason_;
};

class E2EFat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fat.mounted()) GTEST_SKIP() << fat.reason();
    box.write("fat/QUIREL.CFG", ConfigLines().text());
  }
  Sandbox box;
  FatFolder fat{box.path("fat.img"), box.path("fat")};
  const std::string dir = box.path("fat");
};

// A folder on FAT has no owners (fchown is refused) and no second names:
// every run replaces the pair, and --check says it does so by copy.
TEST_F(E2EFat, EveryRunReplacesThePairAndCheckSaysByCopy) {
  for (const std::string headline : {"First on the stick", "Second on the stick", "Third on the stick"}) {
    box.write("fat/A.TXT", headline + "\r\nA body line.\r\n");
    Result r = run_quirel(dir, {"A.TXT"});
    ASSERT_EQ(r.status, 0) << headline << ": " << r.err;
  }
  std::string plain = box.read("fat/NEWS.BBS");
  for (const std::string headline : {"First on the stick", "Second on the stick", "Third on the stick"})
    EXPECT_EQ(count(plain, headline), 1) << headline;
  expect_pair_in_step(plain, box.read("fat/NEWS.CLR"));

  Result check = run_quirel(dir, {"--check"});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.find("replaced by link and rename"), std::string::npos) << check.out;
  EXPECT_EQ(count(check.out, ": replaced by copy and rename\n"), 2) << check.out;
  EXPECT_EQ(box.names("fat"), (std::vector<std::string>{"A.TXT", "NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
}

// --post-from on a stick: the posted folder is made although FAT refuses its
// owner and mode, and the article is posted and moved on the first run.
TEST_F(E2EFat, PostFromMakesThePostedFolder) {
  box.make_dir("fat/incoming");
  box.write("fat/incoming/a.txt", "Posted from the stick\r\nA body line.\r\n");
  Result r = run_quirel(dir, {"--post-from", "incoming", "--settle", "0"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(count(box.read("fat/NEWS.BBS"), "Posted from the stick"), 1);
  EXPECT_EQ(box.names("fat/incoming"), (std::vector<std::string>{"posted"}));
  EXPECT_EQ(box.names("fat/incoming/posted").size(), 1u);
}

// FAT knows no case: two newspaper names that differ only in case are one
// file, refused before anything is written, whether it is there yet or not.
TEST_F(E2EFat, TwoNamesThatDifferInCaseAreOneFile) {
  for (bool standing : {false, true}) {
    ConfigLines config;
    config.colour_path = "news.bbs";
    if (standing) {
      box.write("fat/NEWS.BBS", "A newspaper that stands\r\n");
      box.write("fat/NEWS.CLR", "A newspaper that stands\r\n");
    }
    box.write("fat/QUIREL.CFG", config.text());
    box.write("fat/A.TXT", "Headline\r\nA body line.\r\n");
    std::vector<std::string> before = box.names("fat");
    Result r = run_quirel(dir, {"A.TXT"});
    EXPECT_EQ(r.status, 1) << standing << ": " << r.out;
    EXPECT_TRUE(is_error_line(r.err, "Unable to Create Working Files", "NEWS.BBS",
                              "named for both newspapers; give each its own path"))
        << standing << ": " << r.err;
    EXPECT_EQ(box.names("fat"), before) << standing;
    Result checked = run_quirel(dir, {"--check"});
    EXPECT_EQ(checked.status, 1) << standing << ": " << checked.out;
    EXPECT_NE(checked.out.find("Result: a run now would fail"), std::string::npos) << checked.out;
  }
  EXPECT_EQ(box.read("fat/NEWS.BBS"), "A newspaper that stands\r\n");
}

// The same for a FAT folder that holds nothing yet, with the working
// directory elsewhere: nothing in it tells its case, and it is asked.
TEST_F(E2EFat, AnEmptyFatFolderKnowsNoCaseEither) {
  std::remove(box.path("fat/QUIREL.CFG").c_str());
  ConfigLines config;
  config.plain_path = "fat/NEWS.BBS";
  config.colour_path = "fat/news.bbs";
  box.write("QUIREL.CFG", config.text());
  box.write("a.txt", "Headline\r\nA body line.\r\n");
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_TRUE(is_error_line(r.err, "Unable to Create Working Files", "fat/NEWS.BBS",
                            "named for both newspapers; give each its own path"))
      << r.err;
  EXPECT_EQ(box.names("fat"), std::vector<std::string>{});
}

// A commit whose article move the system refuses: here the posted folder is
// the same file system mounted at a second path, so the rename across is
// refused ("Invalid cross-device link") however often it is tried. The run
// copies the article, synced, and removes it: status 0, posted once.
TEST(E2EOddVolumes, AnArticleMoveTheSystemRefusesIsFinishedByCopyAndRemove) {
  Sandbox box;
  box.make_dir("incoming");
  box.make_dir("elsewhere");
  BindMount posted(box.path("elsewhere"), box.path("incoming/posted"));
  if (!posted.mounted()) GTEST_SKIP() << posted.reason();
  ConfigLines config;
  box.write("QUIREL.CFG", config.text());
  box.write("incoming/MEETING.TXT", "Club meeting moved\r\nTo Friday.\r\n");
  Result r = run_quirel(box.dir(), {"--post-from", "incoming"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(box.names("incoming"), std::vector<std::string>{"posted"});
  std::vector<std::string> moved = box.names("elsewhere");
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_TRUE(moved[0].starts_with("MEETING-")) << moved[0];
  EXPECT_EQ(box.read("elsewhere/" + moved[0]), "Club meeting moved\r\nTo Friday.\r\n");
  EXPECT_FALSE(box.exists("QUIREL.CMT"));

  // The next runs post nothing twice.
  box.write("incoming/SWAP.TXT", "Swap table opens\r\nSaturday.\r\n");
  EXPECT_EQ(run_quirel(box.dir(), {"--post-from", "incoming"}).status, 0);
  EXPECT_EQ(run_quirel(box.dir(), {"--post-from", "incoming"}).status, 0);
  const std::string plain = box.read("NEWS.BBS");
  EXPECT_EQ(count(plain, "Club meeting moved"), 1);
  EXPECT_EQ(count(plain, "Swap table opens"), 1);
  EXPECT_EQ(box.names("elsewhere").size(), 2u);
}

// Puts the working directory back to where a run that posted `article`
// (now at `posted` in the posted folder) stood the instant after its commit:
// the pair before it as the newspapers, the new one staged, the marker
// written, the article waiting. `before` is the pair before the run.
void back_to_the_commit(const Sandbox& box, const std::string& plain, const std::string& colour,
                        const std::pair<std::string, std::string>& before, const std::string& article,
                        const std::string& posted) {
  box.write(plain + ".quirel-new", box.read(plain));
  box.write(colour + ".quirel-new", box.read(colour));
  box.write(plain, before.first);
  box.write(colour, before.second);
  std::string marker = plain + ".quirel-new\r\n" + plain + "\r\n" + colour + ".quirel-new\r\n" + colour + "\r\n";
  if (!article.empty()) {
    box.write(article, box.read(posted));
    ASSERT_EQ(std::remove(box.path(posted).c_str()), 0);
    marker += article + "\r\n" + posted + "\r\n";
  }
  box.write("QUIREL.CMT", marker);
}

// A pending commit that cannot be completed yet is never "not posted": each
// run that finds it ends with status 3, saying first that it was completing
// it, and without claiming the newspapers unchanged; --check says a run
// would not succeed; once the cause goes, a run completes it and the
// article is in once. The causes: the newspapers' folder read-only, and the
// posted folder read-only while the article's move is left to finish.
TEST(E2EOddVolumes, APendingCommitThatCannotBeCompletedYetEndsEveryRunWithThree) {
  Sandbox box;
  box.make_dir("real");
  box.make_dir("incoming");
  box.make_dir("elsewhere");
  BindMount news(box.path("real"), box.path("news"));
  if (!news.mounted()) GTEST_SKIP() << news.reason();
  BindMount posted(box.path("elsewhere"), box.path("incoming/posted"));
  if (!posted.mounted()) GTEST_SKIP() << posted.reason();
  ConfigLines config;
  config.plain_path = "news/NEWS.BBS";
  config.colour_path = "news/NEWS.CLR";
  box.write("QUIREL.CFG", config.text());
  box.write("old.txt", "Standing article\r\nIt was there before.\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"old.txt"}).status, 0);
  const std::pair<std::string, std::string> before{box.read("news/NEWS.BBS"), box.read("news/NEWS.CLR")};

  struct Case {
    const char* name;
    BindMount* blocked;  // made read-only while the commit is pending
    bool with_article;
  };
  for (const Case& c : {Case{"newspaper folder read-only", &news, false},
                        Case{"posted folder read-only", &posted, true}}) {
    box.write("incoming/MEETING.TXT", "Club meeting moved\r\nTo Friday.\r\n");
    Result posting = run_quirel(box.dir(), {"--post-from", "incoming"});
    ASSERT_EQ(posting.status, 0) << c.name << ": " << posting.err;
    std::vector<std::string> moved = box.names("elsewhere");
    ASSERT_EQ(moved.size(), 1u) << c.name;
    const std::pair<std::string, std::string> after{box.read("news/NEWS.BBS"), box.read("news/NEWS.CLR")};
    back_to_the_commit(box, "news/NEWS.BBS", "news/NEWS.CLR", before, c.with_article ? "incoming/MEETING.TXT" : "",
                       "incoming/posted/" + moved[0]);
    if (!c.with_article) std::remove(box.path("incoming/posted/" + moved[0]).c_str());
    ASSERT_TRUE(c.blocked->read_only(true)) << c.name << ": " << strerror(errno);

    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"--post-from", "incoming"}}) {
      Result r = run_quirel(box.dir(), arguments);
      EXPECT_EQ(r.status, 3) << c.name << ": " << r.out << r.err;
      EXPECT_TRUE(r.out.ends_with("Completing Interrupted Newspaper Replacement\n")) << c.name << ": " << r.out;
      EXPECT_TRUE(r.err.starts_with("Replacement Committed, Next Run Will Complete It: ")) << c.name << ": " << r.err;
      EXPECT_EQ(r.err.find("as they were"), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("unchanged"), std::string::npos) << r.err;
      if (c.with_article) {
        EXPECT_NE(r.err.find("incoming/MEETING.TXT: is in the newspaper but can be neither moved"), std::string::npos)
            << r.err;
        EXPECT_TRUE(r.err.ends_with("; move it there yourself, or remove it, and run quirel again\n")) << r.err;
      }
      EXPECT_TRUE(box.exists("QUIREL.CMT")) << c.name;
    }
    Result check = run_quirel(box.dir(), {"--check"});
    EXPECT_EQ(check.status, 1) << c.name << ": " << check.out << check.err;
    EXPECT_NE(check.out.find("Result: a run now would fail"), std::string::npos) << c.name << ": " << check.out;
    EXPECT_TRUE(check.err.starts_with("Replacement Committed, Next Run Will Complete It: ")) << check.err;

    ASSERT_TRUE(c.blocked->read_only(false)) << c.name;
    Result done = run_quirel(box.dir(), {"--post-from", "incoming"});
    EXPECT_EQ(done.status, 0) << c.name << ": " << done.out << done.err;
    EXPECT_EQ(box.read("news/NEWS.BBS"), after.first) << c.name;
    EXPECT_EQ(box.read("news/NEWS.CLR"), after.second) << c.name;
    EXPECT_EQ(count(box.read("news/NEWS.BBS"), "Club meeting moved"), 1) << c.name;
    EXPECT_EQ(box.names("incoming"), std::vector<std::string>{"posted"}) << c.name;
    EXPECT_EQ(box.names("real"), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR"})) << c.name;
    EXPECT_FALSE(box.exists("QUIREL.CMT")) << c.name;
    // The next case starts from the pair before this one's article.
    for (const std::string& name : box.names("elsewhere")) std::remove(box.path("elsewhere/" + name).c_str());
    box.write("news/NEWS.BBS", before.first);
    box.write("news/NEWS.CLR", before.second);
  }
}

}  // namespace
}  // namespace quirel::e2e

namespace quirel::e2e {
namespace {

// The short (8.3) name the binary under test gives the existing folder
// `path`, as Windows (here wine) makes it; empty when it gives none.
std::string short_name_of(const Sandbox& box, const std::string& path) {
  const char* runner = std::getenv("QUIREL_RUNNER");
  box.write("short.cmd", "@for %%I in (\"" + binary_path(path) + "\\x\") do @echo %%~sI\r\n");
  box.write(path.substr(box.dir().size() + 1) + "/x", "");
  Result r = run_command(box.dir(), {runner, "cmd", "/c", binary_path(box.path("short.cmd"))});
  std::remove((path + "/x").c_str());
  std::remove(box.path("short.cmd").c_str());
  std::string name = r.out.substr(0, r.out.find_first_of("\r\n"));
  if (r.status != 0 || !name.ends_with("\\x")) return "";
  return name.substr(0, name.size() - 2);
}

// Two names for one newspaper however they are written, neither there yet:
// the folder is compared by what the system resolves it to, so the run is
// refused before anything is written, as for any two names of one file.
TEST(E2ETwoSpellings, OneFolderReachedTwoWaysIsOneFolderBeforeTheFileExists) {
  Sandbox box;
  box.make_dir("real");
  box.make_dir("Long Folder Name");
  ASSERT_EQ(symlink("real", box.path("link").c_str()), 0);
  struct Case {
    std::string label, plain, colour;
  };
  std::vector<Case> cases = {{"a folder and a link to it", "real/NEWS.BBS", "link/NEWS.BBS"}};
  if (windows_binary()) {
    cases.push_back({"the \\\\?\\ form", "\\\\?\\" + binary_path(box.path("NEWS.BBS")), "NEWS.BBS"});
    cases.push_back({"a link and the other case", "real\\NEWS.BBS", "LINK\\news.bbs"});
    const std::string short_name = short_name_of(box, box.path("Long Folder Name"));
    if (short_name.empty() || short_name == binary_path(box.path("Long Folder Name")))
      ADD_FAILURE() << "the system gave no short name for \"Long Folder Name\"";
    else
      cases.push_back({"a short and a long folder name", short_name + "\\NEWS.BBS", "Long Folder Name\\NEWS.BBS"});
  }
  box.write("a.txt", "Headline\r\nA body line.\r\n");
  for (const Case& c : cases) {
    ConfigLines config;
    config.plain_path = c.plain;
    config.colour_path = c.colour;
    box.write("QUIREL.CFG", config.text());
    std::vector<std::string> before = box.names(), in_real = box.names("real"), in_long = box.names("Long Folder Name");
    Result r = run_quirel(box.dir(), {"a.txt"});
    EXPECT_EQ(r.status, 1) << c.label << ": " << r.out << r.err;
    EXPECT_TRUE(is_error_line(r.err, "Unable to Create Working Files", c.plain,
                              "named for both newspapers; give each its own path"))
        << c.label << ": " << r.err;
    EXPECT_EQ(box.names(), before) << c.label;
    EXPECT_EQ(box.names("real"), in_real) << c.label;
    EXPECT_EQ(box.names("Long Folder Name"), in_long) << c.label;
  }
}

}  // namespace
}  // namespace quirel::e2e

namespace quirel::e2e {
namespace {

// On Windows a caller's door that holds NEWS.BBS open (sharing reads, not
// deletes) keeps a committed replacement from completing: the refresh that
// finds it ends with 3, after "Completing Interrupted Newspaper
// Replacement", and --check says a run would fail, until the door lets go.
TEST(E2EHeldNewspaper, APendingCommitBehindAHeldNewspaperEndsTheRunWithThree) {
  const char* runner = std::getenv("QUIREL_RUNNER");
  if (!windows_binary() || !runner || !*runner) GTEST_SKIP() << "a file held open against deletion is Windows's";
  Sandbox box;
  box.write("QUIREL.CFG", ConfigLines().text());
  box.write("a.txt", "Standing article\r\nIt was there before.\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  const std::pair<std::string, std::string> before{box.read("NEWS.BBS"), box.read("NEWS.CLR")};
  box.write("a.txt", "Posted while held\r\nbody\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
  back_to_the_commit(box, "NEWS.BBS", "NEWS.CLR", before, "", "");

  pid_t holder = fork();
  if (holder == 0) {
    if (chdir(box.dir().c_str()) != 0) _exit(127);
    freopen("/dev/null", "r", stdin);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execlp(runner, runner, "cmd", "/c", "echo held> held.flag & ping -n 7 127.0.0.1 > nul < NEWS.BBS", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 300 && !box.exists("held.flag"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Result check = run_quirel(box.dir(), {"--check"});
  Result held = run_quirel(box.dir(), {});
  wait_for(holder);
  ASSERT_TRUE(box.exists("held.flag")) << "the holder never started";
  EXPECT_EQ(check.status, 1) << check.out << check.err;
  EXPECT_NE(check.out.find("Result: a run now would fail"), std::string::npos) << check.out;
  EXPECT_TRUE(check.err.starts_with("Replacement Committed, Next Run Will Complete It: NEWS.BBS: ")) << check.err;
  EXPECT_EQ(held.status, 3) << held.out << held.err;
  EXPECT_TRUE(held.out.ends_with("Completing Interrupted Newspaper Replacement\n")) << held.out;
  EXPECT_TRUE(held.err.starts_with("Replacement Committed, Next Run Will Complete It: NEWS.BBS: ")) << held.err;
  EXPECT_EQ(held.err.find("unchanged"), std::string::npos) << held.err;

  Result done = run_quirel(box.dir(), {});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(count(box.read("NEWS.BBS"), "Posted while held"), 1);
  EXPECT_EQ(count(box.read("NEWS.BBS"), "Standing article"), 1);
  EXPECT_FALSE(box.exists("QUIREL.CMT"));
}

}  // namespace
}  // namespace quirel::e2e

namespace quirel::e2e {
namespace {

// A folder that tells case keeps NEWS.BBS and news.bbs apart, also when it
// holds two names that differ only in case, which a look at one of them in
// the other case finds as another file.
TEST(E2ECaseSensitive, TwoNamesThatDifferInCaseAreTwoNewspapers) {
  if (windows_binary()) GTEST_SKIP() << "every Windows folder ignores case";
  Sandbox box;
  box.make_dir("sub");
  box.write("sub/NOTES", "one\n");
  box.write("sub/notes", "two\n");
  ConfigLines config;
  config.plain_path = "sub/NEWS.BBS";
  config.colour_path = "sub/news.bbs";
  box.write("QUIREL.CFG", config.text());
  box.write("a.txt", "Headline\r\nA body line.\r\n");
  Result r = run_quirel(box.dir(), {"a.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.names("sub"), (std::vector<std::string>{"NEWS.BBS", "NOTES", "news.bbs", "notes"}));
  expect_pair_in_step(box.read("sub/NEWS.BBS"), box.read("sub/news.bbs"));
}

}  // namespace
}  // namespace quirel::e2e
