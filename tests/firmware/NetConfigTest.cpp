// The configuration record's rules: marker, checksum, erased flash, defaults.
#include "NetConfig.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Record = std::array<UINT8, NET_CONFIG_RECORD_BYTES>;

// Stores the word least significant byte first whatever the host's byte order, so bit masks
// elsewhere map to fixed bytes: 0x01000000 touches the byte at `at` + 3. The caller keeps `at` + 3
// inside the record, as nothing is checked here.
void PutWord(Record &record, unsigned at, std::uint32_t word)
{
  for (unsigned i = 0; i < 4; ++i) record[at + i] = static_cast<UINT8>(word >> (8 * i));
}

std::uint32_t WordAt(const Record &record, unsigned at)
{
  std::uint32_t word = 0;
  // The cast comes before the shift because a UINT8 promotes to signed int, and a byte of 0x80 or
  // more shifted by 24 would overflow it.
  for (unsigned i = 0; i < 4; ++i) word |= static_cast<std::uint32_t>(record[at + i]) << (8 * i);
  return word;
}

// The address, mask, gateway and MAC bytes, in the record's order.
using Fields = std::array<UINT8, 18>;

// A record as a programmer writes it: marker, `fields`, checksum over words
// 0-5. By default 10.1.2.3/255.255.0.0 via 10.1.0.1, MAC 02:11:22:33:44:55.
Record Written(const Fields &fields = {10, 1, 2, 3, 255, 255, 0, 0, 10, 1, 0, 1, 0x02, 0x11, 0x22, 0x33, 0x44, 0x55})
{
  // Zeroed first because the fields end two bytes short of word 5's end, and that padding goes
  // into the sum.
  Record record{};
  PutWord(record, 0, NET_CONFIG_MARKER);
  std::memcpy(record.data() + NET_CONFIG_AT_IP, fields.data(), fields.size());
  std::uint32_t sum = 0;
  for (unsigned word = 0; word < 6; ++word) sum += WordAt(record, 4 * word);
  // The default fields sum to 0x7D689BB3, so 0x8297644C is stored. The checksum word stays out of
  // its own sum.
  PutWord(record, NET_CONFIG_AT_CHECKSUM, ~sum);
  return record;
}

// Decimal and dotted for MACs too, so 02:11:22 reads "2.17.34".
std::string Bytes(const UINT8 *bytes, std::size_t count)
{
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += (i ? "." : "") + std::to_string(bytes[i]);
  return text;
}

// Shared by the tests of refused and erased records: a failed parse must still fill in every
// field.
void ExpectDefaults(const NetConfig &config)
{
  EXPECT_EQ(Bytes(config.Ip, 4), "192.168.1.200");
  EXPECT_EQ(Bytes(config.Mask, 4), "255.255.255.0");
  EXPECT_EQ(Bytes(config.Gateway, 4), "192.168.1.1");
  EXPECT_EQ(Bytes(config.Mac, 6), "2.0.90.77.7.64");
}

TEST(NetConfigTest, WrittenRecordGivesItsFields)
{
  const Record record = Written();
  // The marker word's bytes as they lie in flash.
  EXPECT_EQ(Bytes(record.data(), 4), "90.51.67.70");
  NetConfig config;
  // A field the parser failed to write would show up as 165s.
  std::memset(&config, 0xA5, sizeof config);
  ASSERT_EQ(NetConfigParse(record.data(), &config), NET_CONFIG_FROM_RECORD);
  EXPECT_EQ(Bytes(config.Ip, 4), "10.1.2.3");
  EXPECT_EQ(Bytes(config.Mask, 4), "255.255.0.0");
  EXPECT_EQ(Bytes(config.Gateway, 4), "10.1.0.1");
  EXPECT_EQ(Bytes(config.Mac, 6), "2.17.34.51.68.85");
}

TEST(NetConfigTest, RecordAtAnOddAddressIsReadBytewise)
{
  // Aligning the array makes flash + 1 odd for certain; the extra byte leaves room for the shift.
  alignas(4) UINT8 flash[NET_CONFIG_RECORD_BYTES + 1];
  const Record record = Written();
  std::memcpy(flash + 1, record.data(), record.size());
  NetConfig config;
  ASSERT_EQ(NetConfigParse(flash + 1, &config), NET_CONFIG_FROM_RECORD);
  EXPECT_EQ(Bytes(config.Ip, 4), "10.1.2.3");
}

