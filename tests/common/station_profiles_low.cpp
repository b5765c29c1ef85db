/*
 * Sets up the command line, program folder and settings file, then lets the program's own start
 * functions read them. The results land in the program's globals, so a later call replaces an
 * earlier station.
 */
#include "tests/common/station_profiles_low.h"

#include "shell/settings/settings_file.h"
#include "shell/settings/settings_read.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kivtest::profiles {

void language(int16_t lngId)
{
    // language(1) gives "/LNGID 1"; LNG_Init must follow, as it takes the choice over.
    kiv::texts::setCommandLine(QStringLiteral("/LNGID %1").arg(lngId));
    LNG_Init();
}

FlasherStation flasherStation(const QString& folder, const QByteArray& settings)
{
    FlasherStation st;
    st.folder = folder;
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::shell::setProgramFolders(folder);
    // a settings file in the program folder makes the station a portable one
    QFile f(QDir(folder).filePath(gIniFileName));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size()) << f.fileName().toStdString();
    // Closing writes out the buffered text before Read_Config reads the file.
    f.close();
    Read_Config();
    LNG_Init();
    st.settingsFile = INI_File_Path();
    return st;
}

} // namespace kivtest::profiles
