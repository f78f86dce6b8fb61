// A whole run of the binary: the command line, the configuration, the
// working copies and the replacement of the newspapers, with the messages and
// exit statuses a sysop sees.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// Runs the built binary in a sandbox and checks its exit status, its messages and the files it
// leaves, most closely when a step fails. Each test gets a new fixture with QUIREL.CFG already
// written, adds its own files or obstacles, then runs and compares bytes. The constants here are
// the newspaper of a run without articles and a small old pair built on it. When a test ends with
// both newspapers present as files, TearDown also checks that they are in step, whether the run
// succeeded or not.
const std::string title_block = "-\xAF QUIREL Version 1.04\r\n\r\n\r\n";
const std::string old_plain = title_block + "      old plain line\r\n";
// Without its escape sequences this is the plain line again, so the hand-written pair counts as in
// step.
const std::string old_colour = title_block + "\x1B[42m\x1B[35m      old plain line\r\n";

class E2ERun : public ::testing::Test {
 protected:
  // Writes the settings as they stand now; a test that changes config afterwards must write
  // QUIREL.CFG again before its run.
  void SetUp() override { box.write("QUIREL.CFG", config.text()); }
  void TearDown() override {
    // Some tests end with one newspaper missing or with a directory in its place, and those have
    // no pair to compare.
    if (box.is_file("NEWS.BBS") && box.is_file("NEWS.CLR")) expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
  }
  void write_old_pair() {
    box.write("NEWS.BBS", old_plain);
    box.write("NEWS.CLR", old_colour);
  }
  void expect_old_pair_untouched() {
    EXPECT_EQ(box.read("NEWS.BBS"), old_plain);
    EXPECT_EQ(box.read("NEWS.CLR"), old_colour);
  }
  // The working copies lie in the folder the run starts in, whatever paths QUIREL.CFG names, so
  // these names also hold when the newspapers go to a subdirectory.
  void expect_no_working_copy() {
    EXPECT_FALSE(box.exists("TEMP.BBS"));
    EXPECT_FALSE(box.exists("TEMP.CLR"));
  }

  Sandbox box;
  ConfigLines config;
};

TEST_F(E2ERun, NoArgumentOnFirstRunWritesTheTitleBlockAtTheConfiguredPaths) {
  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("NEWS.BBS"), title_block);
  EXPECT_EQ(box.read("NEWS.CLR"), title_block);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
  // Compared whole, so a line added, lost or moved fails here. The first seven lines, the blank
  // one included, are the banner; the rest follow the run's steps in order.
  EXPECT_EQ(r.out,
            "QUIREL - Version 1.04\n"
            "A Vendrake Newspaper Generator\n"
            "Release Date June 1, 1991\n"
            "Puts each new article on top of the board's newspaper,\n"
            "carries the older ones over and drops the expired ones.\n"
            "Free to use on any board.\n"
            "\n"
            "Processing Configuration Information\n"
            "Preparing Files for Use\n"
            "Deleting and Renaming Files\n"
            "Newspaper: 0 articles; none dropped\n"
            "All Done\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(E2ERun, TwoArgumentsStopBeforeTheConfigurationIsRead) {
  Sandbox empty;  // no QUIREL.CFG: reading it would give its own error
  Result r = run_quirel(empty.dir(), {"a.txt", "b.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Too Many Command Line Parameters: give one article, or none to refresh; see quirel --help\n");
  EXPECT_EQ(r.out.find("Processing Configuration"), std::string::npos);
  EXPECT_TRUE(empty.names().empty());
}

TEST_F(E2ERun, MissingConfigurationStopsTheRun) {
  Sandbox empty;
  Result r = run_quirel(empty.dir(), {});
  EXPECT_EQ(r.status, 1);
  // The step is announced on standard output before the file is read, so this line is there
  // although the run fails.
  EXPECT_NE(r.out.find("Processing Configuration Information\n"), std::string::npos);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Read QUIREL.CFG File", "QUIREL.CFG", "No such file or directory"));
  EXPECT_TRUE(empty.names().empty());
}

TEST_F(E2ERun, UnreadableArticleStopsTheRunAfterTheConfiguration) {
  write_old_pair();
  // An empty argument is still an argument: it must fail as an unreadable article and not pass for
  // a refresh. The error shows it as "" so that the name can be seen.
  for (std::string article : {std::string("missing.txt"), std::string()}) {
    Result r = run_quirel(box.dir(), {article});
    EXPECT_EQ(r.status, 1) << "article: '" << article << "'";
    EXPECT_NE(r.out.find("Processing Configuration Information\nPreparing Files for Use\n"), std::string::npos);
    EXPECT_TRUE(is_error_line(r.err, "Unable to Read New Article", article.empty() ? "\"\"" : article,
                              "No such file or directory"));
    expect_no_working_copy();
    expect_old_pair_untouched();
    EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
  }
}

TEST_F(E2ERun, ConfiguredPathsInASubdirectoryReceiveTheNewspapers) {
  box.make_dir("sub");
  config.plain_path = "sub/NEWS.BBS";
  config.colour_path = "sub/NEWS.CLR";
  box.write("QUIREL.CFG", config.text());
  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("sub/NEWS.BBS"), title_block);
  EXPECT_EQ(box.read("sub/NEWS.CLR"), title_block);
  expect_no_working_copy();
  // Only the top folder is listed, so a newspaper written there instead of in sub would show up.
  EXPECT_EQ(box.names(), (std::vector<std::string>{"QUIREL.CFG", "sub"}));
}

