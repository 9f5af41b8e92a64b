#include "BoardRecords.h"

#include "IsnSecretRecord.h"
#include "NetConfig.h"
#include "SampleNetConfig.h"
#include "ServiceRecord.h"
#include "hexfile/HexWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace board {

std::vector<emu::FlashWrite> NetworkRecords(const SampleSettings &settings,
                                            const std::uint8_t (&secret)[ISN_SECRET_BYTES])
{
  NetConfig config;
  SampleNetConfigWrite(&settings, &config);
  emu::FlashWrite network = {NET_CONFIG_RECORD_ADDRESS, std::vector<std::uint8_t>(NET_CONFIG_RECORD_BYTES)};
  NetConfigWrite(network.bytes.data(), &config);
  emu::FlashWrite extension = {NET_CONFIG_RECORD_ADDRESS + ISN_SECRET_RECORD_OFFSET,
                               std::vector<std::uint8_t>(ISN_SECRET_RECORD_BYTES)};
  IsnSecretRecordWrite(extension.bytes.data(), secret);
  return {network, extension};
}

emu::FlashWrite ServicesRecord(const SampleSettings &settings)
{
  emu::FlashWrite services = {NET_CONFIG_RECORD_ADDRESS + SERVICE_RECORD_OFFSET,
                              std::vector<std::uint8_t>(SERVICE_RECORD_BYTES)};
  ServiceRecordWrite(services.bytes.data(), &settings);
  return services;
}

std::vector<emu::FlashWrite> RecordsToWrite(const BoardOptions &options)
{
  std::vector<emu::FlashWrite> records;
  if (options.writeNetwork) records = NetworkRecords(options.firmware, options.isnSecret);
  if (options.writeServices) records.push_back(ServicesRecord(options.firmware));
  return records;
}

std::string RecordsHex(const std::vector<emu::FlashWrite> &records)
{
  std::size_t longest = 1;
  for (const emu::FlashWrite &record : records) longest = std::max(longest, record.bytes.size());
  HexWriter hex(longest);
  for (const emu::FlashWrite &record : records) hex.Data(record.address, record.bytes.data(), record.bytes.size());
  hex.End();
  return hex.Text();
}

int SaveRecordsHex(const std::vector<emu::FlashWrite> &records, const std::string &path)
{
  const std::string text = RecordsHex(records);
  std::FILE *file = std::fopen(path.c_str(), "wb");
  const char *problem = nullptr;
  if (file == nullptr) {
    problem = "cannot create ";
  } else {
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) problem = "cannot write ";
  }
  if (problem == nullptr) return 0;
  std::fprintf(stderr, "zm740-board: %s%s: %s\n", problem, path.c_str(), std::strerror(errno));
  return 1;
}

}  // namespace board
