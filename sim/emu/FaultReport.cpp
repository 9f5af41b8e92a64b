#include "FaultReport.h"

#include "CpuState.h"

#include <cstdio>

namespace emu {

namespace {

// The core's exception numbers as Unicorn reports them to an interrupt hook.
enum : std::uint32_t {
  kSoftwareInterrupt = 2,
  kPrefetchAbort = 3,
  kDataAbort = 4,
  kBreakpoint = 7,
};

const char *AccessText(uc_mem_type type)
{
  switch (type) {
    case UC_MEM_READ_UNMAPPED:
      return "read outside the memory map";
    case UC_MEM_WRITE_UNMAPPED:
      return "write outside the memory map";
    case UC_MEM_FETCH_UNMAPPED:
      return "instruction fetch outside the memory map";
    case UC_MEM_WRITE_PROT:
      return "write to flash";
    case UC_MEM_READ_PROT:
      return "read of unreadable memory";
    case UC_MEM_FETCH_PROT:
      return "instruction fetch from non-executable memory";
    default:
      return "bad memory access";
  }
}

const char *ExceptionText(std::uint32_t number)
{
  switch (number) {
    case kSoftwareInterrupt:
      return "SWI, which the board does not serve";
    case kPrefetchAbort:
      return "prefetch abort";
    case kDataAbort:
      return "data abort";
    case kBreakpoint:
      return "breakpoint instruction";
    default:
      return "unexpected exception";
  }
}

}  // namespace

uc_err FaultReport::Install(uc_engine *uc)
{
  uc_hook access, invalid, exception;
  uc_err err =
      uc_hook_add(uc, &access, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE, reinterpret_cast<void *>(OnAccess), this, 1, 0);
  if (err == UC_ERR_OK)
    err = uc_hook_add(uc, &invalid, UC_HOOK_MEM_INVALID, reinterpret_cast<void *>(OnInvalidAccess), this, 1, 0);
  if (err != UC_ERR_OK) return err;
  return uc_hook_add(uc, &exception, UC_HOOK_INTR, reinterpret_cast<void *>(OnException), this, 1, 0);
}

void FaultReport::RecordEnd(uc_engine *uc, uc_err err)
{
  Record(uc, std::string("Unicorn: ") + uc_strerror(err));
}

void FaultReport::Record(uc_engine *uc, const std::string &what)
{
  if (message_.empty()) message_ = what + " (" + DescribeWhere(uc) + ")";
}

void FaultReport::OnAccess(uc_engine *uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t, void *self)
{
  if ((address & static_cast<std::uint64_t>(size - 1)) == 0) return;
  static_cast<FaultReport *>(self)->Record(uc, "unaligned " + std::to_string(size) + "-byte " +
                                                   (type == UC_MEM_WRITE ? "write" : "read") + " at " + Hex32(address));
  uc_emu_stop(uc);
}

bool FaultReport::OnInvalidAccess(uc_engine *uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t,
                                  void *self)
{
  static_cast<FaultReport *>(self)->Record(
      uc, std::string(AccessText(type)) + " at " + Hex32(address) + ", " + std::to_string(size) + " bytes");
  return false;  // not handled: the run ends
}

void FaultReport::OnException(uc_engine *uc, std::uint32_t number, void *self)
{
  auto &report = *static_cast<FaultReport *>(self);
  report.Record(uc, std::string(ExceptionText(number)) + " (exception " + std::to_string(number) + ")");
  // An interrupt hook has no return value with which to refuse, so it has to stop the run itself,
  // unlike OnInvalidAccess.
  uc_emu_stop(uc);
}

}  // namespace emu
