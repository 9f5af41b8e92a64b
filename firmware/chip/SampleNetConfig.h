/* The sample's network settings and the network record (NetConfig.h): the
 * one mapping between SampleSettings' addresses and MAC and NetConfig's, for
 * the chip, which reads the record into the sample's settings, and the board,
 * which writes the record from them. Valid as C and C++. */
#ifndef SAMPLENETCONFIG_H
#define SAMPLENETCONFIG_H

#include "NetConfig.h"
#include "SampleFirmware.h"

#include <string.h>

/* Sets the addresses and MAC of *settings to *config's; nothing else. */
static inline void SampleNetConfigRead(const NetConfig *config, SampleSettings *settings)
{
  memcpy(settings->Ip, config->Ip, sizeof settings->Ip);
  memcpy(settings->Mask, config->Mask, sizeof settings->Mask);
  memcpy(settings->Gateway, config->Gateway, sizeof settings->Gateway);
  memcpy(settings->Mac, config->Mac, sizeof settings->Mac);
}

/* Sets *config to the addresses and MAC of *settings. */
static inline void SampleNetConfigWrite(const SampleSettings *settings, NetConfig *config)
{
  memcpy(config->Ip, settings->Ip, sizeof config->Ip);
  memcpy(config->Mask, settings->Mask, sizeof config->Mask);
  memcpy(config->Gateway, settings->Gateway, sizeof config->Gateway);
  memcpy(config->Mac, settings->Mac, sizeof config->Mac);
}

#endif
