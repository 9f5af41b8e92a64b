// The upgrade image: a 16-byte header (marker, version, big-endian length
// and byte-sum checksum) followed by the loaded image, and the convert
// command that writes it beside its input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"
#include "upgen/ImageLoader.h"

constexpr size_t kUpgradeHeaderSize = 16;
constexpr size_t kOutputBufferSize = 409600;
constexpr uint8_t kUpgradeMarker1 = 0xAA;
constexpr uint8_t kUpgradeMarker2 = 0xBB;

// The status line's texts, byte for byte (UTF-8).
namespace upgen_status {
inline constexpr char kStart[] = "开始转换文件...";
inline constexpr char kNoMemory[] = "申请内存失败!";
inline constexpr char kNoPath[] = "请先选择目标文件!";
inline constexpr char kLoadFailed[] = "HEX转BIN失败!";
inline constexpr char kCreateFailed[] = "创建转换文件失败!";
inline constexpr char kWriteFailed[] = "写文件失败!";
inline constexpr char kConverted[] = "转换文件成功，新文件名为原文件名+“.bin”后缀!";
}  // namespace upgen_status

struct UpgradeHeader {
  uint8_t marker[2];
  uint8_t major;
  uint8_t minor;
  uint32_t length;
  uint32_t checksum;
  uint32_t reserved;
};

uint32_t ImageChecksum(const uint8_t *image, size_t length);

void BuildUpgradeHeader(uint8_t major, uint8_t minor, const uint8_t *image, uint32_t length,
                        uint8_t header[kUpgradeHeaderSize]);

UpgradeHeader ReadUpgradeHeader(const uint8_t header[kUpgradeHeaderSize]);

// The input path with ".bin" appended to the whole of it.
std::string UpgradeImagePath(const std::string &pathText);

// What a command line wants to know beyond the status text.
struct ConvertDetail {
  LoadFailure load;  // when the load failed
  std::string outputPath;  // once the output name is known
  UpgradeHeader header{};  // once the header is built
  FileError output;  // with CreateFailed and WriteFailed: the file layer's reason
};

// How the convert command ended; ConvertStatusText gives its status line.
enum class ConvertStatus { Converted, NoMemory, NoPath, LoadFailed, CreateFailed, WriteFailed };
const char *ConvertStatusText(ConvertStatus status);

// Runs the convert command on the path text. outputPath, when not empty,
// replaces UpgradeImagePath(pathText).
ConvertStatus ConvertToUpgradeImage(FileSystem &files, const std::string &pathText, uint8_t major, uint8_t minor,
                                    ConvertDetail *detail = nullptr, const std::string &outputPath = std::string());

// The same on an input the caller has opened already (a command line that
// must not create an absent one); it is closed once loaded.
ConvertStatus ConvertToUpgradeImage(FileSystem &files, FilePtr input, const std::string &pathText, uint8_t major,
                                    uint8_t minor, ConvertDetail *detail = nullptr,
                                    const std::string &outputPath = std::string());
