// Lays the BIN images of the three slots over one another at their own
// addresses and saves the result as one flash image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "imgmerge/Log.h"
#include "platform/FileSystem.h"

// The log lines, byte for byte (UTF-8).
namespace merge_text {
inline constexpr char kMerged[] = "合并文件成功，文件另存为%s(%dBytes)";
inline constexpr char kMergeFailed[] = "合并文件失败!";
inline constexpr char kOutputExtension[] = ".bin";
}  // namespace merge_text

enum class SlotId : uint8_t { Iap, User, Lib };
constexpr size_t kSlotCount = 3;

// What a slot keeps of its last conversion; a binSize of 0 keeps it out of merges.
struct ImageSlot {
  std::string binPath;
  uint32_t startAddress = 0;
  uint32_t binSize = 0;
};

// Indexed by SlotId.
using ImageSlots = std::array<ImageSlot, kSlotCount>;

inline const ImageSlot &SlotOf(const ImageSlots &slots, SlotId id)
{
  return slots[static_cast<size_t>(id)];
}
inline ImageSlot &SlotOf(ImageSlots &slots, SlotId id)
{
  return slots[static_cast<size_t>(id)];
}

// Asks for the output name; empty when the question was cancelled.
class SaveNameQuestion {
 public:
  virtual ~SaveNameQuestion() = default;
  virtual std::string AskSaveName() = 0;
};

struct MergeEnvironment {
  FileSystem &files;
  Log &log;
  SaveNameQuestion &saveName;
  bool nameMayEndInExtension = false;  // a name already ending in ".bin" (any case) is used as it is
};

enum class MergeOutcome : uint8_t {
  NothingToMerge,
  NoMemory,
  SlotUnreadable,  // a slot's BIN file is missing, unreadable or shorter than its size
  Cancelled,  // no output name was given
  CannotCreate,
  WriteFailed,  // "合并文件失败!" was logged
  Merged,  // the success line was logged
};

// Only Merged and WriteFailed leave a log line; every other outcome is silent.
struct MergeReport {
  MergeOutcome outcome;
  SlotId slot = SlotId::Iap;  // with NoMemory or SlotUnreadable while laying in a slot
  std::string outputPath;  // once the name is known
  // With SlotUnreadable (of the slot's BIN file), CannotCreate and
  // WriteFailed (of the output): the file layer's reason.
  FileError fileError = FileError{};
};

// mergedLength lives as long as the tool and is raised, never lowered, to
// the greatest slot size: a later merge of smaller images writes the old length.
MergeReport MergeImages(const MergeEnvironment &environment, const ImageSlots &slots, uint32_t &mergedLength);
