#include "upgen/ImageLoader.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "hexfile/HexFile.h"
#include "platform/PathParts.h"

namespace {

// Shared by both HEX entry points so that they accept the same input. HEX data must end by 307200,
// while a BIN may fill all 409584 bytes.
constexpr HexLayout kUpgenLayout{true, kHexImageLimit, kImageAreaSize};

bool ContainsNoCase(const std::string &haystack, const char *needle)
{
  const size_t n = std::strlen(needle);
  auto equal = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  return std::search(haystack.begin(), haystack.end(), needle, needle + n, equal) != haystack.end();
}

bool Fail(LoadFailure *failure, LoadError error)
{
  if (failure) failure->error = error;
  return false;
}

bool FailFile(LoadFailure *failure, LoadError error, FileError why)
{
  if (failure) failure->file = std::move(why);
  return Fail(failure, error);
}

}  // namespace

ImageFormat FormatFromPath(const std::string &path)
{
  // Only the file name decides: a folder called x.hex.old must not. The
  // dialog's paths are Windows paths, and the command line keeps its rule.
  const std::string name = path.substr(FileNameStart(path, PathStyle::Windows));
  if (ContainsNoCase(name, ".HEX")) return ImageFormat::Hex;
  if (ContainsNoCase(name, ".BIN")) return ImageFormat::Bin;
  return ImageFormat::Unknown;
}

bool ParseHexImage(const char *text, size_t length, uint8_t *area, uint32_t &imageLength, HexResult *detail)
{
  const HexResult result = ParseHex(text, length, area, kUpgenLayout);
  if (detail) *detail = result;
  if (!result.ok) return false;
  imageLength = static_cast<uint32_t>(result.imageEnd);
  return true;
}

bool LoadImageFile(FileSystem &files, const std::string &path, uint8_t *area, uint32_t &imageLength,
                   LoadFailure *failure)
{
  FileError opened;
  FilePtr file = files.Open(path, OpenMode::ReadOpenAlways, &opened);
  if (!file) return FailFile(failure, LoadError::CannotOpen, std::move(opened));
  return LoadImageFile(*file, path, area, imageLength, failure);
}

bool LoadImageFile(File &file, const std::string &path, uint8_t *area, uint32_t &imageLength, LoadFailure *failure)
{
  uint64_t size = 0;
  if (FileError sized = file.Size(size); sized.failed()) return FailFile(failure, LoadError::ReadFailed, sized);
  if (size == 0) return Fail(failure, LoadError::EmptyFile);

  const ImageFormat format = FormatFromPath(path);
  if (format == ImageFormat::Unknown) return Fail(failure, LoadError::UnknownFormat);
  if (format == ImageFormat::Bin && size > kImageAreaSize) {
    if (failure) failure->fileSize = size;
    return Fail(failure, LoadError::BinTooLarge);
  }

  uint32_t length = 0;
  if (format == ImageFormat::Hex) {
    const HexFileResult hex = ParseHexFile(file, size, area, kUpgenLayout);
    if (!hex.readOk) return FailFile(failure, LoadError::ReadFailed, hex.readError);
    if (!hex.hex.ok) {
      if (failure) {
        failure->hex = hex.hex;
        failure->where = hex.where;
      }
      return Fail(failure, LoadError::BadHex);
    }
    length = static_cast<uint32_t>(hex.hex.imageEnd);
  } else {
    // Straight into the area: no buffer between.
    const size_t byteCount = static_cast<size_t>(size);
    if (FileError read = file.ReadExactly(area, byteCount); read.failed())
      return FailFile(failure, LoadError::ReadFailed, read);
    length = static_cast<uint32_t>(byteCount);
  }

  // Pad with zeros to a multiple of 4: the area is zeroed, so only the length moves.
  imageLength = (length + 3u) & ~3u;
  return true;
}

std::string DescribeLoadFailure(const std::string &path, const LoadFailure &failure)
{
  const std::string reason = failure.file.failed() ? ": " + failure.file.Text() : std::string();
  switch (failure.error) {
    case LoadError::None:
      return path + ": no error";
    case LoadError::CannotOpen:
      return path + ": cannot open the file" + reason;
    case LoadError::EmptyFile:
      return path + ": the file is empty";
    case LoadError::ReadFailed:
      return path + ": cannot read the file" + reason;
    case LoadError::UnknownFormat:
      return path + ": the file name holds neither .hex nor .bin";
    case LoadError::BinTooLarge:
      return path + ": BIN file of " + std::to_string(failure.fileSize) + " bytes exceeds the " +
             std::to_string(kImageAreaSize) + "-byte image area";
    case LoadError::BadHex: {
      std::string text = path + ":" + std::to_string(failure.where.line) + ":" + std::to_string(failure.where.column) +
                         ": " + HexErrorText(failure.hex.error);
      if (failure.hex.error == HexError::BadRecordType) {
        static const char digits[] = "0123456789ABCDEF";
        text += " 0x";
        text += digits[failure.hex.recordType >> 4];
        text += digits[failure.hex.recordType & 15];
      } else if (failure.hex.error == HexError::BeyondLimit) {
        text += " of " + std::to_string(kHexImageLimit) + " bytes";
      }
      return text;
    }
  }
  return path + ": unknown error";
}
