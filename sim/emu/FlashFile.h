// The device's flash kept in a file across runs of the board: the board's
// flash starts from the file when it exists, else the file is made from the
// image the board was given; from then on every erase and program is written
// back to it at once.
#pragma once

#include "NorFlash.h"

#include <cstdint>
#include <string>
#include <vector>

namespace emu {

class FlashFile {
 public:
  FlashFile() = default;
  ~FlashFile();
  FlashFile(const FlashFile &) = delete;
  FlashFile &operator=(const FlashFile &) = delete;

  // Opens `path`: when it exists, `flash` becomes its bytes (a whole flash);
  // else it is made from `flash`. Then `nor` holds them and each change of
  // `nor` goes to the file. Empty, or why not.
  std::string Open(const std::string &path, std::vector<std::uint8_t> &flash, sim::NorFlash &nor);
  // Whether Open found the file there already.
  bool Existed() const { return existed_; }

 private:
  static void WriteBack(std::uint32_t address, std::uint32_t length, void *self);

  std::string path_;
  sim::NorFlash *nor_ = nullptr;
  int fd_ = -1;
  bool existed_ = false;
  bool failed_ = false;
};

}  // namespace emu
