#include "Debug.h"
#include "DebugLines.h"
#include "DebugUartFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DebugLines : public DebugUartFixture {
 protected:
  void SetUp() override
  {
    DebugUartFixture::SetUp();
    Uart_Debug_Init();
    // Whatever an earlier test left: out, with its note of drops.
    DebugLinesPrintf("%s", "");
    DebugLinesFlush();
    terminal.clear();
    droppedBefore = DebugLinesDropped();
  }

  // Calls DebugLinesSend until nothing waits; false if a call waited on the
  // UART (more than its status read and its write) or sent more than one
  // character.
  bool SendAllWithoutWaiting()
  {
    for (;;) {
      const std::uint64_t looksBefore = looks;
      const std::size_t sentBefore = terminal.size();
      const UINT8 waiting = DebugLinesSend();
      if (looks - looksBefore > 2 || terminal.size() - sentBefore > 1) return false;
      if (waiting == 0) return true;
    }
  }

  // A text of `length` bytes ending in a newline, its first byte `first`.
  static std::string Line(std::size_t length, char first)
  {
    std::string line(length - 1, '.');
    line[0] = first;
    return line + "\n";
  }

  UINT32 droppedBefore = 0;
};

TEST_F(DebugLines, LinesLeaveWholeAndInOrderACharacterAtATimeWhileTheLineIsFree)
{
  EXPECT_EQ(DebugLinesPrintf("slot %u: connected %s:%u\n", 4u, "10.77.0.1", 40000u), 1);
  EXPECT_EQ(DebugLinesPrintf("slot %u: disconnect\n", 4u), 1);
  EXPECT_TRUE(terminal.empty()) << "queuing sent something";
  EXPECT_TRUE(SendAllWithoutWaiting());
  EXPECT_EQ(terminal, "slot 4: connected 10.77.0.1:40000\nslot 4: disconnect\n");
  EXPECT_EQ(DebugLinesDropped(), droppedBefore);
}

TEST_F(DebugLines, AFullRingDropsWholeLinesCountsThemAndSaysSoBeforeTheNext)
{
  models->uart.WithholdEmpty(true);
  const std::size_t kLength = 100;
  const unsigned fitting = DEBUG_LINES_RING_BYTES / kLength;
  std::string expected;
  for (unsigned i = 0; i < fitting + 2; ++i) {
    const std::string line = Line(kLength, static_cast<char>('a' + i));
    const UINT8 queued = DebugLinesPrintf("%s", line.c_str());
    EXPECT_EQ(queued, i < fitting ? 1 : 0) << "line " << i;
    if (queued) expected += line;
  }
  EXPECT_EQ(DebugLinesDropped() - droppedBefore, 2u);
  // Withheld, nothing leaves and the calls still return at once.
  for (int i = 0; i < 100; ++i) {
    const std::uint64_t looksBefore = looks;
    EXPECT_EQ(DebugLinesSend(), 1);
    ASSERT_LE(looks - looksBefore, 1u) << "DebugLinesSend waited on the UART";
  }
  EXPECT_TRUE(terminal.empty());
  models->uart.WithholdEmpty(false);
  EXPECT_TRUE(SendAllWithoutWaiting());
  EXPECT_EQ(terminal, expected) << "the lines that fitted, whole and in order";
  terminal.clear();
  EXPECT_EQ(DebugLinesPrintf("after\n"), 1);
  EXPECT_TRUE(SendAllWithoutWaiting());
  EXPECT_EQ(terminal, "debug: lines dropped: 2\nafter\n");
}

TEST_F(DebugLines, TextLongerThanTheLongestLineIsDroppedNotCut)
{
  const std::string longest = Line(DEBUG_LINE_MAX, 'x');
  EXPECT_EQ(DebugLinesPrintf("%s", longest.c_str()), 1);
  EXPECT_EQ(DebugLinesPrintf("%s", Line(DEBUG_LINE_MAX + 1, 'y').c_str()), 0);
  EXPECT_EQ(DebugLinesDropped() - droppedBefore, 1u);
  EXPECT_TRUE(SendAllWithoutWaiting());
  EXPECT_EQ(terminal, longest);
}

TEST_F(DebugLines, FlushReturnsOnceEveryLineHasGoneOut)
{
  EXPECT_EQ(DebugLinesPrintf("pools: in use %d, at start %d\n", 7, 7), 1);
  DebugLinesFlush();
  EXPECT_EQ(terminal, "pools: in use 7, at start 7\n");
  EXPECT_EQ(DebugLinesSend(), 0);
}

}  // namespace
