// Why a call of the file layer failed: a kind that code can act on, and the
// system's own words for it where the system gave any.
#pragma once

#include <cstdint>
#include <string>

enum class FileErrorKind : uint8_t {
  None,  // the call succeeded
  NotFound,  // the file, or a folder on its path, is absent
  Exists,  // a create-new found the file there
  PermissionDenied,
  IsDirectory,  // the name is a folder's
  NotDirectory,  // a part of the path that must be a folder is a file
  BadName,  // no file can have this name (empty, not UTF-8, too long)
  ReadFailed,
  ShortRead,  // the file ended before the bytes asked for (shortened meanwhile)
  WriteFailed,  // a full disk among others: the system's words tell
  ShortWrite,  // the write took fewer bytes than given, and said nothing
  Other,
};

struct FileError {
  FileErrorKind kind = FileErrorKind::None;
  // The system's own words ("No such file or directory"); empty when it
  // gave none or the failure is the layer's own finding.
  std::string systemText = std::string();

  bool failed() const { return kind != FileErrorKind::None; }

  // What a user reads: the system's words, else the kind's own, worded as
  // the C library on Linux words its errors.
  std::string Text() const
  {
    if (!systemText.empty()) return systemText;
    switch (kind) {
      case FileErrorKind::None:
        return "Success";
      case FileErrorKind::NotFound:
        return "No such file or directory";
      case FileErrorKind::Exists:
        return "File exists";
      case FileErrorKind::PermissionDenied:
        return "Permission denied";
      case FileErrorKind::IsDirectory:
        return "Is a directory";
      case FileErrorKind::NotDirectory:
        return "Not a directory";
      case FileErrorKind::BadName:
        return "Invalid file name";
      case FileErrorKind::ReadFailed:
        return "Read error";
      case FileErrorKind::ShortRead:
        return "The file ended early";
      case FileErrorKind::WriteFailed:
        return "Write error";
      case FileErrorKind::ShortWrite:
        return "Not every byte was written";
      case FileErrorKind::Other:
        break;
    }
    return "Unknown error";
  }
};
