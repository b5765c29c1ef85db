// A scratch program folder for start-up tests: the program file name, the settings file,
// lock files and the password key live in it; every shared variable starts fresh.
#pragma once

#include "shell/settings/instance_slots.h"
#include "windows/system/frm_system_show.h"
#include "graph/graph_globals.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/protect/protect.h"
#include "production/production_log.h"
#include "production/production_windows.h"
#include "projects/project_windows.h"
#include "service/service_windows.h"
#include "shell/helpers/db_locations.h"
#include "windows/main/startup.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_location.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { resetAll(); }
    void TearDown() override
    {
        kiv::instance::closeMutex();
        resetAll();
        kiv::prompt::clearScriptedHandler();
        kiv::apislots::setOtherInstanceTest({});
        kiv::instance::setLockFolder({});
        kiv::protect::setKeyFilePath({});
    }
    void resetAll()
    {
        kivtest::resetAllState();
        kiv::apislots::setOtherInstanceTest([] { return false; });
        kiv::instance::setLockFolder(dir.path());
        kiv::protect::setKeyFilePath(dir.file("key/protect.key"));
        kiv::texts::setCommandLine(QString());
        kiv::shell::setProgramFilePath(dir.file("KIV_Tevarin"));
        // the language is read from the settings file before the load sets the program folder
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        qputenv("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
        gFlasherOld = -1;
        gFlasherVisible = 0;
        kiv::helpers::setProductionShareFolder(dir.file("share"));
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    // The settings file the program uses: the scratch folder holds none, so it is the one
    // in the user's settings folder (XDG_CONFIG_HOME, inside the scratch folder).
    QString ini() const { return kiv::settings::settingsFileIn(dir.path(), QStringLiteral("KIV_Tevarin.ini")); }
    void writeIni(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(ini()).absolutePath());
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QString key(const QString& section, const QString& k) { return INI_Read_Key(section, k, QStringLiteral("<absent>")); }
    QString lastTitle() const
    {
        const auto& rows = kivtest::loggedStatusRows();
        return rows.empty() ? QString() : rows.back().rec.log_title;
    }
    kivtest::ScratchDir dir;
};
