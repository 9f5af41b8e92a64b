// The sample services' record (firmware/sample/ServiceRecord): its writer's
// layout, what the parser reads back from it, and the defaults a spoilt or
// absent record gives.
#include "ServiceRecord.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

using Record = std::array<UINT8, SERVICE_RECORD_BYTES>;

std::uint32_t WordAt(const UINT8 *record, unsigned word)
{
  std::uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) value |= std::uint32_t{record[4 * word + i]} << (8 * i);
  return value;
}

void PutWord(UINT8 *record, unsigned word, std::uint32_t value)
{
  for (unsigned i = 0; i < 4; ++i) record[4 * word + i] = static_cast<UINT8>(value >> (8 * i));
}

// The services' fields, as text: the settings outside them are no business of the record's.
std::string Services(const SampleSettings &s)
{
  return std::string(s.Ping ? "ping" : "no-ping") + (s.ZeroCopy ? " zero-copy" : "") +
         (s.BaselineLwip ? " baseline-lwip" : "") + (s.Connect ? " connect" : "") + " " +
         std::to_string(s.ConnectAddr[0]) + "." + std::to_string(s.ConnectAddr[1]) + "." +
         std::to_string(s.ConnectAddr[2]) + "." + std::to_string(s.ConnectAddr[3]) + ":" +
         std::to_string(s.ConnectPort) + (s.KeepAlive ? " keep-alive" : "") + " " + std::to_string(s.KeepIdleMs) + "," +
         std::to_string(s.KeepIntervalMs) + "," + std::to_string(s.KeepCount) + " ring " + std::to_string(s.RingBytes);
}

SampleSettings Defaults()
{
  SampleSettings settings;
  std::memset(&settings, 0xA5, sizeof settings);
  ServiceRecordDefaults(&settings);
  return settings;
}

// Settings from the defaults with `change` applied.
template <typename Change>
SampleSettings With(Change change)
{
  SampleSettings settings = Defaults();
  change(settings);
  return settings;
}

TEST(ServiceRecordTest, TheDefaultsAnswerPingOnTheLargestRingWithNothingElseOn)
{
  EXPECT_EQ(Services(Defaults()), "ping 0.0.0.0:0 0,0,0 ring 5840");
}

struct RoundTrip {
  const char *what;
  SampleSettings settings;
  std::uint32_t flags;  // word 1 as written
};

const RoundTrip kRoundTrips[] = {
    {"the defaults", Defaults(), 0},
    {"ping off", With([](SampleSettings &s) { s.Ping = 0; }), SERVICE_RECORD_NO_PING},
    {"zero copy, small ring", With([](SampleSettings &s) {
       s.ZeroCopy = 1;
       s.RingBytes = 512;
     }),
     SERVICE_RECORD_ZERO_COPY},
    {"raw lwIP", With([](SampleSettings &s) {
       s.BaselineLwip = 1;
       s.RingBytes = 2920;
     }),
     SERVICE_RECORD_BASELINE},
    {"connect out", With([](SampleSettings &s) {
       s.Connect = 1;
       s.ConnectAddr[0] = 10;
       s.ConnectAddr[1] = 77;
       s.ConnectAddr[3] = 1;
       s.ConnectPort = 7777;
       s.RingBytes = 1460;
     }),
     SERVICE_RECORD_CONNECT},
    {"keep-alive", With([](SampleSettings &s) {
       s.KeepAlive = 1;
       s.KeepIdleMs = 2000;
       s.KeepIntervalMs = 1000;
       s.KeepCount = 3;
     }),
     SERVICE_RECORD_KEEP_ALIVE},
    {"every flag, the ends of the ranges", With([](SampleSettings &s) {
       s.Ping = 0;
       s.ZeroCopy = 1;
       s.BaselineLwip = 1;
       s.Connect = 1;
       s.KeepAlive = 1;
       s.RingBytes = 1;
       std::memset(s.ConnectAddr, 0xFF, 4);
       s.ConnectPort = 65535;
       s.KeepIdleMs = 86400000;
       s.KeepIntervalMs = 8388000;
       s.KeepCount = 255;
     }),
     0x1F},
};

