// Reading and clearing the interrupt bits, per socket and global.
#include "LibraryFixture.h"

#include "ZM740GlobalBits.h"

namespace {

class GlobalBitsTest : public LibraryFixture {};

TEST_F(GlobalBitsTest, SocketBitsAreReadOnce)
{
  SocketInf[2].IntFlags = SINT_CONNECT | SINT_RECV;
  EXPECT_EQ(ZM740NET_GetSocketInt(2), SINT_CONNECT | SINT_RECV);
  EXPECT_EQ(ZM740NET_GetSocketInt(2), 0);
  // SocketNum is the first index past the configured slots: the call returns 0 and must leave that
  // record alone, so the test clears it by hand.
  SocketInf[SocketNum].IntFlags = SINT_RECV;
  EXPECT_EQ(ZM740NET_GetSocketInt(SocketNum), 0);
  EXPECT_EQ(SocketInf[SocketNum].IntFlags, unsigned(SINT_RECV));
  SocketInf[SocketNum].IntFlags = 0;
}

TEST_F(GlobalBitsTest, SocketSummaryFollowsPendingSlots)
{
  SocketInf[3].IntFlags = SINT_DISCONNECT;  // a free slot still counts
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), GINT_SOCKET);
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), GINT_SOCKET);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), GINT_SOCKET);
  EXPECT_EQ(ZM740Inf.GlobalInt, 0u);
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), GINT_SOCKET);
  // The slot has to be read first: while its bits are pending, the summary bit comes back after
  // every global read.
  ZM740NET_GetSocketInt(3);
  ZM740NET_GetGlobalInt();
  EXPECT_EQ(ZM740NET_QueryGlobalInt(), 0);
}

TEST_F(GlobalBitsTest, PhyChangeRaisedAfterTheReadSurvivesTheClear)
{
  SocketInf[0].IntFlags = SINT_RECV;
  const std::uint8_t seen = ZM740NET_QueryGlobalInt();
  ZM740EtherNetIsr(PHY_STAT_LINK_DOWN);  // the interrupt strikes between read and clear
  // Only the bits in `seen` are cleared. Zeroing the whole word would lose the PHY change that
  // came in after the query.
  ZM740GlobalIntClear(seen);
  EXPECT_EQ(ZM740Inf.GlobalInt, unsigned(GINT_PHY_CHANGE));
  SocketInf[0].IntFlags = 0;
  EXPECT_EQ(ZM740NET_GetGlobalInt(), GINT_PHY_CHANGE);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), 0);
}

TEST_F(GlobalBitsTest, LaterUnreachableReportWins)
{
  // There is room for one report, so the first is gone unless it was read before the second
  // arrived.
  LwipUnreachPort(1, 2, 3, 4);
  LwipUnreachPort(5, 6, 7, 8);
  EXPECT_EQ(ZM740Inf.UnreachArg1, 5u);
  EXPECT_EQ(ZM740Inf.UnreachArg2, 6u);
  EXPECT_EQ(ZM740Inf.UnreachArg3, 7u);
  EXPECT_EQ(ZM740Inf.UnreachArg4, 8u);
  EXPECT_EQ(ZM740NET_GetGlobalInt(), GINT_UNREACH);
}

}  // namespace
