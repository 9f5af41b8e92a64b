/* The sample firmware on the chip: settings from the configuration record in
 * flash, the services started, then the main loop, idle when no work is left;
 * command lines typed at UART1 run between passes. */
#include "BoardSupport.h"
#include "Debug.h"
#include "IsnSecretRecord.h"
#include "NetConfig.h"
#include "SampleCommands.h"
#include "SampleFirmware.h"
#include "SampleNetConfig.h"
#include "ServiceRecord.h"
#include "UartLines.h"
#include "ZM740NetifIsn.h"

#include <stdio.h>

static_assert(ISN_SECRET_RECORD_OFFSET >= NET_CONFIG_RECORD_BYTES &&
                  ISN_SECRET_RECORD_OFFSET + ISN_SECRET_RECORD_BYTES <= SERVICE_RECORD_OFFSET,
              "the secret's extension lies between the network record and the services' record");

namespace {

// The records' place in flash: the start of the Lib slot.
const UINT8 *const Records = reinterpret_cast<const UINT8 *>(NET_CONFIG_RECORD_ADDRESS);

// The network's settings from their record, or the defaults; the services as
// the board runs them without options (ping answered, the largest receive
// ring, socket library, no outgoing connection) unless the services' record
// says otherwise.
void LoadSettings(SampleSettings *settings)
{
  NetConfig config;
  const UINT8 source = NetConfigParse(Records, &config);
  printf("network settings: %s\n", NetConfigSourceText(source));
  SampleNetConfigRead(&config, settings);
  if (ServiceRecordParse(Records + SERVICE_RECORD_OFFSET, settings)) printf("services: settings record\n");
}

// The chip has no random source: the secret that keys the TCP initial
// sequence numbers comes from the record, drawn when the record was made.
// Without one the layer keys them from the MAC and the boot's timing alone.
void HandOverIsnSecret()
{
  UINT8 secret[ISN_SECRET_BYTES];
  const bool found = IsnSecretRecordParse(Records + ISN_SECRET_RECORD_OFFSET, secret) != 0;
  ZM740NetifSetIsnSecret(found ? secret : nullptr);
  printf("TCP sequence numbers: keyed by %s\n",
         found ? "the record's secret" : "MAC and boot time (no secret in the record)");
}

// A command line from UART1; "stop" lets the pools settle, says where they
// are, and halts the chip.
void RunCommandLine(const char *line)
{
  SampleCommand command;
  if (SampleCommandParse(line, &command) != SAMPLE_COMMAND_STOP) {
    SampleCommandRun(&command);
    return;
  }
  SampleFinish(BoardIdle);
  BoardHalt();
}

}  // namespace

int main()
{
  // Every character goes to UART1 as it is printed: no stdio buffer.
  setvbuf(stdout, nullptr, _IONBF, 0);
  Uart_Debug_Init();
  static SampleSettings settings;
  LoadSettings(&settings);
  HandOverIsnSecret();
  // Before start: the driver's sends wait on the transmit interrupt or the tick.
  BoardEnableInterrupts();
  SampleStart(&settings);
  SamplePoolsNoteStart();
  static char line[UART_LINE_MAX + 1];
  for (;;) {
    const UINT8 workLeft = SamplePass();
    if (UartTakeLine(line))
      RunCommandLine(line);
    else if (!workLeft)
      BoardIdle();
  }
}