// A sum that wraps past 2^32 must still be checked modulo 2^32.
TEST(NetConfigTest, ChecksumIsTakenModulo32Bits)
{
  // These words add up to 0x3433A294A, three wraps past 32 bits, leaving 0x433A294A to be
  // inverted.
  const Record record =
      Written({250, 250, 250, 250, 255, 255, 255, 255, 250, 250, 250, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  NetConfig config;
  ASSERT_EQ(NetConfigParse(record.data(), &config), NET_CONFIG_FROM_RECORD);
  EXPECT_EQ(Bytes(config.Ip, 4), "250.250.250.250");
  EXPECT_EQ(Bytes(config.Mac, 6), "254.255.255.255.255.255");
}

// Each case spoils one word of a written record (XOR); all give the defaults.
struct SpoiltCase {
  const char *name;
  unsigned word;
  // XORed into the word as PutWord lays it out: 0x07000000 on the IP word turns the last byte 3
  // into 4, giving 10.1.2.4.
  std::uint32_t flip;
  UINT8 expected;
};

// With only the marker erased the rest is still programmed, so the result is a bad marker and not
// erased flash.
const SpoiltCase kSpoilt[] = {
    {"marker's first byte", 0, 0x00000001, NET_CONFIG_BAD_MARKER},
    {"marker's last byte", 0, 0x01000000, NET_CONFIG_BAD_MARKER},
    {"marker erased", 0, NET_CONFIG_MARKER ^ 0xFFFFFFFFu, NET_CONFIG_BAD_MARKER},
    {"marker byte-swapped", 0, NET_CONFIG_MARKER ^ 0x5A334346u, NET_CONFIG_BAD_MARKER},
    {"IP address", 1, 0x07000000, NET_CONFIG_BAD_CHECKSUM},
    {"mask", 2, 0x00000100, NET_CONFIG_BAD_CHECKSUM},
    {"gateway", 3, 0x00000001, NET_CONFIG_BAD_CHECKSUM},
    {"MAC's last bytes", 5, 0x00000001, NET_CONFIG_BAD_CHECKSUM},
    {"padding (counted in the sum)", 5, 0x00010000, NET_CONFIG_BAD_CHECKSUM},
    {"checksum's low bit", 6, 0x00000001, NET_CONFIG_BAD_CHECKSUM},
    {"checksum's high bit", 6, 0x80000000, NET_CONFIG_BAD_CHECKSUM},
};

TEST(NetConfigTest, SpoiltRecordsGiveTheDefaults)
{
  for (const SpoiltCase &spoilt : kSpoilt) {
    SCOPED_TRACE(spoilt.name);
    Record record = Written();
    // The stored checksum is not renewed, so a spoilt marker breaks the sum as well; expecting
    // BAD_MARKER there fixes that the marker is judged first.
    PutWord(record, 4 * spoilt.word, WordAt(record, 4 * spoilt.word) ^ spoilt.flip);
    NetConfig config;
    std::memset(&config, 0, sizeof config);
    EXPECT_EQ(NetConfigParse(record.data(), &config), spoilt.expected);
    ExpectDefaults(config);
  }
}

// The checksum is the NOT of the sum, not the sum itself nor its negation.
TEST(NetConfigTest, ChecksumOtherThanNotOfSumIsRefused)
{
  const Record good = Written();
  const std::uint32_t notSum = WordAt(good, NET_CONFIG_AT_CHECKSUM);
  const std::uint32_t sum = ~notSum;
  // Negation is NOT plus one, so 0u - sum misses the accepted value by just one.
  for (const std::uint32_t wrong : {sum, 0u - sum, notSum + 1, 0u}) {
    Record record = good;
    PutWord(record, NET_CONFIG_AT_CHECKSUM, wrong);
    NetConfig config;
    EXPECT_EQ(NetConfigParse(record.data(), &config), NET_CONFIG_BAD_CHECKSUM) << std::hex << wrong;
    ExpectDefaults(config);
  }
}

TEST(NetConfigTest, ErasedFlashGivesTheDefaults)
{
  // All 0xFF fails the marker test too, so erased flash has to be told apart by looking at the
  // whole record.
  Record record;
  record.fill(0xFF);
  NetConfig config;
  std::memset(&config, 0, sizeof config);
  EXPECT_EQ(NetConfigParse(record.data(), &config), NET_CONFIG_ERASED);
  ExpectDefaults(config);
  // One programmed byte anywhere makes it a bad record, not an absent one.
  record[NET_CONFIG_AT_CHECKSUM + 3] = 0x7F;
  EXPECT_EQ(NetConfigParse(record.data(), &config), NET_CONFIG_BAD_MARKER);
}

TEST(NetConfigTest, EachResultHasItsOwnText)
{
  const UINT8 results[] = {NET_CONFIG_FROM_RECORD, NET_CONFIG_ERASED, NET_CONFIG_BAD_MARKER, NET_CONFIG_BAD_CHECKSUM};
  for (const UINT8 a : results) {
    for (const UINT8 b : results) {
      if (a != b) {
        // Compares the characters, so two codes sharing equal text fail even through different
        // pointers.
        EXPECT_STRNE(NetConfigSourceText(a), NetConfigSourceText(b));
      }
    }
  }
  // The text must mention defaults when they are in use and must not when the record was taken.
  EXPECT_EQ(std::string(NetConfigSourceText(NET_CONFIG_FROM_RECORD)).find("defaults"), std::string::npos);
  EXPECT_NE(std::string(NetConfigSourceText(NET_CONFIG_ERASED)).find("defaults"), std::string::npos);
}

}  // namespace
