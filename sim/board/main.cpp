// zm740-board: the sample firmware on the virtual board, on a TAP segment:
// compiled into this program (sim/native), or the chip's own image on the
// emulated chip (--image, sim/emu).
#include "BoardOptions.h"
#include "BoardRecords.h"
#include "EmulatedBoard.h"
#include "NativeBoard.h"
#include "SampleCommands.h"
#include "SampleFirmware.h"
#include "ZM740NetifIsn.h"

#include "zm740sock/zm740sock.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

// The chip takes an interrupt within microseconds; a host thread may wait
// milliseconds for a core, and the MAC's FIFO overflows meanwhile. So the
// board's threads (which inherit this) take a heavier share of the host where
// it allows: still the ordinary fair scheduler, so boards share the machine
// with each other and with other work rather than starving them.
constexpr int kBoardNice = -10;

void AskForAHeavierShare()
{
  if (setpriority(PRIO_PROCESS, 0, kBoardNice) != 0)
    std::fprintf(stderr, "zm740-board: an ordinary share of the host (%s): on a busy host more frames are lost\n",
                 std::strerror(errno));
}

// The sample firmware compiled into this program, as the native board runs it.
sim::NativeFirmware CompiledInSample(const board::BoardOptions &options)
{
  sim::NativeFirmware sample;
  sample.ethernetIrq = ZM740NET_ETHIsr;
  sample.tick = ZM740NET_TimeIsr;
  sample.start = [&options] {
    // The native board is a device whose record was just made: its secret.
    ZM740NetifSetIsnSecret(options.isnSecret);
    SampleStart(&options.firmware);
    SamplePoolsNoteStart();
  };
  sample.pass = [] { return SamplePass() != 0; };
  sample.command = [](const std::string &line) {
    SampleCommand command;
    if (SampleCommandParse(line.c_str(), &command) == SAMPLE_COMMAND_STOP) return false;
    SampleCommandRun(&command);
    return true;
  };
  sample.finish = [](void (*pause)()) { SampleFinish(pause); };
  return sample;
}

}  // namespace

int main(int argc, char **argv)
{
  board::BoardOptions options;
  const std::string problem = board::ParseBoardOptions(argc, argv, options);
  if (!problem.empty()) {
    std::fprintf(stderr, "zm740-board: %s\n%s", problem.c_str(), board::kBoardUsage);
    return 2;
  }
  if (!options.recordHex.empty()) return board::SaveRecordsHex(board::RecordsToWrite(options), options.recordHex);
  AskForAHeavierShare();
  if (!options.image.empty())
    return emu::RunEmulatedBoard(
        {options.image, options.host, board::RecordsToWrite(options), options.flashFile, options.powerCutDuring});
  return sim::RunNativeBoard({options.host, CompiledInSample(options)});
}
