#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Doubles.h"
#include "imgmerge/ImageMerge.h"

namespace {

using Bytes = MemoryFileSystem::Bytes;

class ImageMergeTest : public ::testing::Test {
 protected:
  ImageMergeTest()
  {
    log.SetWindow(&window);
    saveName.name = "out";
  }

  // A slot whose BIN file holds fill from start to size, and marker bytes below start.
  void SetSlot(SlotId id, const std::string &path, uint32_t start, uint32_t size, uint8_t fill)
  {
    Bytes bytes(size, fill);
    for (uint32_t a = 0; a < start && a < size; ++a) bytes[a] = 0xEE;
    memory.Put(path, bytes);
    SlotOf(slots, id) = ImageSlot{path, start, size};
  }

  MergeReport Merge() { return MergeImages(MergeEnvironment{memory, log, saveName}, slots, mergedLength); }

  void ExpectSilentStop(const MergeReport &report, MergeOutcome outcome)
  {
    EXPECT_EQ(report.outcome, outcome);
    EXPECT_TRUE(window.appends.empty());
    EXPECT_FALSE(memory.Exists("out.bin"));
    EXPECT_EQ(memory.OpenFiles(), 0);
  }

  MemoryFileSystem memory;
  FixedClock clock;
  RecordingWindow window;
  Log log{clock, nullptr};
  ScriptedSaveName saveName;
  ImageSlots slots;
  uint32_t mergedLength = 0;
};

TEST_F(ImageMergeTest, NoSlotDoesNothingAtAll)
{
  const size_t filesBefore = memory.FileCount();
  ExpectSilentStop(Merge(), MergeOutcome::NothingToMerge);
  EXPECT_EQ(saveName.asked, 0);
  EXPECT_EQ(memory.FileCount(), filesBefore);
}

TEST_F(ImageMergeTest, SlotsLandAtTheirOwnAddresses)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x2000, 0x11);
  SetSlot(SlotId::User, "USER.BIN", 0x8000, 0x10000, 0x22);
  const MergeReport report = Merge();
  EXPECT_EQ(report.outcome, MergeOutcome::Merged);
  EXPECT_EQ(report.outputPath, "out.bin");

  Bytes expected(0x10000, 0);
  std::fill(expected.begin(), expected.begin() + 0x2000, 0x11);
  std::fill(expected.begin() + 0x8000, expected.end(), 0x22);
  EXPECT_EQ(memory.Contents("out.bin"), expected);
  EXPECT_EQ(window.Messages(), std::vector<std::string>{"合并文件成功，文件另存为out.bin(65536Bytes)"});
  EXPECT_EQ(mergedLength, 0x10000u);
  EXPECT_EQ(memory.OpenFiles(), 0);
}

TEST_F(ImageMergeTest, OverlappingBytesAreOredNotReplaced)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x100, 0x0F);
  SetSlot(SlotId::Lib, "LIB.BIN", 0x80, 0x200, 0x30);
  SetSlot(SlotId::User, "USER.BIN", 0xC0, 0x100, 0xC0);
  ASSERT_EQ(Merge().outcome, MergeOutcome::Merged);
  const Bytes &merged = memory.Contents("out.bin");
  ASSERT_EQ(merged.size(), 0x200u);
  EXPECT_EQ(merged[0x7F], 0x0F);
  EXPECT_EQ(merged[0x80], 0x3F);
  EXPECT_EQ(merged[0xC0], 0xFF);
  EXPECT_EQ(merged[0x100], 0x30);
}

TEST_F(ImageMergeTest, BytesBelowAStartAddressAreNotLaidIn)
{
  SetSlot(SlotId::User, "USER.BIN", 0x40, 0x80, 0x01);  // 0xEE below 0x40
  ASSERT_EQ(Merge().outcome, MergeOutcome::Merged);
  const Bytes &merged = memory.Contents("out.bin");
  EXPECT_EQ(merged[0x3F], 0x00);
  EXPECT_EQ(merged[0x40], 0x01);
}

