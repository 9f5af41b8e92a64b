// The flash slots as zm740-slots.ld gives them, for tests that hold a C
// header's copy of a slot alike with the linker script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

// The script's `NAME = 0x...;` in *value; a failure naming it when absent.
::testing::AssertionResult SlotsScriptValue(const char *name, std::uint32_t *value);
