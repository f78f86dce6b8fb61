// One file, many names: a newspaper reached through a symbolic link is
// replaced where the link leads and keeps its permissions and owner; two
// configured paths that name one file (written two ways, linked, or one of
// QUIREL's own files) are refused before anything is touched.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// Every name under the sandbox with its bytes (a directory as "<dir>").
std::map<std::string, std::string> listing(const Sandbox& box) {
  std::map<std::string, std::string> all;
  for (const std::string& name : box.names()) {
    struct stat st;
    lstat(box.path(name).c_str(), &st);
    all[name] = S_ISDIR(st.st_mode) ? "<dir>" : box.read(name);
  }
  return all;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(E2ENames, ANewspaperBehindASymbolicLinkIsReplacedWhereItLeadsWithItsModeAndOwner) {
  if (windows_binary()) GTEST_SKIP() << "wine shows a Unix symbolic link as a plain file, and has no Unix modes";
  // Ids that no account here has: only root may give them.
  const bool root = geteuid() == 0;
  const uid_t owner = 4242;
  const gid_t group = 4343;
  struct Layout {
    const char* name;
    bool linked;  // the configured names are links into display/
  } layouts[] = {{"through links", true}, {"plain files", false}};
  for (const Layout& layout : layouts) {
    Sandbox box;
    box.write("QUIREL.CFG", ConfigLines().text());
    box.write("a.txt", "First headline\r\nfirst body\r\n");
    ASSERT_EQ(run_quirel(box.dir(), {"a.txt"}).status, 0);
    box.make_dir("display");
    std::map<std::string, std::string> link_text;
    for (const std::string name : {"NEWS.BBS", "NEWS.CLR"}) {
      std::string file = layout.linked ? box.path("display/" + name) : box.path(name);
      if (layout.linked) {
        ASSERT_EQ(rename(box.path(name).c_str(), file.c_str()), 0);
        // One link relative to its folder, one absolute.
        link_text[name] = name == "NEWS.BBS" ? "display/" + name : file;
        ASSERT_EQ(symlink(link_text[name].c_str(), box.path(name).c_str()), 0);
      }
      ASSERT_EQ(chmod(file.c_str(), 0640), 0);
      if (root) {
        ASSERT_EQ(chown(file.c_str(), owner, group), 0);
      }
    }
    box.write("b.txt", "Second headline\r\nsecond body\r\n");
    Result r = run_quirel(box.dir(), {"b.txt"});
    EXPECT_EQ(r.status, 0) << layout.name << ": " << r.err;
    for (const std::string name : {"NEWS.BBS", "NEWS.CLR"}) {
      std::string label = std::string(layout.name) + ": " + name;
      std::string file = layout.linked ? "display/" + name : name;
      std::string bytes = box.read(file);
      EXPECT_NE(bytes.find("Second headline"), std::string::npos) << label;
      EXPECT_NE(bytes.find("First headline"), std::string::npos) << label;
      struct stat st;
      ASSERT_EQ(lstat(box.path(name).c_str(), &st), 0) << label;
      EXPECT_EQ(S_ISLNK(st.st_mode), layout.linked) << label << ": the link was replaced by a file";
      if (layout.linked) {
        char text[256] = {};
        ASSERT_GT(readlink(box.path(name).c_str(), text, sizeof text - 1), 0) << label;
        EXPECT_EQ(std::string(text), link_text[name]) << label;
      }
      ASSERT_EQ(stat(box.path(file).c_str(), &st), 0) << label;
      EXPECT_EQ(st.st_mode & 07777, 0640u) << label;
      if (root) {
        EXPECT_EQ(st.st_uid, owner) << label;
        EXPECT_EQ(st.st_gid, group) << label;
      }
    }
    expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
    EXPECT_EQ(box.names(),
              (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG", "a.txt", "b.txt", "display"}))
        << layout.name;
    if (layout.linked) {
      EXPECT_EQ(names_in(box.path("display")), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR"}));
    }
  }
}

// Each pair of paths names one file, or one name, in its own way; a run that
// took them for two newspapers would lose the plain one. The Windows
// spellings are Windows' alone (on Linux they are other names).
// A run's error names a linked newspaper as QUIREL.CFG writes it, never by
// where the link leads, whichever step fails.
TEST(E2ENames, ErrorsNameALinkedNewspaperAsConfigured) {
  if (windows_binary()) GTEST_SKIP() << "wine shows a Unix symbolic link as a plain file";
  struct Case {
    const char* what;
    const char* target;  // of the link NEWS.CLR
    bool plain_there;
    const char* message;
    const char* reason;
  } cases[] = {
      {"the link's file is missing", "display/NEWS.CLR", true, "Old Newspaper Pair Incomplete",
       "No such file or directory, but NEWS.BBS exists"},
      {"the link's folder is missing, on a first run", "gone/NEWS.CLR", false, "Unable to Replace Newspaper Files",
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    Sandbox box;
    box.write("QUIREL.CFG", ConfigLines().text());
    box.make_dir("display");
    if (c.plain_there) box.write("NEWS.BBS", "-\xAF QUIREL Version 1.04\r\n");
    ASSERT_EQ(symlink(c.target, box.path("NEWS.CLR").c_str()), 0);
    Result r = run_quirel(box.dir(), {});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_TRUE(is_error_line(r.err, c.message, "NEWS.CLR", c.reason)) << c.what << ": " << r.err;
  }
}

TEST(E2ENames, TwoPathsForOneFileAreRefusedWithNothingTouched) {
  struct Case {
    const char* name;
    std::string plain, colour;
    enum { everywhere, posix, windows } where;
    bool links;  // the case needs the links made to the standing pair
  } cases[] = {
      {"the same name with ./ in front", "NEWS.BBS", "./NEWS.BBS", Case::everywhere, false},
      {"through a folder and back", "NEWS.BBS", "sub/../NEWS.BBS", Case::everywhere, false},
      {"a second (hard) name of the file", "NEWS.BBS", "hard.clr", Case::everywhere, true},
      {"a hard name of the configuration", "cfg.bbs", "NEWS.CLR", Case::everywhere, true},
      {"the plain newspaper's stage", "NEWS.BBS", "NEWS.BBS.quirel-new", Case::everywhere, false},
      {"a symbolic link to the file", "NEWS.BBS", "soft.clr", Case::posix, true},
      {"the name in small letters", "NEWS.BBS", "news.bbs", Case::windows, false},
      {"with .\\ in front", "NEWS.BBS", ".\\NEWS.BBS", Case::windows, false},
      {"with a trailing dot", "NEWS.BBS", "NEWS.BBS.", Case::windows, false},
      {"with a trailing blank", "NEWS.BBS", "NEWS.BBS ", Case::windows, false},
      {"the configuration with a trailing dot", "NEWS.BBS", "QUIREL.CFG.", Case::windows, false},
      {"the lock file in small letters with a trailing blank", "NEWS.BBS", "quirel.lck ", Case::windows, false},
  };
  for (const Case& c : cases) {
    if (c.where == Case::posix && windows_binary()) continue;  // wine shows the link as a file of its own
    if (c.where == Case::windows && !windows_binary()) continue;
    // With the pair standing (one file under two names), and on a first run
    // (one name written two ways, nothing there yet).
    for (bool first_run : {false, true}) {
      if (first_run && c.links) continue;
      std::string label = std::string(c.name) + (first_run ? ", first run" : "");
      Sandbox box;
      ConfigLines config;
      box.make_dir("sub");
      if (!first_run) {
        box.write("QUIREL.CFG", config.text());
        box.write("a.txt", "Standing headline\r\nbody\r\n");
        Result standing = run_quirel(box.dir(), {"a.txt"});
        ASSERT_EQ(standing.status, 0) << label << "\nout: " << standing.out << "\nerr: " << standing.err;
      }
      if (c.links) {
        ASSERT_EQ(link(box.path("NEWS.BBS").c_str(), box.path("hard.clr").c_str()), 0);
        ASSERT_EQ(link(box.path("QUIREL.CFG").c_str(), box.path("cfg.bbs").c_str()), 0);
        ASSERT_EQ(symlink("NEWS.BBS", box.path("soft.clr").c_str()), 0);
      }
      config.plain_path = c.plain;
      config.colour_path = c.colour;
      box.write("QUIREL.CFG", config.text());
      box.write("b.txt", "New headline\r\nbody\r\n");
      const std::map<std::string, std::string> before = listing(box);
      Result r = run_quirel(box.dir(), {"b.txt"});
      EXPECT_EQ(r.status, 1) << label;
      // The error is the last line; a warning about the configuration may
      // come before it.
      std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
      EXPECT_TRUE(last.starts_with("Unable to Create Working Files: ")) << label << ": " << r.err;
      EXPECT_TRUE(listing(box) == before) << label << ": the run changed a file";
    }
  }
}

}  // namespace
}  // namespace quirel::e2e
