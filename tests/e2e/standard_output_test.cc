// What quirel writes to standard output alone (--preview, --preview --html,
// --check, --help) is all there or the status says it is not: into a full
// disk (/dev/full) or a pipe whose reader has gone, each ends with status 1
// and a message naming standard output and the system's reason. A preview
// of a pair that a run would refuse writes no page and gives the run's own
// message.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace quirel::e2e {
namespace {

// The bundled example, posted once.
class E2EStandardOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    box.write("QUIREL.CFG", read_source_file("examples/QUIREL.CFG"));
    box.write("article.txt", read_source_file("examples/article.txt"));
    Result posted = run_quirel(box.dir(), {"article.txt"});
    ASSERT_EQ(posted.status, 0) << posted.err;
  }

  // quirel with `arguments`, standard output on `out_fd` (or the file
  // `out_path`), standard error captured.
  Result run_into(const std::vector<std::string>& arguments, int out_fd, const std::string& out_path = "") {
    Launch launch;
    launch.out_fd = out_fd;
    launch.out_path = out_path;
    launch.err_path = box.path("err");
    launch.time_limit = 60;
    Result r;
    r.status = wait_for(start_quirel(box.dir(), arguments, launch));
    r.err = box.read("err");
    std::remove(box.path("err").c_str());
    return r;
  }

  Sandbox box;
};

TEST_F(E2EStandardOutput, AFullDiskOrAClosedPipeEndsWithStatusOneAndSaysSo) {
  const std::vector<std::vector<std::string>> commands = {
      {"--preview"}, {"--preview", "--plain"}, {"--preview", "--html"}, {"--check"}, {"--help"}};
  // A newspaper larger than a pipe's buffer, so that a preview meets the
  // closed pipe in the middle of the page, not only at its end.
  std::string text = "Long article\r\n";
  for (int line = 0; line < 3000; ++line) text += "Line " + std::to_string(line) + " of a long article.\r\n";
  box.write("long.txt", text);
  ASSERT_EQ(run_quirel(box.dir(), {"long.txt"}).status, 0);
  const std::vector<std::string> names = box.names();
  for (const std::vector<std::string>& command : commands) {
    const std::string label = shell_line(command);
    Result full = run_into(command, -1, "/dev/full");
    EXPECT_EQ(full.status, 1) << label << " > /dev/full";
    EXPECT_NE(full.err.find("to standard output failed"), std::string::npos) << label << ": " << full.err;
    if (!windows_binary()) {
      EXPECT_NE(full.err.find("(No space left on device)"), std::string::npos) << full.err;
    }

    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    close(pipe_ends[0]);
    Result closed = run_into(command, pipe_ends[1]);
    close(pipe_ends[1]);
    EXPECT_EQ(closed.status, 1) << label << " into a closed pipe";
    EXPECT_NE(closed.err.find("to standard output failed"), std::string::npos) << label << ": " << closed.err;
    if (!windows_binary()) {
      EXPECT_NE(closed.err.find("(Broken pipe)"), std::string::npos) << closed.err;
    }
  }
  EXPECT_EQ(box.names(), names);
}

TEST_F(E2EStandardOutput, APreviewOfAPairTheRunRefusesWritesNoPageAndGivesTheRunsMessage) {
  const std::string colour = box.read("NEWS.CLR");
  struct Case {
    const char* what;
    void (*make)(const Sandbox&);
    // The run's message: "message: file: reason", the reason the system's
    // own (exactly this on a native build).
    const char* message;
    const char* file;
    const char* reason;
  } cases[] = {
      {"a FIFO as NEWS.CLR",
       [](const Sandbox& b) {
         std::remove(b.path("NEWS.CLR").c_str());
         mkfifo(b.path("NEWS.CLR").c_str(), 0644);
       },
       "Unable to Read Old Newspaper", "NEWS.CLR", "a FIFO or pipe, not a file"},
      {"NEWS.CLR a link to a device",
       [](const Sandbox& b) {
         std::remove(b.path("NEWS.CLR").c_str());
         if (symlink("/dev/zero", b.path("NEWS.CLR").c_str()) != 0) std::abort();
       },
       "Unable to Read Old Newspaper", "NEWS.CLR", "Is a device, not a file"},
      {"NEWS.BBS missing", [](const Sandbox& b) { std::remove(b.path("NEWS.BBS").c_str()); },
       "Old Newspaper Pair Incomplete", "NEWS.BBS", "No such file or directory, but NEWS.CLR exists"},
  };
  const std::string plain = box.read("NEWS.BBS");
  for (const Case& c : cases) {
    c.make(box);
    const std::vector<std::string> names = box.names();
    Result run = run_quirel(box.dir(), {});
    EXPECT_EQ(run.status, 1) << c.what;
    // Named as QUIREL.CFG names it, also when it is a link.
    EXPECT_TRUE(is_error_line(run.err, c.message, c.file, c.reason)) << c.what;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"--preview"}, {"--preview", "--html"}, {"--preview", "--html", "--plain"}}) {
      Result preview = run_quirel(box.dir(), command);
      EXPECT_EQ(preview.status, 1) << c.what << ": " << shell_line(command);
      EXPECT_EQ(preview.out, "") << c.what << ": " << shell_line(command) << " wrote a page";
      EXPECT_EQ(preview.err, run.err) << c.what << ": " << shell_line(command);
    }
    EXPECT_EQ(box.names(), names) << c.what;
    std::remove(box.path("NEWS.CLR").c_str());
    box.write("NEWS.BBS", plain);
    box.write("NEWS.CLR", colour);
  }
}

}  // namespace
}  // namespace quirel::e2e
