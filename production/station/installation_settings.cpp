/*
 * Reads single values of section Production from the settings file; each function hands its key to
 * one helper and keeps no value itself, so callers ask again whenever they need one.
 */
#include "production/station/installation_settings.h"

#include "shell/settings/settings_file.h"

namespace kiv::production {
namespace {
// A setting without a fallback of its own falls back to the empty text.
QString read(const char* key, const char* fallback = "")
{
    return INI_Read_Key(QStringLiteral("Production"), QString::fromLatin1(key), QString::fromLatin1(fallback));
}
} // namespace

QString productionEventsDbPassword() { return read("ProductionEventsDbPassword", "K7wqTZ3h"); }
QString productionSpecialRoutineTnr() { return read("ProductionSpecialRoutineTNR"); }
QString productionDocFolder() { return read("ProductionDocFolder"); }
QString productionPicturesFolder() { return read("ProductionPicturesFolder"); }
QString productionLoginMasterPhrase() { return read("ProductionLoginMasterPhrase", "qorbemtulvingexra"); }

} // namespace kiv::production
