// The chip's ARMv5TE encodings against those of later cores, each kind that
// Unicorn's ARM946 would otherwise run or trap.
#include "V5teDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Encoding {
  std::uint32_t bits;
  const char *what;
};

const Encoding kArmV5te[] = {
    {0xE0812003, "ADD r2, r1, r3"},
    {0xE1A00000, "MOV r0, r0"},
    {0xE3A03007, "MOV r3, #7"},
    {0xE5910000, "LDR r0, [r1]"},
    {0xE7912103, "LDR r2, [r1, r3, LSL #2]"},
    {0xE8BD8010, "POP {r4, pc}"},
    {0xEAFFFFFE, "B ."},
    {0xEB000000, "BL"},
    {0xEF000000, "SWI 0"},
    {0xE12FFF10, "BX r0"},
    {0xE12FFF30, "BLX r0"},
    {0xFA000000, "BLX (immediate)"},
    {0xFB000000, "BLX (immediate), H set"},
    {0xE16F0F11, "CLZ r0, r1"},
    {0xE1010052, "QADD r0, r2, r1"},
    {0xE1610052, "QDSUB r0, r2, r1"},
    {0xE1000281, "SMLABB r0, r1, r2, r0"},
    {0xE12002C1, "SMLAWT r0, r1, r2, r0"},
    {0xE12000A1, "SMULWB r0, r1, r0"},
    {0xE14100E2, "SMLALTT r0, r1, r2, r0"},
    {0xE16000E1, "SMULTT r0, r1, r0"},
    {0xE1C020D0, "LDRD r2, [r0]"},
    {0xE1C020F0, "STRD r2, [r0]"},
    {0xE1D100B0, "LDRH r0, [r1]"},
    {0xE1D100D1, "LDRSB r0, [r1, #1]"},
    {0xE1C120B0, "STRH r2, [r1]"},
    {0xF5D0F000, "PLD [r0]"},
    {0xF7D0F001, "PLD [r0, r1]"},
    {0xEE010F10, "MCR p15, 0, r0, c1, c0, 0"},
    {0xEE110F10, "MRC p15, 0, r0, c1, c0, 0"},
    {0xEE070F90, "MCR p15, 0, r0, c7, c0, 4 (wait for interrupt)"},
    {0xEE000000, "CDP"},
    {0xED900100, "LDC"},
    {0xFE010F10, "MCR2"},
    {0xFD900100, "LDC2"},
    {0xEC410F10, "MCRR"},
    {0xE1020091, "SWP r0, r1, [r2]"},
    {0xE1420091, "SWPB r0, r1, [r2]"},
    {0xE0000291, "MUL r0, r1, r2"},
    {0xE0203291, "MLA r0, r1, r2, r3"},
    {0xE0810392, "UMULL r0, r1, r2, r3"},
    {0xE0E10392, "SMLAL r0, r1, r2, r3"},
    {0xE10F0000, "MRS r0, CPSR"},
    {0xE129F000, "MSR CPSR_fc, r0"},
    {0xE321F0D3, "MSR CPSR_c, #0xD3"},
    {0xE1200070, "BKPT 0"},
};

const Encoding kArmLater[] = {
    {0xE6AF0070, "SXTB"},
    {0xE6BF0F30, "REV"},
    {0xE7F000F0, "UDF"},
    {0xE6500F11, "UADD16"},
    {0xE1900F9F, "LDREX"},
    {0xE1801F92, "STREX"},
    {0xE1D00F9F, "LDREXB"},
    {0xE1B00F9F, "LDREXD"},
    {0xE0410293, "UMAAL"},
    {0xE0610293, "MLS"},
    {0xE3001234, "MOVW"},
    {0xE3401234, "MOVT"},
    {0xE7C0001F, "BFC"},
    {0xE7C10010, "BFI"},
    {0xE7E10050, "UBFX"},
    {0xE7A10050, "SBFX"},
    {0xF57FF01F, "CLREX"},
    {0xF57FF04F, "DSB"},
    {0xF57FF05F, "DMB"},
    {0xF57FF06F, "ISB"},
    {0xF10C0080, "CPSID i"},
    {0xF1010200, "SETEND BE"},
    {0xF8CD0513, "SRS"},
    {0xF8900A00, "RFE"},
    {0xE12FFF20, "BXJ r0"},
    {0xE1600070, "SMC"},
    {0xE1400070, "HVC"},
    {0xE160006E, "ERET"},
    {0xF4D0F000, "PLI"},
    {0xF590F000, "PLDW"},
    {0xE1220091, "swap space, unallocated"},
    {0xE1000010, "miscellaneous space, unallocated"},
};