TEST_F(ImageMergeTest, SlotsAreLaidInIapLibUser)
{
  // Two unreadable slots: the one laid in first is the one that stops the merge.
  SlotOf(slots, SlotId::User) = ImageSlot{"USER.BIN", 0, 4};
  SlotOf(slots, SlotId::Lib) = ImageSlot{"LIB.BIN", 0, 4};
  EXPECT_EQ(Merge().slot, SlotId::Lib);
  SlotOf(slots, SlotId::Iap) = ImageSlot{"IAP.BIN", 0, 4};
  EXPECT_EQ(Merge().slot, SlotId::Iap);
  EXPECT_EQ(saveName.asked, 0);
}

TEST_F(ImageMergeTest, UnreadableSlotStopsSilently)
{
  struct Case {
    const char *name;
    void (*spoil)(MemoryFileSystem &, ImageSlot &);
  };
  const Case cases[] = {
      {"shrunk", [](MemoryFileSystem &m, ImageSlot &s) { m.Put(s.binPath, Bytes(s.binSize - 1, 1)); }},
      {"read fails",
       [](MemoryFileSystem &m, ImageSlot &s) { m.FaultsFor(s.binPath).read = {FileErrorKind::ReadFailed}; }},
      {"empty path after a cancel", [](MemoryFileSystem &, ImageSlot &s) { s.binPath.clear(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    memory.FaultsFor("USER.BIN") = MemoryFileSystem::Faults{};
    SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x100, 1);
    SetSlot(SlotId::User, "USER.BIN", 0x100, 0x200, 2);
    c.spoil(memory, SlotOf(slots, SlotId::User));
    ExpectSilentStop(Merge(), MergeOutcome::SlotUnreadable);
    EXPECT_EQ(saveName.asked, 0);
  }
}

TEST_F(ImageMergeTest, AnUnreadableSlotsReasonIsReported)
{
  struct Case {
    const char *name;
    void (*spoil)(MemoryFileSystem &, ImageSlot &);
    FileErrorKind kind;
  };
  const Case cases[] = {
      {"shrunk", [](MemoryFileSystem &m, ImageSlot &s) { m.Put(s.binPath, Bytes(s.binSize - 1, 1)); },
       FileErrorKind::ShortRead},
      {"read fails",
       [](MemoryFileSystem &m, ImageSlot &s) { m.FaultsFor(s.binPath).read = {FileErrorKind::ReadFailed}; },
       FileErrorKind::ReadFailed},
      {"locked",
       [](MemoryFileSystem &m, ImageSlot &s) { m.FaultsFor(s.binPath).open = {FileErrorKind::PermissionDenied}; },
       FileErrorKind::PermissionDenied},
      {"deleted", [](MemoryFileSystem &, ImageSlot &s) { s.binPath = "GONE.BIN"; }, FileErrorKind::NotFound},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    memory.FaultsFor("USER.BIN") = MemoryFileSystem::Faults{};
    SetSlot(SlotId::User, "USER.BIN", 0x100, 0x200, 2);
    c.spoil(memory, SlotOf(slots, SlotId::User));
    const MergeReport report = Merge();
    EXPECT_EQ(report.outcome, MergeOutcome::SlotUnreadable);
    EXPECT_EQ(report.slot, SlotId::User);
    EXPECT_EQ(report.fileError.kind, c.kind);
  }
}

TEST_F(ImageMergeTest, TheOutputsReasonIsReported)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x100, 1);
  memory.FaultsFor("out.bin").open = {FileErrorKind::IsDirectory};
  MergeReport report = Merge();
  EXPECT_EQ(report.outcome, MergeOutcome::CannotCreate);
  EXPECT_EQ(report.fileError.kind, FileErrorKind::IsDirectory);

  memory.FaultsFor("out.bin") = MemoryFileSystem::Faults{};
  memory.FaultsFor("out.bin").writeLimit = 0x10;
  report = Merge();
  EXPECT_EQ(report.outcome, MergeOutcome::WriteFailed);
  EXPECT_EQ(report.fileError.kind, FileErrorKind::ShortWrite);

  memory.FaultsFor("out.bin") = MemoryFileSystem::Faults{};
  memory.FaultsFor("out.bin").truncate = {FileErrorKind::WriteFailed, "Input/output error"};
  report = Merge();
  EXPECT_EQ(report.outcome, MergeOutcome::WriteFailed);
  EXPECT_EQ(report.fileError.Text(), "Input/output error");

  memory.FaultsFor("out.bin") = MemoryFileSystem::Faults{};
  report = Merge();
  EXPECT_EQ(report.outcome, MergeOutcome::Merged);
  EXPECT_FALSE(report.fileError.failed());
}

