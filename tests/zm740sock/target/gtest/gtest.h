// The part of GoogleTest's interface the library tests use, for running them
// as target code: no heap, no exceptions, no RTTI, no C++ library beyond headers.
// A failed check prints its place through the C library (semihosting).
#pragma once

#include <initializer_list>
#include <stdio.h>
#include <string.h>

namespace testing {

// Run is the one entry point and fixes the order. Nothing here throws, so a failed ASSERT_ merely
// returns from the function it stands in: in the body, TearDown still follows; in SetUp, the body
// still runs.
class Test {
 public:
  virtual void SetUp() {}
  virtual void TearDown() {}
  virtual void TestBody() = 0;
  void Run()
  {
    SetUp();
    TestBody();
    TearDown();
  }
};

}  // namespace testing

namespace minitest {

using Runner = void (*)();

// Each test is one static node that links itself to the list's tail, so no heap is needed and
// tests of one source file run in the order they are written. The two strings are kept by pointer
// and must outlive the run; the macro passes literals.
struct Registration {
  const char *suite;
  const char *name;
  Runner run;
  Registration *next;
  Registration(const char *suite, const char *name, Runner run);
};

// Only grows. main compares it before and after each test to print OK or FAILED.
extern int failures;

// Swallows what a test streams after a check.
struct Message {
  template <class T>
  Message &operator<<(const T &)
  {
    return *this;
  }
};

struct Failure {
  Failure(const char *file, int line, const char *check);
  // Returns void so that the ASSERT_ form, `return Failure(...) = Message() << ...`, is valid in a
  // void function. Since << binds tighter than =, streamed values join the Message first.
  void operator=(const Message &) {}
};

struct Trace {
  template <class T>
  explicit Trace(const T &)
  {
  }
};

template <class A, class B>
bool Equal(const A &a, const B &b)
{
  return a == b;
}

}  // namespace minitest

#define MINITEST_CAT2(a, b) a##b
#define MINITEST_CAT(a, b)  MINITEST_CAT2(a, b)

#define MINITEST_DEFINE(suite, name, base)                                                                  \
  class suite##_##name##_Test : public base {                                                               \
   public:                                                                                                  \
    void TestBody() override;                                                                               \
    static void Run()                                                                                       \
    {                                                                                                       \
      suite##_##name##_Test test;                                                                           \
      test.::testing::Test::Run();                                                                          \
    }                                                                                                       \
  };                                                                                                        \
  static ::minitest::Registration suite##_##name##_registration(#suite, #name, suite##_##name##_Test::Run); \
  void suite##_##name##_Test::TestBody()

#define TEST(suite, name)     MINITEST_DEFINE(suite, name, ::testing::Test)
#define TEST_F(fixture, name) MINITEST_DEFINE(fixture, name, fixture)

#define MINITEST_CHECK(ok, text, onFailure) \
  if (ok) {                                 \
  } else                                    \
    onFailure ::minitest::Failure(__FILE__, __LINE__, text) = ::minitest::Message()

#define EXPECT_TRUE(c)     MINITEST_CHECK((c), #c, )
#define EXPECT_FALSE(c)    MINITEST_CHECK(!(c), "!(" #c ")", )
#define EXPECT_EQ(a, b)    MINITEST_CHECK(::minitest::Equal((a), (b)), #a " == " #b, )
#define EXPECT_NE(a, b)    MINITEST_CHECK(!::minitest::Equal((a), (b)), #a " != " #b, )
#define EXPECT_STREQ(a, b) MINITEST_CHECK(strcmp((a), (b)) == 0, #a " == " #b, )
#define ASSERT_TRUE(c)     MINITEST_CHECK((c), #c, return )
#define ASSERT_EQ(a, b)    MINITEST_CHECK(::minitest::Equal((a), (b)), #a " == " #b, return )
#define ASSERT_NE(a, b)    MINITEST_CHECK(!::minitest::Equal((a), (b)), #a " != " #b, return )
#define SCOPED_TRACE(x)    ::minitest::Trace MINITEST_CAT(minitest_trace_, __LINE__)(x)
