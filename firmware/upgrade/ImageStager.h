/* The upgrade image's checks as its bytes stream in, and their staging: the
 * 16-byte header (UpgradeHeader.h; the application's part whole words)
 * before anything is written, the image's bytes below the
 * application slot all zero (they are not staged), the rest into the staging
 * slot, and at the end the length, the sum and the application's seal as
 * the IAP boot loader checks it; only then the pending mark.
 * A refusal says why in a TFTP error code and a line of text. */
#ifndef UPGRADE_IMAGESTAGER_H
#define UPGRADE_IMAGESTAGER_H

#include "TftpPacket.h"

struct StageRefusal {
  UINT8 code; /* TftpErrorCode */
  char text[kTftpLongestMessage];
};

/* The most an upload can hold: the header and an image up to the
 * application slot's end. */
UINT32 StageLongestUpload();

/* A new upload; `expectedUpload` nonzero is the client's announced size
 * (tsize), which the header's length must then match. */
void StageBegin(UINT32 expectedUpload);
/* The upload's next `length` bytes. False with `why` filled when refused. */
bool StageBytes(const UINT8 *data, UINT32 length, StageRefusal *why);
/* The upload has ended: all of the image there, its sum right and its
 * application sealed, then the pending mark. False with `why` filled when refused. */
bool StageFinish(StageRefusal *why);
/* The header's version, once the header is in. */
UINT8 StagedMajor();
UINT8 StagedMinor();

#endif
