/* Where the application lives in flash, as zm740-slots.ld lays the slots out
 * (APP_SLOT, LIB_SLOT; tests/firmware/SlotsTest.cpp holds them alike): an
 * upgrade image covers flash from address 0, and only its bytes inside this
 * slot are the application's. Valid as C and C++. */
#ifndef UPGRADE_APPLICATIONSLOT_H
#define UPGRADE_APPLICATIONSLOT_H

#define APPLICATION_SLOT     0x00010000u
#define APPLICATION_SLOT_END 0x00070000u

#endif
