// What stops the emulated chip for good: an access or a fetch outside the
// memory map (or a write to flash), an unaligned halfword or word access,
// an abort, a SWI or a breakpoint. Unicorn would give an unaligned access
// ARMv6 semantics, where the chip rotates a word load, stores the aligned
// word and leaves halfwords unpredictable: none of it is modelled.
// The hooks record where (address, PC, mode) and end the run; the image's
// own abort vectors are not entered, as the board cannot continue anyway.
// (Undefined instructions enter the image's vector: UndefinedInstructions.)
#pragma once

#include <string>
#include <unicorn/unicorn.h>

namespace emu {

class FaultReport {
 public:
  uc_err Install(uc_engine *uc);
  bool Happened() const { return !message_.empty(); }
  // One line: what, at which address, the PC and the core's mode.
  const std::string &Message() const { return message_; }
  // For a run that ended with an error no hook saw.
  void RecordEnd(uc_engine *uc, uc_err err);

 private:
  void Record(uc_engine *uc, const std::string &what);
  static void OnAccess(uc_engine *uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                       void *self);
  static bool OnInvalidAccess(uc_engine *uc, uc_mem_type type, std::uint64_t address, int size, std::int64_t value,
                              void *self);
  static void OnException(uc_engine *uc, std::uint32_t number, void *self);

  std::string message_;
};

}  // namespace emu
