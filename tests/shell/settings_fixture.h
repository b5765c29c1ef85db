// A scratch program folder for settings tests: the settings file, lock files and the
// password key live in it; every settings variable starts from its program default.
#pragma once

#include "shell/settings/instance_slots.h"
#include "platform/instance_lock/instance_lock.h"
#include "platform/protect/protect.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_location.h"
#include "can/can_globals.h"
#include "records/graph_records.h"
#include "shell/command_line/command_line.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "tests/common/state_reset.h"

#include <gtest/gtest.h>

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAll();
        kiv::apislots::setOtherInstanceTest([this] { return otherRunning; });
        kiv::instance::setLockFolder(dir.path());
        kiv::protect::setKeyFilePath(dir.file("key/protect.key"));
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        qputenv("XDG_CONFIG_HOME", dir.file("config").toLocal8Bit());
        kiv::texts::resetLanguage();
        kiv::texts::setCommandLine(QString());
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::apislots::setOtherInstanceTest({});
        kiv::instance::setLockFolder({});
        kiv::protect::setKeyFilePath({});
        resetAll();
        kiv::texts::resetLanguage();
    }
    static void resetAll()
    {
        kivtest::resetAllState();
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

    QByteArray fileText() const
    {
        QFile f(ini());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Boxes shown so far, as "title: text".
    QStringList boxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + QStringLiteral(": ") + r.text;
        return out;
    }
    kivtest::ScratchDir dir;
    bool otherRunning = false;
};

// Neither a program folder nor a user settings folder that can be made (a file stands where
// its folder would be): every write fails.
inline void settingsFolderBlocked(const kivtest::ScratchDir& dir)
{
    QFile blocker(dir.file("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("XDG_CONFIG_HOME", dir.file("blocker/config").toLocal8Bit());
}
