// Runs a command in this process with standard output and error each going
// to a file of its own, and gives back its result and what it printed.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

struct CapturedRun {
  int exit;
  std::string out;
  std::string err;
};

namespace captured_run_detail {

inline std::string ReadBack(std::FILE *file)
{
  std::string text;
  std::rewind(file);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  std::fclose(file);
  return text;
}

}  // namespace captured_run_detail

// command(argc, argv) with argv[0] = program and the arguments split at spaces.
template <typename Command>
CapturedRun RunCaptured(Command command, const char *program, const std::string &arguments)
{
  std::vector<std::string> words{program};
  std::istringstream split(arguments);
  for (std::string word; split >> word;) words.push_back(word);
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);

  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  const int savedOut = ::dup(STDOUT_FILENO), savedErr = ::dup(STDERR_FILENO);
  ::dup2(::fileno(out), STDOUT_FILENO);
  ::dup2(::fileno(err), STDERR_FILENO);
  const int exit = command(static_cast<int>(words.size()), argv.data());
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(savedOut, STDOUT_FILENO);
  ::dup2(savedErr, STDERR_FILENO);
  ::close(savedOut);
  ::close(savedErr);
  return {exit, captured_run_detail::ReadBack(out), captured_run_detail::ReadBack(err)};
}
