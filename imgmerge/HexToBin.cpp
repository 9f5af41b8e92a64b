#include "imgmerge/HexToBin.h"

#include "platform/ByteBuffer.h"
#include "imgmerge/BinImage.h"

namespace {

// Opens the BIN file for writing, asking first when it exists. Returns null
// when nothing is to be written; keepExisting tells whether the old file stands.
FilePtr OpenBinFile(const ConverterEnvironment& environment, const std::string& sourcePath,
                    const std::string& binPath, bool& keepExisting) {
    using namespace convert_text;
    keepExisting = false;
    OpenStatus status = OpenStatus::Failed;
    FilePtr bin = environment.files.Open(binPath, OpenMode::ReadWriteCreateNew, &status);
    if (bin) return bin;
    if (status != OpenStatus::Exists) {
        environment.log.LogMessage(kCreateFailed, binPath.c_str());
        return nullptr;
    }
    switch (environment.overwrite.Ask(kQuestionCaption, kQuestionText)) {
    case OverwriteAnswer::Yes:
        environment.log.LogMessage(kUsingExisting, binPath.c_str());
        bin = environment.files.Open(binPath, OpenMode::ReadWriteOverwrite);
        if (!bin) environment.log.LogMessage(kReopenFailed, binPath.c_str());
        return bin;
    case OverwriteAnswer::No:
        environment.log.LogMessage(kKeepExisting, sourcePath.c_str());
        // Opened only to prove the old file is there; it is closed unchanged.
        if (environment.files.Open(binPath, OpenMode::ReadWriteExisting))
            keepExisting = true;
        else
            environment.log.LogMessage(kOpenExistingFailed, binPath.c_str());
        return nullptr;
    case OverwriteAnswer::Cancel:
        break;
    }
    environment.log.LogMessage(kCancelled);
    return nullptr;
}

}  // namespace

void ConvertHexToBin(const ConverterEnvironment& environment, std::string& sourcePath, BinConversion& result,
                     HexFailure* hexFailure) {
    using namespace convert_text;
    Log& log = environment.log;
    log.LogMessage(kStart, sourcePath.c_str());
    result.binPath.clear();

    uint64_t hexSize = 0;
    // Zeroed for the parse, which reads the text into it piece by piece.
    const ByteBuffer image = ByteBuffer::Allocate(kBinImageSize);
    HexFileResult parsed{};
    {
        FilePtr source = environment.files.Open(sourcePath, OpenMode::ReadOpenAlways);
        if (!source) {
            log.LogMessage(kCannotOpen, sourcePath.c_str());
            return;
        }
        if (!source->Size(hexSize)) return;
        if (hexSize == 0) {
            log.LogMessage(kEmptyFile, sourcePath.c_str());
            return;
        }
        if (static_cast<size_t>(hexSize) != hexSize) return;
        // No memory ends the conversion like a failed read: without a message.
        if (image) {
            parsed = ParseHexTextFile(*source, hexSize, image.data());
            if (!parsed.readOk) return;
        }
    }
    UpperCasePath(sourcePath, environment.pathStyle);
    if (!image) return;

    const HexResult& hex = parsed.hex;
    if (hex.hasBase) result.startAddress = hex.baseAddress;
    if (!hex.ok) {
        if (hexFailure) *hexFailure = HexFailure{hex.error, parsed.where};
        log.LogMessage(kInvalidHex);
        return;
    }
    if (hex.imageEnd > kBinImageSize) {
        log.LogMessage(kTooLarge, static_cast<int>(kBinImageSize));
        return;
    }
    result.binSize = static_cast<uint32_t>((hex.imageEnd + 3) & ~uint64_t{3});

    const std::string binPath = BinPathFor(sourcePath, environment.pathStyle, environment.binFolder);
    bool keepExisting = false;
    FilePtr bin = OpenBinFile(environment, sourcePath, binPath, keepExisting);
    if (keepExisting) result.binPath = binPath;
    if (!bin) return;

    size_t written = 0;
    const bool wrote = bin->Write(image.data(), result.binSize, written);
    // Cut after a failed write too: the old file's tail must not follow what was written.
    const bool cut = bin->Truncate();
    if (!wrote) {
        log.LogMessage(kWriteFailed);
        return;
    }
    if (written < result.binSize) {
        log.LogMessage(kShortWrite, static_cast<int>(result.binSize - written));
        return;
    }
    if (!cut) {
        log.LogMessage(kWriteFailed);
        return;
    }
    result.binPath = binPath;
    log.LogMessage(kConverted, static_cast<int>(hexSize), static_cast<int>(result.binSize), binPath.c_str());
}
