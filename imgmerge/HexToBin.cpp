#include "imgmerge/HexToBin.h"

#include "platform/ByteBuffer.h"
#include "imgmerge/BinImage.h"

namespace {

// Opens the BIN file for writing, asking first when it exists. Returns null
// when nothing is to be written, with the outcome that ends the conversion
// (and why the file layer failed, if it did).
FilePtr OpenBinFile(const ConverterEnvironment &environment, const std::string &sourcePath, const std::string &binPath,
                    ConversionOutcome &outcome, FileError &error)
{
  using namespace convert_text;
  outcome = ConversionOutcome::BinFailed;
  FilePtr bin = environment.files.Open(binPath, OpenMode::ReadWriteCreateNew, &error);
  if (bin) return bin;
  if (error.kind != FileErrorKind::Exists) {
    environment.log.LogMessage(kCreateFailed, binPath.c_str());
    return nullptr;
  }
  error = FileError{};
  switch (environment.overwrite.Ask(kQuestionCaption, kQuestionText)) {
    case OverwriteAnswer::Yes:
      environment.log.LogMessage(kUsingExisting, binPath.c_str());
      bin = environment.files.Open(binPath, OpenMode::ReadWriteOverwrite, &error);
      if (!bin) environment.log.LogMessage(kReopenFailed, binPath.c_str());
      return bin;
    case OverwriteAnswer::No:
      environment.log.LogMessage(kKeepExisting, sourcePath.c_str());
      // Opened only to prove the old file is there; it is closed unchanged.
      if (environment.files.Open(binPath, OpenMode::ReadWriteExisting, &error))
        outcome = ConversionOutcome::KeptExisting;
      else
        environment.log.LogMessage(kOpenExistingFailed, binPath.c_str());
      return nullptr;
    case OverwriteAnswer::Cancel:
      break;
  }
  environment.log.LogMessage(kCancelled);
  outcome = ConversionOutcome::Cancelled;
  return nullptr;
}

// The conversion once the start line is logged and the source is open.
BinConversion ConvertSource(const ConverterEnvironment &environment, FilePtr source, std::string &sourcePath)
{
  using namespace convert_text;
  Log &log = environment.log;
  BinConversion result;
  auto sourceFailed = [&](FileError why) {
    result.fileError = std::move(why);
    return result;
  };

  uint64_t hexSize = 0;
  // Zeroed for the parse, which reads the text into it piece by piece.
  const ByteBuffer image = ByteBuffer::Allocate(kBinImageSize);
  HexFileResult parsed{};
  if (FileError sized = source->Size(hexSize); sized.failed()) return sourceFailed(std::move(sized));
  if (hexSize == 0) {
    log.LogMessage(kEmptyFile, sourcePath.c_str());
    return result;
  }
  if (static_cast<size_t>(hexSize) != hexSize) return result;
  // No memory ends the conversion like a failed read: without a message.
  if (image) {
    parsed = ParseHexTextFile(*source, hexSize, image.data());
    if (!parsed.readOk) return sourceFailed(parsed.readError);
  }
  source.reset();  // closed before the BIN file is opened
  UpperCasePath(sourcePath, environment.pathStyle);
  if (!image) return result;

  const HexResult &hex = parsed.hex;
  if (hex.hasBase) result.startAddress = hex.baseAddress;
  if (!hex.ok) {
    result.outcome = ConversionOutcome::InvalidHex;
    result.hexFailure = HexFailure{hex.error, parsed.where};
    log.LogMessage(kInvalidHex);
    return result;
  }
  if (hex.imageEnd > kBinImageSize) {
    result.outcome = ConversionOutcome::TooLarge;
    log.LogMessage(kTooLarge, static_cast<int>(kBinImageSize));
    return result;
  }
  result.binSize = static_cast<uint32_t>((hex.imageEnd + 3) & ~uint64_t{3});

  const std::string binPath = BinPathFor(sourcePath, environment.pathStyle, environment.binFolder);
  FilePtr bin = OpenBinFile(environment, sourcePath, binPath, result.outcome, result.fileError);
  if (result.outcome == ConversionOutcome::KeptExisting) result.binPath = binPath;
  if (!bin) return result;

  size_t written = 0;
  FileError wrote = bin->Write(image.data(), result.binSize, written);
  // Cut after a failed write too: the old file's tail must not follow what was written.
  FileError cut = bin->Truncate();
  if (wrote.failed()) {
    result.fileError = std::move(wrote);
    log.LogMessage(kWriteFailed);
    return result;
  }
  if (written < result.binSize) {
    result.fileError = FileError{FileErrorKind::ShortWrite};
    log.LogMessage(kShortWrite, static_cast<int>(result.binSize - written));
    return result;
  }
  if (cut.failed()) {
    result.fileError = std::move(cut);
    log.LogMessage(kWriteFailed);
    return result;
  }
  result.outcome = ConversionOutcome::Converted;
  result.binPath = binPath;
  log.LogMessage(kConverted, static_cast<int>(hexSize), static_cast<int>(result.binSize), binPath.c_str());
  return result;
}

}  // namespace

BinConversion ConvertHexToBin(const ConverterEnvironment &environment, std::string &sourcePath)
{
  environment.log.LogMessage(convert_text::kStart, sourcePath.c_str());
  FileError opened;
  FilePtr source = environment.files.Open(sourcePath, OpenMode::ReadOpenAlways, &opened);
  if (!source) {
    environment.log.LogMessage(convert_text::kCannotOpen, sourcePath.c_str());
    BinConversion result;
    result.fileError = std::move(opened);
    return result;
  }
  return ConvertSource(environment, std::move(source), sourcePath);
}

BinConversion ConvertHexToBin(const ConverterEnvironment &environment, FilePtr source, std::string &sourcePath)
{
  environment.log.LogMessage(convert_text::kStart, sourcePath.c_str());
  return ConvertSource(environment, std::move(source), sourcePath);
}
