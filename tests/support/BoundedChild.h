// Runs a piece of code in a child process whose address space may grow only a
// little past what it has at the start, and collects the text it reports.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

struct BoundedRun {
  bool exited = false;  // normally, having reported
  std::string text;
  double seconds = 0;
};

inline BoundedRun RunBounded(const std::function<std::string()> &body, size_t headroom)
{
  BoundedRun run;
  int report[2];
  if (::pipe(report) != 0) return run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) return run;
  if (child == 0) {
    ::close(report[0]);
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit bound{limit, limit};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(3);
    const std::string text = body();
    if (::write(report[1], text.data(), text.size()) != ssize_t(text.size())) ::_exit(4);
    ::_exit(0);
  }
  ::close(report[1]);
  char chunk[256];
  for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) run.text.append(chunk, size_t(n));
  ::close(report[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) == child) run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}