TEST(ServiceRecordTest, WrittenWithMarkerWordsAndChecksumAndNothingElse)
{
  for (const RoundTrip &c : kRoundTrips) {
    UINT8 flash[1 + SERVICE_RECORD_BYTES + 1];
    std::memset(flash, 0xFF, sizeof flash);
    UINT8 *record = flash + 1;  // at an odd address
    ServiceRecordWrite(record, &c.settings);
    const UINT8 marker[4] = {0x5A, 0x33, 0x53, 0x53};
    EXPECT_EQ(0, std::memcmp(record, marker, 4)) << c.what;
    EXPECT_EQ(WordAt(record, 1), c.flags) << c.what;
    EXPECT_EQ(WordAt(record, 2), c.settings.RingBytes) << c.what;
    EXPECT_EQ(0, std::memcmp(record + 12, c.settings.ConnectAddr, 4)) << c.what;
    EXPECT_EQ(WordAt(record, 4), c.settings.ConnectPort) << c.what;
    EXPECT_EQ(WordAt(record, 5), c.settings.KeepIdleMs) << c.what;
    EXPECT_EQ(WordAt(record, 6), c.settings.KeepIntervalMs) << c.what;
    EXPECT_EQ(WordAt(record, 7), c.settings.KeepCount) << c.what;
    std::uint32_t sum = 0;
    for (unsigned word = 0; word < 8; ++word) sum += WordAt(record, word);
    EXPECT_EQ(WordAt(record, 8), ~sum) << c.what;
    EXPECT_EQ(flash[0], 0xFF) << c.what;
    EXPECT_EQ(flash[sizeof flash - 1], 0xFF) << c.what;
  }
}

TEST(ServiceRecordTest, TheParserReadsBackWhatTheWriterWrites)
{
  for (const RoundTrip &c : kRoundTrips) {
    Record record;
    ServiceRecordWrite(record.data(), &c.settings);
    SampleSettings read;
    std::memset(&read, 0xA5, sizeof read);
    EXPECT_EQ(ServiceRecordParse(record.data(), &read), 1) << c.what;
    EXPECT_EQ(Services(read), Services(c.settings)) << c.what;
    // The network's fields are not the record's.
    const UINT8 untouched[4] = {0xA5, 0xA5, 0xA5, 0xA5};
    EXPECT_EQ(0, std::memcmp(read.Ip, untouched, 4)) << c.what;
    EXPECT_EQ(0, std::memcmp(read.Mac, untouched, 4)) << c.what;
  }
}

// A spoilt record, or none, gives the defaults, whatever the settings held.
TEST(ServiceRecordTest, ASpoiltOrAbsentRecordGivesTheDefaults)
{
  const SampleSettings written = kRoundTrips[6].settings;
  const struct {
    const char *what;
    unsigned offset;  // from the record's start
    UINT8 flip;
  } spoilt[] = {{"marker", 0, 0x01}, {"flags", 4, 0x01}, {"ring", 8, 0x10}, {"port", 16, 0x01}, {"checksum", 32, 0x80}};
  for (const auto &c : spoilt) {
    Record record;
    ServiceRecordWrite(record.data(), &written);
    record[c.offset] ^= c.flip;
    SampleSettings read = written;
    EXPECT_EQ(ServiceRecordParse(record.data(), &read), 0) << c.what;
    EXPECT_EQ(Services(read), Services(Defaults())) << c.what;
  }
  for (const UINT8 erased : {UINT8{0xFF}, UINT8{0x00}}) {
    Record record;
    record.fill(erased);
    SampleSettings read = written;
    EXPECT_EQ(ServiceRecordParse(record.data(), &read), 0) << int(erased);
    EXPECT_EQ(Services(read), Services(Defaults())) << int(erased);
  }
}

// A sound checksum over a ring or a port the services cannot have.
TEST(ServiceRecordTest, ARingOrPortOutOfRangeGivesTheDefaults)
{
  const struct {
    const char *what;
    unsigned word;
    std::uint32_t value;
  } cases[] = {{"no ring", 2, 0}, {"a ring too large", 2, SAMPLE_RING_MAX + 1}, {"a port too large", 4, 0x10000}};
  for (const auto &c : cases) {
    Record record;
    ServiceRecordWrite(record.data(), &kRoundTrips[4].settings);
    PutWord(record.data(), c.word, c.value);
    std::uint32_t sum = 0;
    for (unsigned word = 0; word < 8; ++word) sum += WordAt(record.data(), word);
    PutWord(record.data(), 8, ~sum);
    SampleSettings read = kRoundTrips[4].settings;
    EXPECT_EQ(ServiceRecordParse(record.data(), &read), 0) << c.what;
    EXPECT_EQ(Services(read), Services(Defaults())) << c.what;
  }
}

}  // namespace
