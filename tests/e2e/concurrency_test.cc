// Eight runs started at once in one working directory, each with its own
// article: one lock keeps them apart, so every run succeeds and the
// newspaper holds all eight articles once, newest first, the pair in step.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>

#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "newspaper/article_date.h"

namespace quirel::e2e {
namespace {

// The headline and the date and time stamps of each box in a plain
// newspaper, top first.
struct Box {
  std::string headline, stamps;
};

std::vector<Box> boxes(const std::string& plain) {
  std::vector<std::string> lines = split_lines(plain);
  std::vector<Box> found;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (!is_box_top(lines[i])) continue;
    const std::string& middle = lines[i + 1];
    std::size_t from = middle.find("\xB9 ") + 2, to = middle.find(" \xCC");
    found.push_back({middle.substr(from, to - from), lines[i].substr(lines[i].find("Date: "))});
  }
  return found;
}

// Minutes since an arbitrary origin, from "Date: M-D-YY  Time: H:MM AM".
long minutes_of(const std::string& stamps) {
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  char half[3] = {};
  std::sscanf(stamps.c_str(), "Date: %d-%d-%d  Time: %d:%d %2s", &month, &day, &year, &hour, &minute, half);
  hour = hour % 12 + (half[0] == 'P' ? 12 : 0);
  return ((((year * 12L) + month) * 31 + day) * 24 + hour) * 60 + minute;
}

TEST(E2EConcurrency, EightRunsAtOnceEachPutTheirArticleOnTopOnce) {
  Sandbox box;
  ConfigLines config;
  box.write("QUIREL.CFG", config.text());
  box.write("old.txt", "Standing article\r\nIt was there before the eight runs.\r\n");
  ASSERT_EQ(run_quirel(box.dir(), {"old.txt"}).status, 0);

  const int count = 8;
  std::vector<pid_t> pids;
  std::vector<std::string> outs;
  for (int i = 0; i < count; ++i) {
    std::string name = "article" + std::to_string(i) + ".txt";
    box.write(name, "Article of run " + std::to_string(i) + "\r\nBody of run " + std::to_string(i) + ".\r\n");
    outs.push_back(box.path("out" + std::to_string(i)));
  }
  // Each child waits on the same pipe, so that all start together.
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<std::string> command;
  if (under_runner()) command.push_back(std::getenv("QUIREL_RUNNER"));
  const char* binary = std::getenv("QUIREL_BINARY");
  command.push_back(binary && *binary ? binary : QUIREL_BINARY);
  for (int i = 0; i < count; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      close(gate[1]);
      char byte;
      if (read(gate[0], &byte, 1) < 0) _exit(126);
      if (chdir(box.dir().c_str()) != 0) _exit(127);
      int out = open(outs[i].c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(out, 2);
      command.push_back("article" + std::to_string(i) + ".txt");
      std::vector<char*> argv;
      for (std::string& word : command) argv.push_back(word.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    pids.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);  // every child's read returns now

  int waited = 0;
  for (int i = 0; i < count; ++i) {
    int status = 0;
    waitpid(pids[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << i << ": " << box.read("out" + std::to_string(i));
    std::string out = box.read("out" + std::to_string(i));
    EXPECT_NE(out.find("All Done"), std::string::npos) << "run " << i << ": " << out;
    if (out.find("Waiting for Another QUIREL Run to Finish") != std::string::npos) ++waited;
  }

  std::vector<Box> found = boxes(box.read("NEWS.BBS"));
  ASSERT_EQ(found.size(), static_cast<std::size_t>(count + 1));
  EXPECT_EQ(found.back().headline, "Standing article");
  std::map<std::string, int> seen;
  for (int i = 0; i < count; ++i) ++seen[found[i].headline];
  for (int i = 0; i < count; ++i) EXPECT_EQ(seen["Article of run " + std::to_string(i)], 1) << "run " << i;
  for (std::size_t i = 0; i + 1 < found.size(); ++i)
    EXPECT_GE(minutes_of(found[i].stamps), minutes_of(found[i + 1].stamps)) << "box " << i << " is older than the next";
  expect_pair_in_step(box.read("NEWS.BBS"), box.read("NEWS.CLR"));
  for (const std::string& name : box.names())
    EXPECT_TRUE(name == "NEWS.BBS" || name == "NEWS.CLR" || name == "QUIREL.CFG" || name.starts_with("article") ||
                name.starts_with("out") || name == "old.txt")
        << "left behind: " << name;
  std::string order;
  for (int i = 0; i < count; ++i) order += found[i].headline.substr(15) + " ";
  std::printf("concurrency: %d runs at once, all exit 0; %d waited for another; order on top: %s\n", count, waited,
              order.c_str());
}

}  // namespace
}  // namespace quirel::e2e
