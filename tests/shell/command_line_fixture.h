// A scratch program folder for command-line parse tests: a settings file name, an S19 file,
// a script and a product's I/O definition in it; the language English.
#pragma once

#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "tests/common/shell_recorders.h"
#include "tests/common/station_profiles_low.h"
#include "tests/common/test_paths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using kiv::cmdline::parseArguments;
using kiv::cmdline::splitCommandLine;

// Gives each parse test a known start: SetUp resets the shell globals, settings and command line,
// points the program at a scratch folder and creates the files that the test lines name. A test
// then calls parse, which puts the folder in place of $D, splits the line and parses the words,
// and it checks the outcome and the globals left behind. TearDown resets the same state again,
// since it is global and outlives the fixture.
class CommandLineParse : public ::testing::Test {
protected:
    void SetUp() override
    {
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        kiv::cmdline::resetCommandLine();
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
        kiv::shell::setProgramFolders(dir.path());
        QDir(dir.path()).mkpath("DATA");
        touch(dir.file("a.s19"));
        touch(dir.file("s.txt"));
        touch(dir.file("DATA/IO_DEF_Modul.MDB"));
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        // Answers prompts with their default, so a parse that asks something does not wait for a
        // user.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::cmdline::resetCommandLine();
        kiv::shell::resetShellGlobals();
        kiv::settings::resetSettings();
        gKivMode = 0;
    }
    static void touch(const QString& path)
    {
        // Opening for writing creates the file empty, and the destructor closes it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    kiv::cmdline::ParseOutcome parse(const QString& raw)
    {
        QString line = raw;
        line.replace("$D", dir.path());
        return parseArguments(splitCommandLine(line));
    }
    kivtest::ScratchDir dir;
};

