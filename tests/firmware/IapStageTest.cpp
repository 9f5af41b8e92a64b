// The boot loader's look at the staging slot, on state sectors and staged
// images built here: a sound pending upgrade, and each way it is not one.
#include "IapCheck.h"
#include "IapStage.h"
#include "StagingSlot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr UINT32 kAppSlot = 0x00010000;
constexpr UINT32 kAppSlotBytes = 0x2000;
constexpr UINT32 kStagedBytes = 0x400;

struct Staging {
  std::vector<UINT8> state = std::vector<UINT8>(BOARD_FLASH_SECTOR_BYTES, 0xFF);
  std::vector<UINT32> image = std::vector<UINT32>(kAppSlotBytes / 4, 0xFFFFFFFFu);

  UINT8 *Image() { return reinterpret_cast<UINT8 *>(image.data()); }
  void PutBigEndian(UINT32 at, UINT32 value)
  {
    for (int i = 0; i < 4; ++i) state[STAGE_HEADER_OFFSET + at + i] = UINT8(value >> (24 - 8 * i));
  }
  void PutWord(UINT32 at, UINT32 value) { std::memcpy(&state[at], &value, sizeof value); }
  void SetLength(UINT32 stagedBytes) { PutBigEndian(4, kAppSlot + stagedBytes); }
  // The header's sum of the staged bytes as they now are.
  void Resum()
  {
    UINT32 sum = 0;
    for (UINT32 i = 0; i < kStagedBytes; ++i) sum += Image()[i];
    PutBigEndian(8, sum);
  }
  void Seal()
  {
    image[IAP_SEAL_OFFSET / 4] = IAP_SEAL_MARKER;
    image[IAP_SEAL_OFFSET / 4 + 1] = kStagedBytes;
    image[IAP_SEAL_OFFSET / 4 + 2] = 0;
    image[IAP_SEAL_OFFSET / 4 + 2] = IapCrc32c(0, Image(), kStagedBytes);
  }
};

// A sound upgrade 1.2 of kStagedBytes, pending, as the service leaves it.
Staging Sound()
{
  Staging s;
  for (UINT32 i = 0; i < kStagedBytes / 4; ++i) s.image[i] = 0x9E3779B9u * (i + 1);
  s.Seal();
  s.state[0] = 0xAA;
  s.state[1] = 0xBB;
  s.state[2] = 1;
  s.state[3] = 2;
  s.SetLength(kStagedBytes);
  s.Resum();
  s.PutWord(STAGE_PENDING_OFFSET, STAGE_PENDING);
  return s;
}

struct StageCase {
  const char *name;
  void (*spoil)(Staging &s);
  UINT8 result;
  UINT8 sealResult;  // IapCheckSlot's, for IAP_STAGE_BAD_SEAL
};

void PrintTo(const StageCase &c, std::ostream *out)
{
  *out << c.name;
}

class IapStageTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(IapStageTest, FindsWhatTheSlotHolds)
{
  const StageCase &c = GetParam();
  Staging s = Sound();
  c.spoil(s);
  IapStaged staged;
  std::memset(&staged, 0x5A, sizeof staged);
  const UINT8 result = IapCheckStage(s.state.data(), s.image.data(), kAppSlot, kAppSlotBytes, &staged);
  EXPECT_EQ(result, c.result);
  if (result == IAP_STAGE_NONE) return;
  EXPECT_EQ(staged.major, 1);
  EXPECT_EQ(staged.minor, 2);
  if (result == IAP_STAGE_GOOD) {
    EXPECT_EQ(staged.bytes, kStagedBytes);
  } else {
    EXPECT_STRNE(IapStageText(&staged, result), "");
  }
  if (result == IAP_STAGE_BAD_SEAL) {
    EXPECT_EQ(staged.sealResult, c.sealResult);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stages, IapStageTest,
    ::testing::Values(StageCase{"sound", [](Staging &) {}, IAP_STAGE_GOOD, IAP_APP_GOOD},
                      StageCase{"noMarker", [](Staging &s) { s.state[1] = 0xBC; }, IAP_STAGE_NONE, IAP_APP_GOOD},
                      StageCase{"erased", [](Staging &s) { s = Staging(); }, IAP_STAGE_NONE, IAP_APP_GOOD},
                      StageCase{"noPending", [](Staging &s) { s.PutWord(STAGE_PENDING_OFFSET, 0xFFFFFFFFu); },
                                IAP_STAGE_NONE, IAP_APP_GOOD},
                      StageCase{"doneAlready", [](Staging &s) { s.PutWord(STAGE_DONE_OFFSET, STAGE_DONE); },
                                IAP_STAGE_NONE, IAP_APP_GOOD},
                      StageCase{"lengthPastTheSlot", [](Staging &s) { s.SetLength(kAppSlotBytes + 4); },
                                IAP_STAGE_BAD_LENGTH, IAP_APP_GOOD},
                      StageCase{"lengthShortOfTheApplication", [](Staging &s) { s.SetLength(0); }, IAP_STAGE_BAD_LENGTH,
                                IAP_APP_GOOD},
                      StageCase{"lengthNotWholeWords", [](Staging &s) { s.SetLength(kStagedBytes + 1); },
                                IAP_STAGE_BAD_LENGTH, IAP_APP_GOOD},
                      StageCase{"wrongSum", [](Staging &s) { s.Image()[0x100] ^= 0x01; }, IAP_STAGE_BAD_SUM,
                                IAP_APP_GOOD},
                      StageCase{"badSeal",
                                [](Staging &s) {
                                  s.Image()[0x100] ^= 0x01;
                                  s.Resum();
                                },
                                IAP_STAGE_BAD_SEAL, IAP_APP_BAD_CRC},
                      StageCase{"unsealed",
                                [](Staging &s) {
                                  s.image[IAP_SEAL_OFFSET / 4] = 0;
                                  s.Resum();
                                },
                                IAP_STAGE_BAD_SEAL, IAP_APP_NO_SEAL}),
    [](const ::testing::TestParamInfo<StageCase> &info) { return std::string(info.param.name); });

TEST(IapStageText, EachRefusalHasItsOwnText)
{
  IapStaged staged = {1, 2, kStagedBytes, IAP_APP_BAD_CRC};
  std::set<std::string> texts;
  for (UINT8 result : {IAP_STAGE_BAD_LENGTH, IAP_STAGE_BAD_SUM, IAP_STAGE_BAD_SEAL}) {
    texts.insert(IapStageText(&staged, result));
  }
  EXPECT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts.count(""), 0u);
}

}  // namespace
