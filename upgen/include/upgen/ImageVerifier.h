// Checks an upgrade image the way a boot loader would before flashing it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "upgen/UpgradeImage.h"

struct VerifyReport {
  bool ok;
  bool hasHeader;  // the file holds at least a header
  UpgradeHeader header;
  uint64_t imageBytes;  // bytes after the header
  uint32_t checksum;  // computed over the bytes after the header
  std::string problems;  // one line per problem, empty when ok
};

VerifyReport VerifyUpgradeImage(const uint8_t *file, size_t size);
