/*
 * Holds the slot tables and turns each into a settings text, with one variable list driving
 * definition, reset and default check.
 */
#include "shell/settings/slot_flags.h"

#include <QStringList>

KIV_DEFINE_GLOBALS(KIV_SLOT_GLOBALS)

namespace {

QString flagsText(const std::array<int16_t, kApiSlotCount>& flags)
{
    QStringList parts;
    // Any nonzero flag counts, so {0, -1, 0, -1, 0, 0} gives "1,3"; with no flag set the text is
    // empty.
    for (int i = 0; i < kApiSlotCount; ++i)
        if (flags[i])
            parts << QString::number(i);
    return parts.join(QLatin1Char(','));
}

} // namespace

QString Api_Exe_Active_Text() { return flagsText(gApiExeActive); }
QString Api_Eagle_Active_Text() { return flagsText(gApiEagleActive); }

namespace kiv::apislots {
void resetSlotFlags() { KIV_RESET_GLOBALS(KIV_SLOT_GLOBALS) }

namespace {
bool slotFlagsAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_SLOT_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetSlotFlags, &slotFlagsAtDefaults)
} // namespace kiv::apislots