TEST_F(ImageMergeTest, DeletedBinFileStopsSilentlyAndIsNotRecreated)
{
  SlotOf(slots, SlotId::Lib) = ImageSlot{"LIB.BIN", 0, 0x100};
  ExpectSilentStop(Merge(), MergeOutcome::SlotUnreadable);
  EXPECT_FALSE(memory.Exists("LIB.BIN"));
}

TEST_F(ImageMergeTest, GrownBinFileIsReadOnlyUpToItsSize)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x10, 7);
  memory.Put("IAP.BIN", Bytes(0x40, 7));
  ASSERT_EQ(Merge().outcome, MergeOutcome::Merged);
  EXPECT_EQ(memory.Contents("out.bin"), Bytes(0x10, 7));
}

TEST_F(ImageMergeTest, MergedLengthIsNeverLowered)
{
  SetSlot(SlotId::User, "USER.BIN", 0, 0x40000, 0x5A);
  ASSERT_EQ(Merge().outcome, MergeOutcome::Merged);
  SetSlot(SlotId::User, "USER.BIN", 0, 0x1000, 0x33);
  ASSERT_EQ(Merge().outcome, MergeOutcome::Merged);
  Bytes expected(0x40000, 0);
  std::fill(expected.begin(), expected.begin() + 0x1000, 0x33);
  EXPECT_EQ(memory.Contents("out.bin"), expected);
  EXPECT_EQ(window.Messages().back(), "合并文件成功，文件另存为out.bin(262144Bytes)");
}

TEST_F(ImageMergeTest, CancelledSaveQuestionWritesNothing)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x10, 1);
  saveName.name.clear();
  ExpectSilentStop(Merge(), MergeOutcome::Cancelled);
  EXPECT_FALSE(memory.Exists(".bin"));
  EXPECT_EQ(saveName.asked, 1);
}

TEST_F(ImageMergeTest, ChosenNameAlwaysGetsBinAppended)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x10, 1);
  saveName.name = "flash.bin";
  EXPECT_EQ(Merge().outputPath, "flash.bin.bin");
  EXPECT_TRUE(memory.Exists("flash.bin.bin"));
}

TEST_F(ImageMergeTest, OutputThatCannotBeCreatedStopsSilently)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x10, 1);
  memory.FaultsFor("out.bin").open = {FileErrorKind::PermissionDenied};
  ExpectSilentStop(Merge(), MergeOutcome::CannotCreate);
}

TEST_F(ImageMergeTest, ShortOrFailedWriteLogsTheFailureLine)
{
  SetSlot(SlotId::Iap, "IAP.BIN", 0, 0x100, 1);
  memory.FaultsFor("out.bin").writeLimit = 0xFF;
  EXPECT_EQ(Merge().outcome, MergeOutcome::WriteFailed);
  memory.FaultsFor("out.bin") = MemoryFileSystem::Faults{};
  memory.FaultsFor("out.bin").write = {FileErrorKind::WriteFailed};
  EXPECT_EQ(Merge().outcome, MergeOutcome::WriteFailed);
  EXPECT_EQ(window.Messages(), (std::vector<std::string>{"合并文件失败!", "合并文件失败!"}));
  EXPECT_EQ(memory.OpenFiles(), 0);
}

}  // namespace