const Encoding kThumbV5te[] = {
    {0x0088, "LSLS r0, r1, #2"},
    {0x1888, "ADDS r0, r1, r2"},
    {0x2001, "MOVS r0, #1"},
    {0x4048, "EORS r0, r1"},
    {0x4468, "ADD r0, sp"},
    {0x46C0, "MOV r8, r8"},
    {0x4700, "BX r0"},
    {0x4780, "BLX r0"},
    {0x4801, "LDR r0, [pc, #4]"},
    {0x5050, "STR r0, [r2, r1]"},
    {0x6808, "LDR r0, [r1]"},
    {0x7808, "LDRB r0, [r1]"},
    {0x8808, "LDRH r0, [r1]"},
    {0x9001, "STR r0, [sp, #4]"},
    {0xA001, "ADR r0"},
    {0xB082, "SUB sp, #8"},
    {0xB002, "ADD sp, #8"},
    {0xB410, "PUSH {r4}"},
    {0xB510, "PUSH {r4, lr}"},
    {0xBC10, "POP {r4}"},
    {0xBD10, "POP {r4, pc}"},
    {0xBE00, "BKPT 0"},
    {0xC003, "STMIA r0!"},
    {0xD0FE, "BEQ ."},
    {0xDF00, "SWI 0"},
    {0xE7FE, "B ."},
    {0xF000, "BL/BLX prefix"},
    {0xF7FF, "BL/BLX prefix"},
    {0xF800, "BL suffix"},
    {0xFFFF, "BL suffix"},
    {0xE800, "BLX suffix"},
    {0xEFFE, "BLX suffix"},
};

const Encoding kThumbLater[] = {
    {0xB100, "CBZ r0"},
    {0xB300, "CBZ, i set"},
    {0xB900, "CBNZ r0"},
    {0xBB00, "CBNZ, i set"},
    {0xBF08, "IT EQ"},
    {0xBFD8, "IT LE"},
    {0xBF00, "NOP"},
    {0xBF10, "YIELD"},
    {0xBF20, "WFE"},
    {0xBF30, "WFI"},
    {0xBF40, "SEV"},
    {0xB200, "SXTH"},
    {0xB2C0, "UXTB"},
    {0xB662, "CPSIE i"},
    {0xB672, "CPSID i"},
    {0xB650, "SETEND"},
    {0xBA00, "REV"},
    {0xBA40, "REV16"},
    {0xBAC0, "REVSH"},
    {0xB700, "unallocated"},
    {0xB800, "unallocated"},
    {0xDE00, "UDF"},
    {0xDEFE, "UDF"},
    {0xE801, "BLX suffix, odd"},
    {0xE92D, "32-bit Thumb's first half (PUSH.W) as a BLX suffix, odd"},
};

TEST(V5teDecoder, ArmEncodingsOfTheCoreRun)
{
  for (const Encoding &e : kArmV5te) EXPECT_TRUE(emu::ArmV5teHas(e.bits)) << std::hex << e.bits << " " << e.what;
}

TEST(V5teDecoder, LaterArmEncodingsAreUndefined)
{
  for (const Encoding &e : kArmLater) EXPECT_FALSE(emu::ArmV5teHas(e.bits)) << std::hex << e.bits << " " << e.what;
}

TEST(V5teDecoder, ThumbOneEncodingsRun)
{
  for (const Encoding &e : kThumbV5te)
    EXPECT_TRUE(emu::ThumbV5teHas(static_cast<std::uint16_t>(e.bits))) << std::hex << e.bits << " " << e.what;
}

TEST(V5teDecoder, LaterThumbEncodingsAreUndefined)
{
  for (const Encoding &e : kThumbLater)
    EXPECT_FALSE(emu::ThumbV5teHas(static_cast<std::uint16_t>(e.bits))) << std::hex << e.bits << " " << e.what;
}

std::vector<std::uint8_t> LittleEndian(const std::vector<std::uint32_t> &instructions, unsigned size)
{
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t instruction : instructions)
    for (unsigned byte = 0; byte < size; ++byte) bytes.push_back(static_cast<std::uint8_t>(instruction >> (8 * byte)));
  return bytes;
}

TEST(V5teDecoder, FindsTheFirstUndefinedInstructionOfABlock)
{
  const struct {
    bool thumb;
    std::vector<std::uint32_t> block;
    std::uint32_t expected;
  } cases[] = {
      {true, {0x2001, 0x2102, 0xF000, 0xF800}, 8},  // all of them run
      {true, {0xB100, 0x2001}, 0},
      {true, {0x2001, 0x2102, 0xBF30, 0xB100}, 4},
      {true, {0x2001, 0xF000, 0xE801}, 4},
      {false, {0xE3A00001, 0xE16F0F11, 0xEAFFFFFE}, 12},
      {false, {0xE3A00001, 0xE1900F9F, 0xE3001234}, 4},
  };
  for (const auto &c : cases) {
    const std::vector<std::uint8_t> bytes = LittleEndian(c.block, c.thumb ? 2 : 4);
    EXPECT_EQ(emu::FirstUndefined(bytes.data(), static_cast<std::uint32_t>(bytes.size()), c.thumb), c.expected)
        << (c.thumb ? "Thumb" : "ARM") << " block of " << c.block.size();
  }
}

}  // namespace
