#include "CpuState.h"

#include <cstdio>

namespace emu {

namespace {

struct ExceptionEntry {
  std::uint32_t mode;
  std::uint32_t vector;
  std::uint32_t masks;  // set on entry; the others keep their state
  std::uint32_t returnOffset;  // LR minus the next instruction's address, in either state
};

constexpr std::uint32_t kModeFiq = 0x11;
constexpr std::uint32_t kModeIrq = 0x12;
constexpr std::uint32_t kModeUndefined = 0x1B;
constexpr std::uint32_t kVectorUndefined = 0x04;
constexpr std::uint32_t kVectorIrq = 0x18;
constexpr std::uint32_t kVectorFiq = 0x1C;
// IRQ and FIQ return to the next instruction plus 4, an undefined instruction to the next one.
constexpr std::uint32_t kInterruptReturnOffset = 4;

ExceptionEntry EntryOf(Exception exception)
{
  switch (exception) {
    case Exception::kFiq:
      return {kModeFiq, kVectorFiq, kCpsrIrqMasked | kCpsrFiqMasked, kInterruptReturnOffset};
    case Exception::kUndefined:
      return {kModeUndefined, kVectorUndefined, kCpsrIrqMasked, 0};
    case Exception::kIrq:
      break;
  }
  return {kModeIrq, kVectorIrq, kCpsrIrqMasked, kInterruptReturnOffset};
}

std::uint32_t ReadRegister(uc_engine *uc, int id)
{
  std::uint32_t value = 0;
  uc_reg_read(uc, id, &value);
  return value;
}

void WriteRegister(uc_engine *uc, int id, std::uint32_t value)
{
  uc_reg_write(uc, id, &value);
}

const char *ModeName(std::uint32_t mode)
{
  switch (mode) {
    case 0x10:
      return "USR";
    case 0x11:
      return "FIQ";
    case 0x12:
      return "IRQ";
    case 0x13:
      return "SVC";
    case 0x17:
      return "ABT";
    case 0x1B:
      return "UND";
    case 0x1F:
      return "SYS";
    default:
      return "invalid";
  }
}

}  // namespace

std::uint32_t ReadCpsr(uc_engine *uc)
{
  return ReadRegister(uc, UC_ARM_REG_CPSR);
}

std::uint32_t ReadPc(uc_engine *uc)
{
  return ReadRegister(uc, UC_ARM_REG_PC);
}

void EnterException(uc_engine *uc, Exception exception, std::uint32_t resume)
{
  const ExceptionEntry entry = EntryOf(exception);
  const std::uint32_t old = ReadCpsr(uc);
  // Mode and T cleared: ARM state in the exception's mode, which banks SP, LR and SPSR.
  WriteRegister(uc, UC_ARM_REG_CPSR, (old & ~(kCpsrModeMask | kCpsrThumb)) | entry.mode | entry.masks);
  WriteRegister(uc, UC_ARM_REG_SPSR, old);
  WriteRegister(uc, UC_ARM_REG_LR, resume + entry.returnOffset);
  WriteRegister(uc, UC_ARM_REG_PC, entry.vector);
}

std::string DescribeState(std::uint32_t cpsr)
{
  return std::string("mode ") + ModeName(cpsr & kCpsrModeMask) + ((cpsr & kCpsrThumb) != 0 ? ", Thumb" : ", ARM");
}

std::string Hex32(std::uint64_t value)
{
  // Eight digits are the minimum; a full 64-bit value takes 2 + 16 + 1 = 19 bytes.
  char text[24];
  std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
  return text;
}

std::string DescribeWhere(uc_engine *uc)
{
  return "PC " + Hex32(ReadPc(uc)) + ", " + DescribeState(ReadCpsr(uc));
}

}  // namespace emu
