#include "commands/Unlock.h"

namespace {
constexpr quint16 UnlockOffset = ESP_UNLOCK_OFFSET;
constexpr quint16 UnlockMask = ESP_UNLOCK_MASK;
} // namespace

quint16 UnlockAnswer(quint16 seed)
{
    const auto difference = static_cast<quint16>(seed - UnlockOffset);
    return static_cast<quint16>(difference ^ UnlockMask);
}
