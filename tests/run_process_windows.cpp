#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <thread>

#include "tests/run_process.h"

namespace zelbrin::test_support {
namespace {

// `argument` quoted as the C runtime splits a command line: in quotes when
// it holds a space, a tab or a quote, or is empty; backslashes doubled
// before a quote, and each quote escaped.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

// Everything the pipe `fd` gives until its other end is closed.
void ReadAll(int fd, std::string& sink) {
  char buffer[65536];
  for (int got; (got = ::_read(fd, buffer, sizeof buffer)) > 0;) {
    sink.append(buffer, static_cast<size_t>(got));
  }
  ::_close(fd);
}

}  // namespace

// The C runtime's own spawn and pipes: the child inherits the write ends as
// its stdout and stderr, and two threads read them so that neither fills.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int outPipe[2], errPipe[2];
  if (::_pipe(outPipe, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) return {};
  if (::_pipe(errPipe, 1 << 16, _O_BINARY | _O_NOINHERIT) != 0) return {};
  const int savedOut = ::_dup(1);
  const int savedErr = ::_dup(2);
  ::_dup2(outPipe[1], 1);  // dup2 makes inheritable copies
  ::_dup2(errPipe[1], 2);
  ::_close(outPipe[1]);
  ::_close(errPipe[1]);
  std::vector<std::string> quoted;
  quoted.push_back(Quoted(program));
  for (const std::string& argument : arguments) quoted.push_back(Quoted(argument));
  std::vector<const char*> argv;
  for (const std::string& argument : quoted) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  const intptr_t child = ::_spawnv(_P_NOWAIT, program.c_str(), argv.data());
  ::_dup2(savedOut, 1);
  ::_dup2(savedErr, 2);
  ::_close(savedOut);
  ::_close(savedErr);
  ProcessResult result;
  std::thread errors(ReadAll, errPipe[0], std::ref(result.err));
  ReadAll(outPipe[0], result.out);
  errors.join();
  if (child == -1) return result;
  int status = 0;
  ::_cwait(&status, child, 0);
  result.exitCode = status;
  return result;
}

}  // namespace zelbrin::test_support
