/*
 * Builds in a scratch folder the surroundings an EAGLE session needs, and takes its process-wide
 * settings back afterwards. The constructor sets the program path first, because programs() and
 * project() are derived from gGraphBasePath at each call; then it writes the coded files and the
 * project, installs a fake EAGLE and redirects HOME and the window system into the scratch folder.
 * Tests steer the fake program through an environment variable and observe it through the log in
 * the project folder.
 */
#include "tests/graph/eagle_rig.h"

#include "graph/ascii_encrypt.h"
#include "graph/eagle_module.h"
#include "graph/graph_globals.h"
#include "platform/eagle_host/process_windows.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace kivtest {

// An unreadable file yields the text "<missing>", so an absent file stays distinct from an empty
// one and a failed comparison shows what happened.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The assertion leaves this function alone; the calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray EagleRig::userRc()
{
    return "Directories.Dir = \"/home/me/eagle\"\nDirectories.Scr = \"/home/me/scr\"\n\n"
           "Interface.PreferredUnit = \"1\"\n";
}
QByteArray EagleRig::plainUlp() { return "// rondel test ULP\r\nint main() { return 0; }\r\n"; }
QByteArray EagleRig::plainInc() { return "// rdx-makelist test include\r\nstring list;\r\n"; }

EagleRig::EagleRig(const QString& version)
{
    m_oldHome = qgetenv("HOME");
    QDir().mkpath(file("app"));
    kiv::shell::setProgramFilePath(file("app/KIV_Tevarin"));
    Init_Eagle_Module();
    writeAll(programs() + "/rondel.plain", plainUlp());
    writeAll(programs() + "/rdx-makelist.plain", plainInc());
    // Mode 1 codes the plain text; the tests decode with mode 0 and the same shift. The plain
    // inputs are deleted afterwards, leaving the .def files.
    EXPECT_TRUE(ASCII_Encrypt(1, programs() + "/rondel.plain", programs() + "/rondel.def", kiv::graph::kUlpCodingShift));
    EXPECT_TRUE(ASCII_Encrypt(1, programs() + "/rdx-makelist.plain", programs() + "/rdx-makelist.def",
                              kiv::graph::kUlpCodingShift));
    QFile::remove(programs() + "/rondel.plain");
    QFile::remove(programs() + "/rdx-makelist.plain");
    writeAll(programs() + "/init-rdx.ulp", "// start ULP\r\n");
    writeAll(programs() + "/eaglerc.usr", "Interface.Template = \"1\"\r\n");
    QDir().mkpath(gGraphBasePath + "/lbr");
    writeAll(project() + "/Pump.sch",
             "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE eagle SYSTEM \"eagle.dtd\">\n"
             "<eagle version=\"7.5.0\">\n</eagle>\n");
    Set_Project_Paths(project() + "/Pump.sch");
    gMcuFamilyIndex = 2;
    gProjectLibVersion = 14;

    // The root is stored and filled with an installation before Find_Eagle() runs.
    INI_Write_Key("Eagle", "EagleInstallRoots", file("opt"));
    install(version);
    Find_Eagle();
    QDir().mkpath(home());
    qputenv("HOME", home().toLocal8Bit());
    qputenv("KIV_WINDOW_FILES", file("windows").toLocal8Bit());
    qputenv("FAKE_EAGLE_SCENARIO", "");
    kiv::eaglehost::setWindowSystem(kiv::eaglehost::makeFileWindowSystem(file("windows")));
}

EagleRig::~EagleRig()
{
    qputenv("HOME", m_oldHome);
    qunsetenv("KIV_WINDOW_FILES");
    qunsetenv("FAKE_EAGLE_SCENARIO");
    kiv::eaglehost::setWindowSystem(nullptr);
    kiv::shell::setProgramFilePath({});
}

QString EagleRig::programs() const { return gGraphBasePath + "/programs"; }
QString EagleRig::project() const { return gGraphBasePath + "/projects/Pump"; }

QString EagleRig::install(const QString& version)
{
    const QString exe = file("opt/eagle-" + version + "/bin/eagle");
    QDir().mkpath(QFileInfo(exe).absolutePath());
    // QFile::copy does not overwrite, so installing the same version again needs the old program
    // removed.
    QFile::remove(exe);
    EXPECT_TRUE(QFile::copy(binDir() + "/fake_eagle", exe)) << binDir().toStdString();
    QFile(exe).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return exe;
}

// A child receives its environment when it starts, so a scenario affects the next start and not an
// EAGLE already running.
void EagleRig::setScenario(const QString& scenario) { qputenv("FAKE_EAGLE_SCENARIO", scenario.toLocal8Bit()); }

QStringList EagleRig::log() const
{
    QString text = QString::fromUtf8(readAll(project() + "/fake_eagle.log"));
    if (text == "<missing>")
        return {};
    QStringList lines = text.split('\n');
    // The newline after the last entry gives an empty last element: "a\nb\n" splits into "a", "b"
    // and "".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool EagleRig::waitForLog(const QString& text, int ms) const
{
    // The log is read afresh at each poll, so lines from an earlier run match too unless the test
    // removes the file first.
    return QTest::qWaitFor(
        [&] {
            for (const QString& l : log())
                if (l.startsWith(text))
                    return true;
            return false;
        },
        ms);
}

} // namespace kivtest
