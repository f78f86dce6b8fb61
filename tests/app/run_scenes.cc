/*
 * Builds starting states by running the program itself in memory, then works out by more runs what
 * each state should become. The expected pairs thus come from clean runs, not from stored text, so
 * a test that compares with them shows agreement with a clean run. scenes() builds the list once
 * per process: make_scene lays out the files, a few scenes are then altered, and settle comes last
 * because it derives the expected pairs from the finished starting state. The remaining functions
 * judge a tested run by its files, its operation log or its error text.
 */
#include "app/run_scenes.h"

#include <gtest/gtest.h>

#include "app/run.h"
#include "pair/own_files.h"
#include "pair/replacement.h"

namespace quirel::testing {
namespace {

// Gives 13 lines: two paths, two flags, eight colours and a last number. The flags are the first
// two characters of `flags`, so "NY" becomes a line N and then a line Y.
std::string config_text(const std::string& plain, const std::string& colour, const std::string& flags) {
  std::string text = plain + "\r\n" + colour + "\r\n" + flags.substr(0, 1) + "\r\n" + flags.substr(1, 1) + "\r\n";
  for (const char* colour_line : {"4", "3", "1", "7", "0", "6", "2", "5"}) text += std::string(colour_line) + "\r\n";
  return text + "14\r\n";
}

// An article with a headline and `lines` body lines of about 70 characters.
std::string article(const std::string& headline, int lines) {
  std::string text = headline + "\r\n";
  for (int i = 0; i < lines; ++i)
    text += "Line " + std::to_string(i) + " of " + headline + ": the quick brown fox jumps over the lazy dog.\r\n";
  return text;
}

void forget_console(MemoryEnv* env) {
  env->out.clear();
  env->err.clear();
  env->log.clear();
}

Scene make_scene(std::string name, std::string plain, std::string colour, std::string flags, int old_articles,
                 std::vector<std::string> arguments) {
  Scene scene;
  scene.name = std::move(name);
  scene.plain_path = plain;
  scene.colour_path = colour;
  MemoryEnv& env = scene.before;
  // Makes only the first folder of a path, "news" for news/NEWS.BBS; a deeper path would need its
  // other folders added here.
  for (const std::string& path : {plain, colour})
    if (path.find('/') != std::string::npos) env.directories.insert(path.substr(0, path.find('/')));
  env.files["QUIREL.CFG"] = config_text(plain, colour, flags);
  // Old newspapers of several blocks, so that reads and writes come many
  // times over.
  for (int i = 0; i < old_articles; ++i) {
    // Each old article comes to about 50 KB (700 lines of some 73 bytes). The file is written anew
    // for each run, so article 0 is posted first and the highest number last.
    env.files["old.txt"] = article("Old article " + std::to_string(i), 700);
    EXPECT_EQ(run_on(&env, {"old.txt"}), 0) << env.err;
  }
  env.files.erase("old.txt");
  env.files["article.txt"] = article("Today's article", 40);
  // Copies of `before` carry its console text and log along, so what the setup runs left there
  // must go, or tests would take it for the tested run's own.
  forget_console(&env);
  scene.arguments = std::move(arguments);
  return scene;
}

// Works on copies, so `before` stays as the tests will start from it. It needs the scene's paths,
// arguments and files in their final form: a later change to `before` would leave the three
// results out of date.
void settle(Scene* scene) {
  MemoryEnv done = scene->before;
  EXPECT_EQ(run_on(&done, scene->arguments), 0) << scene->name << ": " << done.err;
  scene->success = pair_of(done, *scene);

  MemoryEnv completed = scene->before;
  Recovery recovery = Recovery::none;
  // Without a commit marker this leaves the old pair as the fallback. In the interrupted scene it
  // finishes the earlier replacement, so there the fallback is the pair that run was putting in
  // place.
  Status error = complete_interrupted_replacement(&completed, &recovery);
  EXPECT_NE(recovery, Recovery::failed) << error.reason;
  scene->fallback = pair_of(completed, *scene);

  MemoryEnv refreshed_old = scene->before;
  EXPECT_EQ(run_on(&refreshed_old, {}), 0) << scene->name;
  // Reuses `done`, which is why `success` had to be taken from it before this second run. The
  // order in `refreshed` is the old pair first, then the new one.
  EXPECT_EQ(run_on(&done, {}), 0) << scene->name;
  scene->refreshed = {pair_of(refreshed_old, *scene), pair_of(done, *scene)};
}

// The state a kill between the two renames leaves.
Scene interrupted_scene(const Scene& base) {
  Scene scene = base;
  scene.name = "replacement interrupted between its renames";
  int at = operation_number(scene, "rename " + scene.colour_path + stage_suffix + " " + scene.colour_path);
  EXPECT_GT(at, 0) << "no rename of the colour stage in the log";
  // The crash works directly on the scene's own `before`, so whatever the cut-off run leaves
  // becomes the new starting state. Its exit status means nothing here and is not checked; the
  // marker being there is.
  FaultEnv crash(&scene.before);
  crash.crash_at(at);
  run_on(&crash, scene.arguments);
  crash.bury();
  forget_console(&scene.before);
  EXPECT_TRUE(scene.before.files.count(commit_marker_name));
  return scene;
}

}  // namespace

// An absent newspaper stays nullopt, so it never compares equal to one that is there but empty.
Pair pair_of(const MemoryEnv& env, const Scene& scene) {
  Pair pair;
  if (auto it = env.files.find(scene.plain_path); it != env.files.end()) pair.plain = it->second;
  if (auto it = env.files.find(scene.colour_path); it != env.files.end()) pair.colour = it->second;
  return pair;
}

const std::vector<Scene>& scenes() {
  static const std::vector<Scene> all = [] {
    std::vector<Scene> list;
    list.push_back(make_scene("article on a large old newspaper", "NEWS.BBS", "NEWS.CLR", "YY", 3, {"article.txt"}));
    list.push_back(make_scene("newspapers in a subdirectory", "news/NEWS.BBS", "news/NEWS.CLR", "NN", 1, {"article.txt"}));
    list.push_back(make_scene("newspapers in two directories", "NEWS.BBS", "colour/NEWS.CLR", "NY", 1, {"article.txt"}));
    list.push_back(
        make_scene("newspapers in two directories apart from the marker", "plain/NEWS.BBS", "colour/NEWS.CLR", "NN", 1,
                   {"article.txt"}));
    list.push_back(make_scene("first run", "NEWS.BBS", "NEWS.CLR", "NY", 0, {"article.txt"}));
    list.push_back(make_scene("run without article", "NEWS.BBS", "NEWS.CLR", "NN", 2, {}));
    list.push_back(interrupted_scene(list[0]));
    list.push_back(make_scene("article from a pipe", "NEWS.BBS", "NEWS.CLR", "NY", 1, {"article.txt"}));
    list.back().before.pipes.insert("article.txt");
    // With three old articles, number 2 has a neighbour on either side. Once a recovery has
    // completed the withdrawal two are left, so expect_recovers can run the same arguments again
    // and still find a number 2.
    list.push_back(make_scene("article withdrawn", "NEWS.BBS", "NEWS.CLR", "NY", 3, {"--withdraw", "2"}));
    list.push_back(make_scene("recoloured", "NEWS.BBS", "NEWS.CLR", "NY", 3, {"--recolour"}));
    list.push_back(make_scene("article corrected", "NEWS.BBS", "NEWS.CLR", "NY", 3, {"--correct", "2", "article.txt"}));
    // A line of the colour newspaper edited by hand: the repair rebuilds it
    // from the plain one and keeps the edited line beside it.
    list.push_back(make_scene("pair repaired", "NEWS.BBS", "NEWS.CLR", "NY", 3, {"--repair"}));
    std::string& colour = list.back().before.files["NEWS.CLR"];
    // The new text is as long as the old, 15 characters, so only letters differ and the line keeps
    // its length.
    colour.replace(colour.find("quick brown fox"), 15, "QUICK BROWN FOX");
    // Must follow the pipe and the hand edit above, as both are part of the state that settle runs
    // from.
    for (Scene& scene : list) settle(&scene);
    return list;
  }();
  return all;
}

// The fixed names match only in the working directory, as the whole path is compared; stages are
// known by their ending and so are found in any folder. The lock file is not among them, and a
// test that cares checks it itself.
std::vector<std::string> strays(const MemoryEnv& env) {
  std::vector<std::string> found;
  for (const auto& [path, bytes] : env.files) {
    std::string_view name(path);
    if (name == "TEMP.BBS" || name == "TEMP.CLR" || name == commit_marker_name || name == commit_marker_temp_name ||
        name == article_spool_name || name.ends_with(stage_suffix))
      found.push_back(path);
  }
  return found;
}

int run_on(Env* env, const std::vector<std::string>& arguments) { return run(arguments, env); }

// The number holds for a later run only if that run starts from the same `before` with the same
// arguments, since it counts the operations in order.
int operation_number(const Scene& scene, const std::string& entry) {
  MemoryEnv probe = scene.before;
  FaultEnv clean(&probe);
  run_on(&clean, scene.arguments);
  return clean.op_number(entry);
}

// Walks the log in order, keeping the latest "say" text as the step, and adds one message for each
// failed operation. The order of the tests below matters: a ".kept" file is settled before the
// step is looked at, so its failure is a write failure even while the newspapers are being
// replaced.
std::vector<Message> expected_failures(const std::vector<std::string>& log) {
  std::vector<Message> expected;
  std::string step;
  // The replacement counts as committed once the marker has its name, even
  // when the sync of its directory then fails: nothing of it is undone.
  bool committed = false;
  for (const std::string& entry : log) {
    if (entry.starts_with("say ")) {
      step = entry.substr(4);
      continue;
    }
    // A failed rename is logged with a leading "!" and does not equal this text, so only one that
    // succeeded sets the flag.
    if (step == message_text(Message::deleting_renaming).text &&
        entry == "rename " + std::string(commit_marker_temp_name) + " " + commit_marker_name)
      committed = true;
    if (!entry.starts_with("!")) continue;
    // Splits "!write TEMP.BBS" into the operation "write" and the detail "TEMP.BBS"; for a rename
    // the detail holds both paths.
    std::string op = entry.substr(1, entry.find(' ') - 1);
    std::string detail = entry.substr(entry.find(' ') + 1);
    Message m;
    // In a log the configuration is read before its message is shown (its
    // warnings come first).
    if (detail.find(".kept") != std::string::npos) {
      m = Message::unable_write_newspaper;  // the text a repair keeps beside the replaced newspaper
    } else if (op == "exists" && step == message_text(Message::preparing_files).text) {
      m = Message::unable_read_old;  // cannot tell where a newspaper is, or what it is
    } else if (detail == config_file_name) {
      m = Message::unable_read_config;
    } else if (step == message_text(Message::deleting_renaming).text) {
      m = committed ? Message::replacement_committed : Message::unable_replace_newspaper;
    } else if (step == message_text(Message::processing_config).text) {
      if (detail.find("QUIREL.CFG") != std::string::npos)
        m = Message::unable_read_config;
      else if (op == "lock")
        m = Message::unable_create_working;
      else if (detail.find(commit_marker_name) != std::string::npos && op != "remove" && op != "sync_parent")
        m = Message::unable_read_marker;
      else
        m = Message::replacement_committed;  // completing an interrupted replacement
    } else if (detail.find("article.txt") != std::string::npos ||
               (detail.find(article_spool_name) != std::string::npos && op != "remove")) {
      m = Message::unable_read_article;
    } else if (detail.find("TEMP.") != std::string::npos || detail.find(article_spool_name) != std::string::npos) {
      // A failed "open TEMP.BBS" gives unable_create_working and a failed "write TEMP.BBS"
      // unable_write_newspaper. Of the spool's operations only a failed remove gets this far, as
      // the branch above takes the others.
      m = op == "open" || op == "remove" ? Message::unable_create_working : Message::unable_write_newspaper;
    } else {
      m = Message::unable_read_old;
    }
    expected.push_back(m);
  }
  return expected;
}

// The first newline must be the last byte, which turns away two lines as well as an unfinished
// one. "Unable to Read New Article: a.txt: gone" gives the detail "a.txt: gone"; the same message
// without a detail lacks the ": " and gives none.
std::optional<ErrorShown> error_shown(const std::string& err) {
  if (err.empty() || err.find('\n') != err.size() - 1) return std::nullopt;
  // The bound is the highest message tried here; one added after pair_not_whole would not be
  // recognised until this is moved.
  for (int i = 0; i <= static_cast<int>(Message::pair_not_whole); ++i) {
    MessageText m = message_text(static_cast<Message>(i));
    std::string start = std::string(m.text) + ": ";
    if (m.error && err.starts_with(start))
      return ErrorShown{static_cast<Message>(i), err.substr(start.size(), err.size() - start.size() - 1)};
  }
  return std::nullopt;
}

void expect_recovers(MemoryEnv* env, const Scene& scene, const std::string& label) {
  forget_console(env);
  int status = run_on(env, {});
  EXPECT_EQ(status, 0) << label << ": recovery run: " << env->err;
  // If the marker is still there the pair is not judged, and the check for strays below reports
  // the marker instead.
  if (env->files.count(commit_marker_name) == 0 && status == 0) {
    Pair now = pair_of(*env, scene);
    EXPECT_TRUE(now == scene.refreshed[0] || now == scene.refreshed[1])
        << label << ": the recovery run left a pair that is neither the old nor the new one";
  }
  EXPECT_EQ(strays(*env), std::vector<std::string>{}) << label;
  forget_console(env);
  // A pipe gives its article once: the next article comes down it anew.
  for (const std::string& pipe : scene.before.pipes) env->files[pipe] = scene.before.files.find(pipe)->second;
  EXPECT_EQ(run_on(env, scene.arguments), 0) << label << ": the run after the recovery: " << env->err;
}

}  // namespace quirel::testing
