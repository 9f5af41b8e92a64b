#include "upgen/ImageVerifier.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "upgen/UpgradeImage.h"

namespace {

std::vector<uint8_t> GoodImage()
{
  const std::vector<uint8_t> image{1, 2, 3, 4, 5, 0, 0, 0};
  std::vector<uint8_t> file(kUpgradeHeaderSize);
  BuildUpgradeHeader(1, 2, image.data(), 8, file.data());
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

TEST(VerifyUpgradeImage, AcceptsWhatTheConverterWrites)
{
  const std::vector<uint8_t> file = GoodImage();
  const VerifyReport report = VerifyUpgradeImage(file.data(), file.size());
  EXPECT_TRUE(report.ok) << report.problems;
  EXPECT_EQ(report.header.length, 8u);
  EXPECT_EQ(report.header.checksum, 15u);
}

TEST(VerifyUpgradeImage, NamesEachProblem)
{
  struct Case {
    const char *problem;
    std::function<void(std::vector<uint8_t> &)> damage;
  };
  const Case cases[] = {
      {"marker is AA BC, expected AA BB", [](auto &f) { f[1] = 0xBC; }},
      {"version bytes 1.12 are not digits 0-9", [](auto &f) { f[3] = 12; }},
      {"header length 8 but 12 bytes follow the header", [](auto &f) { f.insert(f.end(), 4, 0); }},
      {"header length 8 but 4 bytes follow the header", [](auto &f) { f.resize(f.size() - 4); }},
      {"checksum 0x0000000F in the header, 0x00000010 computed", [](auto &f) { f[16] = 2; }},
      {"reserved word is 0x00000100, expected 0", [](auto &f) { f[14] = 1; }},
      {"header length 6 is not a multiple of 4", [](auto &f) { f[7] = 6; }},
      {"file of 15 bytes is shorter than the 16-byte header", [](auto &f) { f.resize(15); }},
  };
  for (const Case &c : cases) {
    std::vector<uint8_t> file = GoodImage();
    c.damage(file);
    const VerifyReport report = VerifyUpgradeImage(file.data(), file.size());
    EXPECT_FALSE(report.ok) << c.problem;
    EXPECT_NE(report.problems.find(c.problem), std::string::npos) << report.problems;
  }
}

}  // namespace
