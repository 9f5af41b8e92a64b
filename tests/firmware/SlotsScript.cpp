#include "SlotsScript.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

::testing::AssertionResult SlotsScriptValue(const char *name, std::uint32_t *value)
{
  std::ifstream in(ZM740_SLOTS_LD);
  if (!in) return ::testing::AssertionFailure() << "cannot read " << ZM740_SLOTS_LD;
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::smatch found;
  if (!std::regex_search(script, found, std::regex("\\b" + std::string(name) + " *= *(0x[0-9A-Fa-f]+) *;")))
    return ::testing::AssertionFailure() << ZM740_SLOTS_LD << " has no " << name << " = 0x...;";
  *value = static_cast<std::uint32_t>(std::stoul(found[1].str(), nullptr, 16));
  return ::testing::AssertionSuccess();
}
