/*
 * Runs test code or a whole program under a time limit, with reduced rights on request, and
 * records a folder's state for comparison. RunInChild forks, and its pipe carries the body's text
 * back; a timeout or a bad wait status replaces that text. RunProgram leaves the limit and the
 * rights to external commands instead.
 */
#include "tests/bad_input/bad_input.h"

#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <exception>

#include "tests/temp_dir.h"

namespace zelbrin::test_support {
namespace {

constexpr uid_t kNobody = 65534;

bool Restrict() {
  if (::geteuid() != 0) return true;
  // Groups go first and the user last: once the user is no longer root, the process may not change
  // its groups. Setting the saved ids too leaves no way back to root.
  return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
         ::setresuid(kNobody, kNobody, kNobody) == 0;
}

void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

}  // namespace

std::string RunInChild(const std::function<std::string()>& body, Rights rights) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "cannot make a pipe";
  const pid_t child = ::fork();
  if (child < 0) return "cannot fork";
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string text;
    if (rights == Rights::kRestricted && !Restrict()) {
      text = kCannotRestrict;
    } else {
      try {
        text = body();
      } catch (const std::exception& error) {
        text = std::string("throws: ") + error.what();
      }
    }
    // Leaving by _exit keeps the exit handlers and stdio buffers copied by fork from running or
    // flushing a second time.
    WriteAll(pipeEnds[1], text);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);

  std::string text;
  bool hung = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  // The pipe is drained before waitpid, since a child with more text than the pipe holds blocks
  // until someone reads.
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{pipeEnds[0], POLLIN, 0};
    // The sign test comes first because a negative timeout makes poll wait forever.
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) == 0) {
      hung = true;
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    // End of file arrives here only because the parent closed its own write end.
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Tested first, or the SIGKILL sent above would read as "killed by signal 9".
  if (hung) return "hung: killed after " + std::to_string(kChildSeconds) + " s";
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (WEXITSTATUS(status) != 0) return "exited with " + std::to_string(WEXITSTATUS(status));
  return text;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         Rights rights) {
  std::vector<std::string> command = {"--signal=KILL", std::to_string(kChildSeconds)};
  if (rights == Rights::kRestricted && ::geteuid() == 0) {
    command.insert(command.end(),
                   {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  }
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess("/usr/bin/timeout", command);
}

void OpenToEveryone(const std::string& folder) { ::chmod(folder.c_str(), 0755); }

std::map<std::string, std::string> SnapshotOf(const std::filesystem::path& folder) {
  constexpr off_t kBytesKept = 1 << 20;
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0) continue;
    // st_mode holds type and permissions together: a regular 0644 file gives "mode 33188".
    std::string state = "mode " + std::to_string(info.st_mode);
    if (S_ISREG(info.st_mode)) {
      state += info.st_size <= kBytesKept
                   ? ", bytes " + ReadFileBytes(entry.path().string())
                   : ", size " + std::to_string(info.st_size) + ", modified " +
                         std::to_string(info.st_mtim.tv_sec) + "." +
                         std::to_string(info.st_mtim.tv_nsec);
    }
    snapshot[std::filesystem::relative(entry.path(), folder).string()] = state;
  }
  return snapshot;
}

std::string WithPath(std::string text, const std::string& path) {
  constexpr std::string_view kPath = "{path}";
  // The search resumes behind the inserted text, so a `path` that itself contains "{path}" cannot
  // loop: with "/t" put in at 2, it goes on from 4.
  for (size_t at = text.find(kPath); at != std::string::npos;
       at = text.find(kPath, at + path.size())) {
    text.replace(at, kPath.size(), path);
  }
  return text;
}

}  // namespace zelbrin::test_support
