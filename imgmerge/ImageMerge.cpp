#include "imgmerge/ImageMerge.h"

#include <algorithm>

#include "Buffers.h"

namespace {

constexpr SlotId kLayingOrder[] = {SlotId::Iap, SlotId::Lib, SlotId::User};

// ORs the slot's image into merged from its start address up; merged holds at least
// binSize bytes. Gives Merged once laid in, else why not.
MergeOutcome LayIn(FileSystem& files, const ImageSlot& slot, uint8_t* merged) {
    Buffer image = ReadBuffer(slot.binSize);
    if (!image) return MergeOutcome::NoMemory;
    FilePtr file = files.Open(slot.binPath, OpenMode::ReadExisting);
    size_t got = 0;
    if (!file || !file->Read(image.get(), slot.binSize, got) || got < slot.binSize)
        return MergeOutcome::SlotUnreadable;
    for (uint32_t address = slot.startAddress; address < slot.binSize; ++address) merged[address] |= image[address];
    return MergeOutcome::Merged;
}

}  // namespace

MergeReport MergeImages(const MergeEnvironment& environment, const ImageSlots& slots, uint32_t& mergedLength) {
    auto stop = [](MergeOutcome outcome, SlotId slot = SlotId::Iap) { return MergeReport{outcome, slot, {}}; };
    for (SlotId id : {SlotId::User, SlotId::Iap, SlotId::Lib})
        mergedLength = std::max(mergedLength, SlotOf(slots, id).binSize);
    if (mergedLength == 0) return stop(MergeOutcome::NothingToMerge);

    Buffer merged = ZeroedBuffer(mergedLength);
    if (!merged) return stop(MergeOutcome::NoMemory);
    for (SlotId id : kLayingOrder) {
        const ImageSlot& slot = SlotOf(slots, id);
        if (slot.binSize == 0) continue;
        const MergeOutcome laid = LayIn(environment.files, slot, merged.get());
        if (laid != MergeOutcome::Merged) return stop(laid, id);
    }

    // A cancelled save question writes nothing, like the other silent stops.
    const std::string name = environment.saveName.AskSaveName();
    if (name.empty()) return stop(MergeOutcome::Cancelled);
    MergeReport report{MergeOutcome::CannotCreate, SlotId::Iap, name + merge_text::kOutputExtension};
    FilePtr output = environment.files.Open(report.outputPath, OpenMode::ReadWriteCreateAlways);
    if (!output) return report;

    size_t written = 0;
    if (!output->Write(merged.get(), mergedLength, written)) written = 0;
    if (written == mergedLength) {
        environment.log.LogMessage(merge_text::kMerged, report.outputPath.c_str(), static_cast<int>(mergedLength));
        report.outcome = MergeOutcome::Merged;
    } else {
        environment.log.LogMessage(merge_text::kMergeFailed);
        report.outcome = MergeOutcome::WriteFailed;
    }
    return report;
}
