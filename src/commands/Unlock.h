#pragma once
// The answer the drive's firmware expects to its write-unlock seed.
#include <QtGlobal>

// ((seed - offset) mod 65536) XOR mask, with the firmware's two constants fixed at build time.
quint16 unlockAnswer(quint16 seed);
