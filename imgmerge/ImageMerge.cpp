#include "imgmerge/ImageMerge.h"

#include <algorithm>
#include <cctype>

#include "platform/ByteBuffer.h"

namespace {

constexpr SlotId kLayingOrder[] = {SlotId::Iap, SlotId::Lib, SlotId::User};

// ORs the slot's image into merged from its start address up; merged holds at least
// binSize bytes. None once laid in, else why the slot's file is unreadable.
FileError LayIn(FileSystem &files, const ImageSlot &slot, uint8_t *merged)
{
  FileError error;
  FilePtr file = files.Open(slot.binPath, OpenMode::ReadExisting, &error);
  if (!file) return error;
  // Through one small buffer for every slot; a file shrunk below the size the
  // conversion reported is unreadable.
  static uint8_t piece[64 * 1024];
  for (uint32_t at = 0; at < slot.binSize;) {
    const uint32_t count = std::min<uint32_t>(sizeof piece, slot.binSize - at);
    if ((error = file->ReadExactly(piece, count)).failed()) return error;
    for (uint32_t address = std::max(at, slot.startAddress); address < at + count; ++address)
      merged[address] |= piece[address - at];
    at += count;
  }
  return error;
}

bool EndsInExtension(const std::string &name)
{
  const std::string extension = merge_text::kOutputExtension;
  if (name.size() < extension.size()) return false;
  return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                    [](char a, char b) {
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

MergeReport MergeImages(const MergeEnvironment &environment, const ImageSlots &slots, uint32_t &mergedLength)
{
  auto stop = [](MergeOutcome outcome, SlotId slot = SlotId::Iap, FileError why = FileError{}) {
    return MergeReport{outcome, slot, {}, std::move(why)};
  };
  for (SlotId id : {SlotId::User, SlotId::Iap, SlotId::Lib})
    mergedLength = std::max(mergedLength, SlotOf(slots, id).binSize);
  if (mergedLength == 0) return stop(MergeOutcome::NothingToMerge);

  const ByteBuffer merged = ByteBuffer::Allocate(mergedLength);
  if (!merged) return stop(MergeOutcome::NoMemory);
  for (SlotId id : kLayingOrder) {
    const ImageSlot &slot = SlotOf(slots, id);
    if (slot.binSize == 0) continue;
    FileError unreadable = LayIn(environment.files, slot, merged.data());
    if (unreadable.failed()) return stop(MergeOutcome::SlotUnreadable, id, std::move(unreadable));
  }

  // A cancelled save question writes nothing, like the other silent stops.
  const std::string name = environment.saveName.AskSaveName();
  if (name.empty()) return stop(MergeOutcome::Cancelled);
  MergeReport report{
      MergeOutcome::CannotCreate, SlotId::Iap,
      environment.nameMayEndInExtension && EndsInExtension(name) ? name : name + merge_text::kOutputExtension};
  FilePtr output = environment.files.Open(report.outputPath, OpenMode::ReadWriteOverwrite, &report.fileError);
  if (!output) return report;

  size_t written = 0;
  report.fileError = output->Write(merged.data(), mergedLength, written);
  if (!report.fileError.failed() && written != mergedLength) report.fileError.kind = FileErrorKind::ShortWrite;
  // Cut after a failed write too: the old file's tail must not follow what was written.
  FileError cut = output->Truncate();
  if (!report.fileError.failed()) report.fileError = std::move(cut);
  if (!report.fileError.failed()) {
    environment.log.LogMessage(merge_text::kMerged, report.outputPath.c_str(), static_cast<int>(mergedLength));
    report.outcome = MergeOutcome::Merged;
  } else {
    environment.log.LogMessage(merge_text::kMergeFailed);
    report.outcome = MergeOutcome::WriteFailed;
  }
  return report;
}
