// What the send tests compare: byte patterns, and whether what arrived is
// what was sent.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Config bit 25 of ZM740NET_Init: MODE_PERSISTENT_SEND.
constexpr std::uint32_t kPersistentSend = 1u << 25;

inline Bytes Pattern(std::size_t length, std::uint8_t seed)
{
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = std::uint8_t(i * 7 + seed + (i >> 8));
  return bytes;
}

inline ::testing::AssertionResult SameBytes(const Bytes &got, const Bytes &want)
{
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " bytes, not " << want.size();
  }
  const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
  if (diff.first != got.end()) {
    const std::size_t at = std::size_t(diff.first - got.begin());
    return ::testing::AssertionFailure() << "byte " << at << " is " << int(got[at]) << ", not " << int(want[at]);
  }
  return ::testing::AssertionSuccess();
}

inline Bytes Slice(const Bytes &bytes, std::size_t from, std::size_t length)
{
  return Bytes(bytes.begin() + from, bytes.begin() + from + length);
}
