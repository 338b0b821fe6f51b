#include "commands/Unlock.h"

#include "commands/UnlockConstants.h"

static_assert(UnlockOffset >= 0 && UnlockOffset <= 0xFFFF, "ESP_UNLOCK_OFFSET must be a 16-bit value");
static_assert(UnlockMask >= 0 && UnlockMask <= 0xFFFF, "ESP_UNLOCK_MASK must be a 16-bit value");

quint16 unlockAnswer(quint16 seed)
{
    const auto difference = static_cast<quint16>(seed - UnlockOffset);
    return static_cast<quint16>(difference ^ UnlockMask);
}
