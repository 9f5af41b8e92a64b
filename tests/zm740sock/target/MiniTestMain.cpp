// Runs every registered test once and reports through semihosting; the exit
// status is the number of failed checks (0 when all passed).
#include <gtest/gtest.h>

namespace minitest {

int failures;

namespace {
Registration *first;
Registration *last;
}  // namespace

Registration::Registration(const char *suite, const char *name, Runner run)
    : suite(suite), name(name), run(run), next(nullptr)
{
  (last != nullptr ? last->next : first) = this;
  last = this;
}

Failure::Failure(const char *file, int line, const char *check)
{
  ++failures;
  printf("%s:%d: check failed: %s\n", file, line, check);
}

}  // namespace minitest

int main()
{
  int tests = 0;
  for (minitest::Registration *test = minitest::first; test != nullptr; test = test->next) {
    const int before = minitest::failures;
    test->run();
    printf("[%s] %s.%s\n", minitest::failures == before ? "  OK  " : "FAILED", test->suite, test->name);
    ++tests;
  }
  printf("%d tests, %d failed checks\n", tests, minitest::failures);
  return minitest::failures == 0 ? 0 : 1;
}
