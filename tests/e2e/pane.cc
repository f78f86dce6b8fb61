/*
 * Runs a command in a detached tmux session and learns that it ended from the file rc, which the
 * session's shell writes into the sandbox. Screen, cursor and mode are then queried through
 * separate tmux calls, so the session must outlive the command until they are done.
 */
#include "e2e/pane.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace quirel::e2e {
namespace {

std::string shell_output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

}  // namespace

bool tmux_available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// Only text closed by a newline becomes a row: "a  \nb" gives just "a".
std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::string row = text.substr(start, end - start);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

Pane run_in_pane(const Sandbox& box, const std::string& shell_line) {
  // A server of its own for every pane: a new one never meets a dying one.
  static int panes = 0;
  std::string server = "quirel-" + std::to_string(getpid()) + "-" + std::to_string(++panes);
  std::string tmux = "tmux -L " + shell_quoted(server) + " -f /dev/null -u";
  // The sleep keeps the pane open after the line ends, so its screen can still be captured.
  std::string inner = "cd " + shell_quoted(box.dir()) + " && " + shell_line + "; echo $? > rc; sleep 60";
  std::system((tmux + " new-session -d -x 80 -y 25 " + shell_quoted(inner)).c_str());
  Pane pane;
  // Waits at most about 30 seconds (600 times 50 ms); after that the pane keeps its defaults,
  // status -1 included.
  for (int i = 0; i < 600 && !box.exists("rc"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (box.exists("rc")) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pane.status = std::atoi(box.read("rc").c_str());
    pane.rows = rows_of(shell_output(tmux + " capture-pane -p"));
    pane.styled_rows = rows_of(shell_output(tmux + " capture-pane -p -e"));
    // tmux counts the cursor from 0, so 1 is added to each coordinate.
    pane.cursor = shell_output(tmux + " display -p '#{e|+:#{cursor_y},1},#{e|+:#{cursor_x},1} #{cursor_flag}'");
    if (!pane.cursor.empty() && pane.cursor.back() == '\n') pane.cursor.pop_back();
    pane.alternate_screen = shell_output(tmux + " display -p '#{alternate_on}'").starts_with("1");
  }
  std::system((tmux + " kill-server").c_str());
  // A leftover rc would make the next run in this sandbox look finished at once.
  std::remove(box.path("rc").c_str());
  return pane;
}

}  // namespace quirel::e2e
