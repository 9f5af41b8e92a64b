#include "upgen/ImageVerifier.h"

#include <cstdio>

namespace {

std::string Hex32(uint32_t value)
{
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

}  // namespace

VerifyReport VerifyUpgradeImage(const uint8_t *file, size_t size)
{
  VerifyReport report{};
  auto problem = [&](const std::string &line) { report.problems += line + "\n"; };

  if (size < kUpgradeHeaderSize) {
    problem("file of " + std::to_string(size) + " bytes is shorter than the " + std::to_string(kUpgradeHeaderSize) +
            "-byte header");
    return report;
  }
  report.hasHeader = true;
  report.header = ReadUpgradeHeader(file);
  const UpgradeHeader &h = report.header;
  report.imageBytes = size - kUpgradeHeaderSize;

  if (h.marker[0] != kUpgradeMarker1 || h.marker[1] != kUpgradeMarker2) {
    char text[64];
    std::snprintf(text, sizeof text, "marker is %02X %02X, expected AA BB", h.marker[0], h.marker[1]);
    problem(text);
  }
  if (h.major > 9 || h.minor > 9)
    problem("version bytes " + std::to_string(h.major) + "." + std::to_string(h.minor) + " are not digits 0-9");
  if (h.length != report.imageBytes)
    problem("header length " + std::to_string(h.length) + " but " + std::to_string(report.imageBytes) +
            " bytes follow the header");
  if (h.length % 4 != 0) problem("header length " + std::to_string(h.length) + " is not a multiple of 4");
  if (h.reserved != 0) problem("reserved word is " + Hex32(h.reserved) + ", expected 0");

  report.checksum = ImageChecksum(file + kUpgradeHeaderSize, size - kUpgradeHeaderSize);
  if (report.checksum != h.checksum)
    problem("checksum " + Hex32(h.checksum) + " in the header, " + Hex32(report.checksum) + " computed");

  report.ok = report.problems.empty();
  return report;
}
