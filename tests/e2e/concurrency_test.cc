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

namespace quirel::e2e {
namespace {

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
  for (int i = 0; i < count; ++i) {
    Launch launch;
    launch.gate[0] = gate[0];
    launch.gate[1] = gate[1];
    launch.out_path = launch.err_path = outs[i];
    pids.push_back(start_quirel(box.dir(), {"article" + std::to_string(i) + ".txt"}, launch));
  }
  close(gate[0]);
  close(gate[1]);  // every child's read returns now

  int waited = 0;
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(wait_for(pids[i]), 0) << "run " << i << ": " << box.read("out" + std::to_string(i));
    std::string out = box.read("out" + std::to_string(i));
    EXPECT_NE(out.find("All Done"), std::string::npos) << "run " << i << ": " << out;
    if (out.find("Waiting for Another QUIREL Run to Finish") != std::string::npos) ++waited;
  }

  std::vector<Box> found = boxes_in(box.read("NEWS.BBS"));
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
