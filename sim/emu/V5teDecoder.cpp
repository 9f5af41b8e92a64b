#include "V5teDecoder.h"

namespace emu {

namespace {

constexpr std::uint32_t kThumbSize = 2;
constexpr std::uint32_t kArmSize = 4;

std::uint32_t Bits(std::uint32_t word, unsigned high, unsigned low)
{
  return (word >> low) & ((1u << (high - low + 1)) - 1);
}

bool Bit(std::uint32_t word, unsigned bit)
{
  return ((word >> bit) & 1) != 0;
}

// ARM fields.
constexpr std::uint32_t kConditionNever = 0xF;  // the unconditional space
constexpr std::uint32_t kMultiplyOrSwap = 0x9;  // bits 7-4 of multiplies, swaps and the exclusives

// cond 1111: BLX (immediate), PLD and the coprocessor's second forms; the rest
// (CPS, SETEND, SRS, RFE, CLREX, the barriers, PLI, PLDW) came with ARMv6 and later.
bool UnconditionalHas(std::uint32_t instruction)
{
  const std::uint32_t op = Bits(instruction, 27, 25);
  if (op == 0x5) return true;  // BLX (immediate)
  if (op == 0x6) return true;  // LDC2, STC2
  if (Bits(instruction, 27, 24) == 0xE) return true;  // CDP2, MCR2, MRC2
  // PLD: 1111 01I1 U101 Rn 1111 ...
  return Bits(instruction, 27, 26) == 0x1 && Bit(instruction, 24) && Bits(instruction, 22, 20) == 0x5 &&
         Bits(instruction, 15, 12) == 0xF;
}

// bits 27-23 00010, bit 20 clear, not a load or store: the status register
// moves, BX, BLX, CLZ, the saturating adds, BKPT and the halfword multiplies.
bool MiscellaneousHas(std::uint32_t instruction)
{
  const std::uint32_t op = Bits(instruction, 22, 21);
  const std::uint32_t op2 = Bits(instruction, 7, 4);
  // op 01 holds BX, BLX and BKPT; op 11 CLZ.
  constexpr std::uint32_t kBranchOp = 0x1, kClzOp = 0x3;
  if (Bit(op2, 3)) return true;  // SMLAxy, SMLAWy, SMULWy, SMLALxy, SMULxy (bit 4 clear here)
  switch (op2) {
    case 0x0:  // MRS, MSR (register)
    case 0x5:  // QADD, QSUB, QDADD, QDSUB
      return true;
    case 0x1:  // BX, CLZ
      return op == kBranchOp || op == kClzOp;
    case 0x3:  // BLX (register)
    case 0x7:  // BKPT
      return op == kBranchOp;
    default:  // BXJ, SMC, HVC, ERET and the unallocated
      return false;
  }
}

}  // namespace

bool ArmV5teHas(std::uint32_t instruction)
{
  if (Bits(instruction, 31, 28) == kConditionNever) return UnconditionalHas(instruction);
  const std::uint32_t op = Bits(instruction, 27, 20);
  // Media instructions (and the permanently undefined space among them).
  if (Bits(op, 7, 5) == 0x3 && Bit(instruction, 4)) return false;
  if (Bits(instruction, 7, 4) == kMultiplyOrSwap && Bits(op, 7, 5) == 0x0) {
    // MUL, MLA and the long multiplies, or SWP and SWPB; not UMAAL, MLS or
    // LDREX, STREX and their kin.
    if (Bit(op, 4)) return (op & 0xFB) == 0x10;
    return Bits(op, 3, 2) != 0x1;
  }
  // MOVW and MOVT, where MSR (immediate) has no register.
  if ((op & 0xFB) == 0x30) return false;
  if ((op & 0xF9) == 0x10 && !(Bit(instruction, 7) && Bit(instruction, 4))) return MiscellaneousHas(instruction);
  return true;
}

bool ThumbV5teHas(std::uint16_t halfword)
{
  switch (Bits(halfword, 15, 8)) {
    case 0xB0:  // ADD, SUB SP
    case 0xB4:  // PUSH
    case 0xB5:
    case 0xBC:  // POP
    case 0xBD:
    case 0xBE:  // BKPT
      return true;
    case 0xDE:  // B on the reserved condition
      return false;
    default:
      break;
  }
  // The rest of 1011 xxxx: CBZ, CBNZ, the extends, CPS, SETEND, REV, IT and the hints.
  if (Bits(halfword, 15, 12) == 0xB) return false;
  // The BLX suffix's target is word aligned.
  if (Bits(halfword, 15, 11) == 0x1D) return !Bit(halfword, 0);
  return true;
}

std::uint32_t InstructionSize(bool thumb)
{
  return thumb ? kThumbSize : kArmSize;
}

std::uint32_t InstructionAt(const std::uint8_t *code, bool thumb)
{
  std::uint32_t instruction = 0;
  for (std::uint32_t byte = InstructionSize(thumb); byte-- != 0;) instruction = instruction << 8 | code[byte];
  return instruction;
}

bool V5teHas(std::uint32_t instruction, bool thumb)
{
  return thumb ? ThumbV5teHas(static_cast<std::uint16_t>(instruction)) : ArmV5teHas(instruction);
}

std::uint32_t FirstUndefined(const std::uint8_t *code, std::uint32_t size, bool thumb)
{
  const std::uint32_t step = InstructionSize(thumb);
  for (std::uint32_t offset = 0; offset + step <= size; offset += step)
    if (!V5teHas(InstructionAt(code + offset, thumb), thumb)) return offset;
  return size;
}

}  // namespace emu
