#include "commands/Unlock.h"

static_assert(ESP_UNLOCK_OFFSET >= 0 && ESP_UNLOCK_OFFSET <= 0xFFFF, "ESP_UNLOCK_OFFSET must be a 16-bit value");
static_assert(ESP_UNLOCK_MASK >= 0 && ESP_UNLOCK_MASK <= 0xFFFF, "ESP_UNLOCK_MASK must be a 16-bit value");

namespace {
constexpr quint16 UnlockOffset = ESP_UNLOCK_OFFSET;
constexpr quint16 UnlockMask = ESP_UNLOCK_MASK;
} // namespace

quint16 UnlockAnswer(quint16 seed)
{
    const auto difference = static_cast<quint16>(seed - UnlockOffset);
    return static_cast<quint16>(difference ^ UnlockMask);
}
