// Result codes, lwIP's error numbering and the socket interrupt bits.
#include "LibraryFixture.h"

namespace {

// Each row pairs an input with the answer it must give, and the tests walk their tables so that a
// failing row prints the input that broke it.
struct Encoding {
  INT8 error;
  std::uint8_t code;
};

// From -1 to -15 the code is 0x10 plus the magnitude, so -10 gives 0x1A; -16 and -128 lie past
// that range and both give 0x19.
const Encoding kEncodings[] = {{0, 0x00}, {-1, 0x11}, {-7, 0x17}, {-10, 0x1A}, {-15, 0x1F}, {-16, 0x19}, {-128, 0x19}};

TEST(ErrorEncodeTest, MapsLwipErrorsToResultCodes)
{
  for (const Encoding &e : kEncodings) EXPECT_EQ(ErrorEncode(e.error), e.code) << int(e.error);
}

struct Translation {
  err_t lwip;
  INT8 older;
};

const Translation kTranslations[] = {
    {ERR_OK, 0},           {ERR_MEM, -1},        {ERR_ABRT, -5},     {ERR_RST, -6},  {ERR_CLSD, -7},
    {ERR_CONN, -8},        {ERR_VAL, -9},        {ERR_ARG, -10},     {ERR_USE, -11}, {ERR_ISCONN, -13},
    {ERR_INPROGRESS, -14}, {ERR_WOULDBLOCK, -1}, {ERR_ALREADY, -14},
};

TEST(LwipErrorTest, TranslatesToTheOlderNumbering)
{
  for (const Translation &t : kTranslations) EXPECT_EQ(ZM740LwipErr13(t.lwip), t.older) << int(t.lwip);
  // Both steps chained: ERR_CLSD becomes -7, which encodes as 0x17.
  EXPECT_EQ(ErrorEncode(ZM740LwipErr13(ERR_CLSD)), NET_ERR_NOT_OPEN);
  EXPECT_EQ(ErrorEncode(ZM740LwipErr13(ERR_ARG)), NET_ERR_BAD_ARGUMENT);
}

struct Raise {
  std::uint32_t before, type, after;
};

const Raise kRaises[] = {
    {0x04, 0x08, 0x0C}, {0x00, 0x01, 0x01}, {0x00, 0x02, 0x02},  {0x01, 0x40, 0x41},
    {0x04, 0x20, 0x04}, {0x04, 0x80, 0x04}, {0x104, 0x04, 0x04}, {0x00, 0x10, 0x10},
};

TEST(SocketBitsTest, RaisesOnlyKnownBits)
{
  for (const Raise &r : kRaises) {
    ZM740SocketRecord sock = {};
    sock.IntFlags = r.before;
    ZM740ScokedIntHandle(&sock, r.type);
    EXPECT_EQ(sock.IntFlags, r.after) << r.type;
  }
}

}  // namespace
