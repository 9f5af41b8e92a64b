// Converts one Intel HEX file into a flat BIN file beside it, reporting every
// step in the log. Used once per image slot when its HEX file is picked.
#pragma once

#include <cstdint>
#include <string>

#include "hexfile/HexParser.h"
#include "imgmerge/Log.h"
#include "imgmerge/PathRules.h"
#include "platform/FileSystem.h"

// The log lines, byte for byte (UTF-8).
namespace convert_text {
inline constexpr char kStart[] = "开始将%s文件转成BIN格式";
inline constexpr char kCannotOpen[] = "无法打开文件%s";
inline constexpr char kEmptyFile[] = "空白文件%s";
inline constexpr char kInvalidHex[] = "无效的HEX文件.";
inline constexpr char kTooLarge[] = "文件不能超过%d字节";
inline constexpr char kCreateFailed[] = "创建BIN文件失败:%s";
inline constexpr char kUsingExisting[] = "使用现有BIN文件%s";
inline constexpr char kReopenFailed[] = "重新打开BIN文件失败:%s";
inline constexpr char kKeepExisting[] = "不转换，使用现有文件%s";
inline constexpr char kOpenExistingFailed[] = "打开现有BIN文件失败:%s";
inline constexpr char kCancelled[] = "取消HEX转BIN操作";
inline constexpr char kWriteFailed[] = "写BIN文件失败";
inline constexpr char kShortWrite[] = "有%dB数据未能全部写入BIN文件";
inline constexpr char kConverted[] = "HEX已成功转成BIN格式(%dB=>%dB).\r\n,BIN数据并保存在%s";

inline constexpr char kQuestionCaption[] = "HEX转BIN";
inline constexpr char kQuestionText[] = "BIN文件已存在,是否覆盖原文件?\n";
}  // namespace convert_text

enum class OverwriteAnswer : uint8_t { Yes, No, Cancel };

// Asked when the BIN file exists already.
class OverwriteQuestion {
 public:
  virtual ~OverwriteQuestion() = default;
  virtual OverwriteAnswer Ask(const char *caption, const char *text) = 0;
};

// Why a parse failed, and where in the text.
struct HexFailure {
  HexError error = HexError::None;
  TextPosition where{0, 0};
};

// How a conversion ended; the log has told the user in its own words.
enum class ConversionOutcome : uint8_t {
  Converted,  // the BIN file holds the new image
  KeptExisting,  // the BIN file existed and was kept, as answered
  Cancelled,  // the BIN file existed and the conversion was cancelled
  SourceFailed,  // the HEX file could not be opened or read, or was empty
  InvalidHex,  // the text is not Intel HEX: see hexFailure
  TooLarge,  // the image would pass the BIN file's limit
  BinFailed,  // the BIN file could not be created, opened or written
};

struct BinConversion {
  ConversionOutcome outcome = ConversionOutcome::SourceFailed;
  std::string binPath;  // empty unless a BIN file resulted (converted or kept)
  uint32_t startAddress = 0;  // address of the first data record, once read
  uint32_t binSize = 0;  // image length rounded up to 4, once it passed its size test
  HexFailure hexFailure;  // with InvalidHex
  // With SourceFailed (of the HEX file) and BinFailed (of the BIN file): the
  // file layer's reason; none when the layer did not fail (an empty source).
  FileError fileError;
};

struct ConverterEnvironment {
  FileSystem &files;
  Log &log;
  OverwriteQuestion &overwrite;
  PathStyle pathStyle;
  std::string binFolder = std::string();  // when not empty, the BIN file goes here instead of beside its source
};

// Runs the conversion. sourcePath is upper-cased in place once the file has been read.
BinConversion ConvertHexToBin(const ConverterEnvironment &environment, std::string &sourcePath);

// The same on a source the caller has opened already (a command line that
// must not create an absent one); it is closed once read.
BinConversion ConvertHexToBin(const ConverterEnvironment &environment, FilePtr source, std::string &sourcePath);
