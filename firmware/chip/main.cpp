/* The sample firmware on the chip: settings from the configuration record in
 * flash, the services started, then the main loop, idle when no work is left. */
#include "BoardSupport.h"
#include "Debug.h"
#include "NetConfig.h"
#include "SampleFirmware.h"

#include <stdio.h>
#include <string.h>

// The record's place in flash, from the linker script.
extern "C" const UINT8 ZM740NetConfigRecord[NET_CONFIG_RECORD_BYTES];

namespace {

// The services as the board runs them without options: ping answered, the
// largest receive ring, socket library, no outgoing connection.
void LoadSettings(SampleSettings *settings)
{
  NetConfig config;
  const UINT8 source = NetConfigParse(ZM740NetConfigRecord, &config);
  printf("network settings: %s\n", NetConfigSourceText(source));
  memcpy(settings->Ip, config.Ip, sizeof settings->Ip);
  memcpy(settings->Mask, config.Mask, sizeof settings->Mask);
  memcpy(settings->Gateway, config.Gateway, sizeof settings->Gateway);
  memcpy(settings->Mac, config.Mac, sizeof settings->Mac);
  settings->Ping = 1;
  settings->RingBytes = SAMPLE_RING_MAX;
}

}  // namespace

int main()
{
  // Every character goes to UART1 as it is printed: no stdio buffer.
  setvbuf(stdout, nullptr, _IONBF, 0);
  Uart_Debug_Init();
  static SampleSettings settings;
  LoadSettings(&settings);
  // Before start: the driver's sends wait on the transmit interrupt or the tick.
  BoardEnableInterrupts();
  SampleStart(&settings);
  for (;;) {
    if (!SamplePass()) BoardIdle();
  }
}
