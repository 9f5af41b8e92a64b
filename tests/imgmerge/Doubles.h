// Test doubles for the assembler's injected pieces.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MemoryFileSystem.h"
#include "imgmerge/HexToBin.h"
#include "imgmerge/ImageMerge.h"
#include "imgmerge/Log.h"

class FixedClock final : public LogClock {
 public:
  LocalTime time{14, 5, 9, 42};
  LocalTime Now() override { return time; }
};

class RecordingDebugOutput final : public DebugOutput {
 public:
  std::vector<std::string> lines;
  void Write(const std::string &line) override { lines.push_back(line); }
};

class RecordingWindow final : public LogWindow {
 public:
  struct Append {
    int controlId;
    std::string text;
  };
  std::vector<Append> appends;
  void AppendAtEnd(int controlId, const std::string &text) override { appends.push_back({controlId, text}); }

  // The message of every appended line: without its number, time and line end.
  std::vector<std::string> Messages() const
  {
    std::vector<std::string> messages;
    for (const Append &append : appends) {
      const size_t start = append.text.find(">> ");
      std::string message = append.text.substr(start == std::string::npos ? 0 : start + 3);
      if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0)
        message.resize(message.size() - 2);
      messages.push_back(message);
    }
    return messages;
  }
};

class ScriptedOverwrite final : public OverwriteQuestion {
 public:
  std::deque<OverwriteAnswer> answers;
  std::vector<std::pair<std::string, std::string>> asked;  // caption, text
  OverwriteAnswer Ask(const char *caption, const char *text) override
  {
    asked.emplace_back(caption, text);
    if (answers.empty()) return OverwriteAnswer::Cancel;
    const OverwriteAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class ScriptedSaveName final : public SaveNameQuestion {
 public:
  std::string name;
  int asked = 0;
  std::string AskSaveName() override
  {
    ++asked;
    return name;
  }
};

// Fails opens of chosen paths in chosen modes only, passing the rest to a MemoryFileSystem.
class ModeFaultFileSystem final : public FileSystem {
 public:
  explicit ModeFaultFileSystem(MemoryFileSystem &files) : files_(files) {}
  void FailOpen(const std::string &path, OpenMode mode, FileError why = {FileErrorKind::PermissionDenied})
  {
    failing_[{path, mode}] = std::move(why);
  }

  FilePtr Open(const std::string &path, OpenMode mode, FileError *error) override
  {
    const auto failing = failing_.find({path, mode});
    if (failing != failing_.end()) {
      if (error) *error = failing->second;
      return nullptr;
    }
    return files_.Open(path, mode, error);
  }

 private:
  MemoryFileSystem &files_;
  std::map<std::pair<std::string, OpenMode>, FileError> failing_;
};