TEST_F(E2ERun, WorkingCopyThatCannotBeCreatedLeavesTheNewspapersAlone) {
  write_old_pair();
  // A directory under the working copy's name stops its creation even for root, whom file
  // permissions would not stop.
  box.make_dir("TEMP.BBS");
  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Create Working Files", "TEMP.BBS", "Is a directory"));
  expect_old_pair_untouched();
  // Only TEMP.CLR is checked, since the directory made above still holds the name TEMP.BBS.
  EXPECT_FALSE(box.exists("TEMP.CLR"));
}

TEST_F(E2ERun, WriteErrorLeavesTheNewspapersAloneAndRemovesTheWorkingCopies) {
  write_old_pair();
  box.write("article.txt", "Headline\r\n" + std::string(200000, 'x') + "\r\n");
  // The last argument limits how large a file the run may write. The body of 200000 bytes goes far
  // past 4096, so the write fails when the working copy has already been begun.
  Result r = run_quirel(box.dir(), {"article.txt"}, 4096);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Write Newspaper Files", "TEMP.BBS", "File too large"));
  expect_old_pair_untouched();
  expect_no_working_copy();
}

// A working copy left as a second name of a newspaper, or as a link to a
// device, is removed and made anew: writing through it would empty the
// newspaper before it is read, or write the run into the device.
TEST_F(E2ERun, LinkedWorkingCopiesAreReplacedNotWrittenThrough) {
  // With symbolic false the working name is a hard link, a second name of the same file. The
  // device is tried only through a symbolic link, as a hard link cannot cross file systems.
  struct Case {
    const char* working;
    const char* target;
    bool symbolic;
  } cases[] = {
      {"TEMP.BBS", "NEWS.BBS", false},
      {"TEMP.CLR", "NEWS.BBS", false},
      {"TEMP.BBS", "NEWS.CLR", true},
      {"TEMP.CLR", "NEWS.BBS", true},
      {"TEMP.BBS", "/dev/full", true},
  };
  for (const Case& c : cases) {
    std::string label = std::string(c.working) + (c.symbolic ? " -> " : " == ") + c.target;
    // Under wine, removing a symbolic link removes the file it leads to.
    if (c.symbolic && windows_binary()) continue;
    // Each round starts from the known pair; the round before has left no working copy, so the
    // link's name is free.
    write_old_pair();
    // A symbolic link's relative target is looked up from the link's own folder, so the full path
    // is used; the device's path is already absolute.
    std::string target = c.target[0] == '/' ? c.target : box.path(c.target);
    int made = c.symbolic ? symlink(target.c_str(), box.path(c.working).c_str())
                          : link(target.c_str(), box.path(c.working).c_str());
    ASSERT_EQ(made, 0) << label;
    Result r = run_quirel(box.dir(), {});
    EXPECT_EQ(r.status, 0) << label << ": " << r.err;
    // The refresh carries the old article over into both newspapers.
    EXPECT_EQ(box.read("NEWS.BBS"), old_plain) << label;
    EXPECT_EQ(box.read("NEWS.CLR"), old_colour) << label;
    expect_no_working_copy();
  }
  // Removing the working copy must take away the link and not what it leads to, so the device has
  // to be a character device still.
  struct stat st;
  ASSERT_EQ(stat("/dev/full", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(E2ERun, RenameThatCannotReachTheConfiguredPathKeepsTheWorkingCopies) {
  config.plain_path = "missing/NEWS.BBS";
  config.colour_path = "missing/NEWS.CLR";
  box.write("QUIREL.CFG", config.text());
  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Replace Newspaper Files", "missing/NEWS.BBS", "No such file or directory"));
  EXPECT_EQ(r.out.find("All Done"), std::string::npos);
  // Here the working copies are complete and only the last step failed, so they are kept as the
  // one place where the new newspapers exist. After a write error they are removed instead.
  EXPECT_EQ(box.read("TEMP.BBS"), title_block);
  EXPECT_EQ(box.read("TEMP.CLR"), title_block);
  EXPECT_FALSE(box.exists("missing"));
}

TEST_F(E2ERun, OldNewspaperThatIsADirectoryIsNotTakenForAbsent) {
  box.write("NEWS.BBS", old_plain);
  // On Linux a directory can be opened for reading and fails only when read, so the error must
  // come through from there and not be treated as a missing file.
  box.make_dir("NEWS.CLR");
  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Read Old Newspaper", "NEWS.CLR", "Is a directory"));
  EXPECT_EQ(box.read("NEWS.BBS"), old_plain);
  expect_no_working_copy();
}

TEST_F(E2ERun, HalfAnOldPairIsNotReplacedByAFreshNewspaper) {
  box.write("NEWS.BBS", old_plain);
  // With both newspapers missing a run starts afresh, but with one missing it must stop, or the
  // articles in the other would be lost.
  Result r = run_quirel(box.dir(), {});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Old Newspaper Pair Incomplete", "NEWS.CLR", "No such file or directory, but NEWS.BBS exists"));
  EXPECT_EQ(box.read("NEWS.BBS"), old_plain);
  EXPECT_FALSE(box.exists("NEWS.CLR"));
  expect_no_working_copy();
}

TEST_F(E2ERun, NewspaperPathThatCollidesWithTheRunsOwnFilesIsRefused) {
  const std::string own = "a name that QUIREL keeps for its own files; name the newspaper otherwise";
  struct Case {
    std::string plain, colour;
    // The error repeats the path as QUIREL.CFG spells it, "./temp.clr" included, although the
    // comparison ignores the leading "./" and the case of letters.
    std::string named, reason;  // in the error line
  } cases[] = {{"TEMP.BBS", "NEWS.CLR", "TEMP.BBS", own},
               {"NEWS.BBS", "./temp.clr", "./temp.clr", own},
               {"NEWS.BBS", "QUIREL.CFG", "QUIREL.CFG", own},
               {"NEWS.BBS", "NEWS.BBS", "NEWS.BBS", "named for both newspapers; give each its own path"},
               // The plain newspaper's stage would be the colour newspaper.
               {"NEWS.BBS", "NEWS.BBS.quirel-new", "NEWS.BBS.quirel-new", own},
               {"news.clr.QUIREL-NEW", "NEWS.CLR", "news.clr.QUIREL-NEW", own}};
  for (const Case& c : cases) {
    box.write("NEWS.BBS", old_plain);
    box.write("NEWS.CLR", old_colour);
    // Files already stand under the reserved names, so a run that went ahead and wrote to one
    // would change its bytes.
    box.write("TEMP.BBS", old_plain);
    box.write("temp.clr", old_colour);
    box.write("NEWS.BBS.quirel-new", old_colour);
    config.plain_path = c.plain;
    config.colour_path = c.colour;
    box.write("QUIREL.CFG", config.text());
    Result r = run_quirel(box.dir(), {});
    EXPECT_EQ(r.status, 1) << c.plain << " " << c.colour;
    EXPECT_EQ(r.err, "Unable to Create Working Files: " + c.named + ": " + c.reason + "\n") << c.plain << " " << c.colour;
    EXPECT_EQ(box.read("TEMP.BBS"), old_plain);
    EXPECT_EQ(box.read("temp.clr"), old_colour);
    // One case names QUIREL.CFG itself as the colour newspaper, so the configuration must come
    // through unchanged too.
    EXPECT_EQ(box.read("QUIREL.CFG"), config.text());
    EXPECT_EQ(box.read("NEWS.BBS.quirel-new"), old_colour) << c.plain << " " << c.colour;
  }
  expect_old_pair_untouched();
}

// An article from a pipe can be read only once; it is posted whole, UTF-8
// conversion included, and the copy the run keeps of it goes afterwards.
TEST_F(E2ERun, AnArticleFromAPipeIsPostedWhole) {
  if (under_runner()) GTEST_SKIP() << "/dev/stdin is a Unix name";
  const char* binary = std::getenv("QUIREL_BINARY");
  // The shell starts the binary here, so its path is needed. The environment variable goes first;
  // unset or empty, it gives way to the path compiled in.
  std::string program = binary && *binary ? binary : QUIREL_BINARY;
  struct Case {
    const char* name;
    // The doubled backslashes leave the escapes for the shell's printf to turn into bytes:
    // \303\251 is e acute in UTF-8, which the plain newspaper must hold as the single byte \x82.
    std::string printf_format;  // printf's escapes: \\r, \\n, \\303 ...
    std::string headline, body;  // as the plain newspaper holds them
  } cases[] = {
      {"plain text", "Piped headline\\r\\nfirst line\\r\\nsecond line\\r\\n", "Piped headline",
       "first line\r\nsecond line\r\n"},
      {"UTF-8", "Caf\\303\\251 news\\r\\nna\\303\\257ve\\r\\n", "Caf\x82 news", "na\x8Bve\r\n"},
  };
  for (const Case& c : cases) {
    // Both go, so that each case is a first run; removing just one would leave half a pair, which
    // a run refuses.
    std::remove(box.path("NEWS.BBS").c_str());
    std::remove(box.path("NEWS.CLR").c_str());
    // The argument after the script becomes $0, so the program's path reaches the shell without
    // being quoted into the script.
    Result r = run_command(box.dir(), {"sh", "-c", "printf '" + c.printf_format + "' | \"$0\" /dev/stdin", program});
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
    std::string plain = box.read("NEWS.BBS");
    EXPECT_NE(plain.find("\xB9 " + c.headline + " \xCC"), std::string::npos) << c.name << ": " << plain;
    // The body must follow the end of the headline's box directly, so a first line lost from the
    // pipe would be noticed.
    EXPECT_NE(plain.find("\xBC\r\n" + c.body), std::string::npos) << c.name << ": " << plain;
    EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"})) << c.name;
  }
  // A pipe that gives nothing (its writer failed) is no article: no empty
  // box is posted.
  const std::string plain = box.read("NEWS.BBS"), colour = box.read("NEWS.CLR");
  Result r = run_command(box.dir(), {"sh", "-c", "true | \"$0\" /dev/stdin", program});
  // A pipeline ends with the status of its last command, so this 1 comes from quirel and not from
  // true.
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(is_error_line(r.err, "Unable to Read New Article", "/dev/stdin",
                            "nothing came through the pipe; its writer wrote no article"))
      << r.err;
  EXPECT_EQ(box.read("NEWS.BBS"), plain);
  EXPECT_EQ(box.read("NEWS.CLR"), colour);
  EXPECT_EQ(box.names(), (std::vector<std::string>{"NEWS.BBS", "NEWS.CLR", "QUIREL.CFG"}));
}

TEST_F(E2ERun, HelpAndVersionTouchNoFile) {
  Sandbox empty;
  for (std::string option : {"--help", "-h", "--version"}) {
    Result r = run_quirel(empty.dir(), {option});
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_FALSE(r.out.empty()) << option;
    // Help is captured here and not shown on a terminal, so it must hold no escape sequences.
    EXPECT_EQ(r.out.find('\x1B'), std::string::npos) << option;
    EXPECT_TRUE(empty.names().empty()) << option;
  }
  EXPECT_NE(run_quirel(empty.dir(), {"--help"}).out.find("Usage: quirel [ARTICLE]"), std::string::npos);
}

// Every status a run or --check can end with stands in the help's list, at
// the start of a line of its own.
TEST_F(E2ERun, HelpListsEveryExitStatus) {
  Sandbox empty;
  const std::string help = run_quirel(empty.dir(), {"--help"}).out;
  // The search below starts at this heading, so a number elsewhere in the help cannot stand in for
  // a listed status.
  const std::size_t list = help.find("\nExit status:\n");
  ASSERT_NE(list, std::string::npos) << help;
  // The line start, two blanks and the blank after the number make the match exact: "1" is not
  // found in the lines for 130 or 143.
  for (std::string status : {"0", "1", "2", "3", "130", "143"})
    EXPECT_NE(help.find("\n  " + status + " ", list), std::string::npos) << "--help does not list status " << status;
}

}  // namespace
}  // namespace quirel::e2e
