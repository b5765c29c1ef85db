// The legacy binary settings file: its record read into the settings, the migration to
// the INI file with the backup, and files that are empty, short or hold odd values.
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/settings/legacy_def.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"

#include <QtEndian>

namespace {

// A legacy record made in code, field by field at their offsets.
class DefRecord {
public:
    DefRecord() : m_bytes(kLegacyDefRecordSize, ' ')
    {
        for (int at : {0, 2, 4, 156, 158, 184, 891, 893, 1130})
            integer(at, 0);
        for (int at : {160, 164, 168, 172, 176, 180})
            longValue(at, 0);
        m_bytes[636] = 0;
    }
    DefRecord& integer(int at, int16_t v)
    {
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    DefRecord& longValue(int at, int32_t v)
    {
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    DefRecord& text(int at, int size, const QByteArray& t)
    {
        QByteArray padded = t.left(size);
        padded.append(QByteArray(size - padded.size(), ' '));
        m_bytes.replace(at, size, padded);
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class LegacyDef : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        gDefFileName = QStringLiteral("KIV_Tevarin.def");
        gErrorHandlersOn = true;
        gProjectPath = dir.file("builtin/projects");
        QDir().mkpath(dir.file("projects/a"));
    }
    QString def() const { return dir.file("KIV_Tevarin.def"); }
    void writeDef(const QByteArray& bytes)
    {
        QFile f(def());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    DefRecord typical() const
    {
        DefRecord r;
        r.integer(2, 0x011C)
            .text(6, 150, "/opt/eagle/bin")
            .integer(156, 3)
            .integer(158, 0)
            .longValue(160, 1)
            .longValue(164, 0)
            .longValue(168, 0x7F0)
            .text(186, 200, "  " + QFile::encodeName(dir.file("werk.mdb")))
            .text(436, 200, "/old/logs")
            .text(637, 200, QFile::encodeName(dir.file("projects")))
            .text(887, 4, "    ")
            .integer(891, 4)
            .text(895, 10, "VA-7")
            .text(905, 15, "editor")
            .text(920, 200, "/data/log.mdb")
            .text(1120, 10, "FA-9")
            .integer(1130, 5)
            .text(1132, 255, "/scripts");
        return r;
    }
};

TEST_F(LegacyDef, RecordBecomesTheSettingsFileAndABackup)
{
    writeIni("[Eagle]\r\nZnr=OLD\r\n[Flasher]\r\nPeakBaudRate=500k\r\n");
    writeDef(typical().bytes());
    Read_Config();
    EXPECT_FALSE(QFile::exists(def()));
    QFile bak(def() + ".bak");
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_EQ(bak.readAll(), typical().bytes());
    EXPECT_EQ(key("Flasher", "PeakBaudRate"), "250k") << "the legacy file wins";
    EXPECT_EQ(key("Eagle", "Znr"), "") << "keys it does not carry get the program defaults";
    EXPECT_EQ(key("Eagle", "EaglePath"), "/opt/eagle/bin");
    EXPECT_EQ(key("Eagle", "ProjectPath"), dir.file("projects"));
    EXPECT_EQ(key("Flasher", "ScriptPath"), "/scripts");
    EXPECT_EQ(key("Flasher", "BootloaderID"), "7X0");
    EXPECT_EQ(gMcuFamilyIndex, 3);
    EXPECT_EQ(gBootloaderNibble, 1);
    EXPECT_EQ(gBlMsgType, 0);
    EXPECT_EQ(gWerksdatenbank_Path, dir.file("werk.mdb"));
    EXPECT_EQ(gLogdatenbankOldPath, "/old/logs");
    EXPECT_EQ(gLogdatenbank_Path, "/data/log.mdb");
    EXPECT_EQ(gProductionVA, "VA-7");
    EXPECT_EQ(gProductionFA, "FA-9");
    EXPECT_EQ(gProductionEditor, "editor");
    EXPECT_EQ(gProductionVAIndex, 4);
    EXPECT_EQ(gProductionFAIndex, 5);
    EXPECT_EQ(gInitialStart, 0);
    EXPECT_TRUE(kivtest::promptHistory().empty()) << boxes().join('\n').toStdString();

    // The next start reads the INI file.
    gPeakBaudRate = 0;
    Read_Config();
    EXPECT_EQ(key("Flasher", "PeakBaudRate"), "250k");
}

TEST_F(LegacyDef, MissingProjectsFolderKeepsTheBuiltInOne)
{
    writeDef(typical().text(637, 200, "/no/such/projects").bytes());
    Read_Config();
    EXPECT_EQ(gProjectPath, dir.file("builtin/projects"));
    EXPECT_EQ(key("Eagle", "ProjectPath"), dir.file("builtin/projects"));
}

TEST_F(LegacyDef, FirstStartMarkerTakesTheFullerSubFolder)
{
    QDir().mkpath(dir.file("projects/sub/p1/x"));
    QDir().mkpath(dir.file("projects/sub/p2/y"));
    QDir().mkpath(dir.file("projects/sub/p3"));
    writeDef(typical().text(837, 50, "sub").text(887, 4, "1331").bytes());
    Read_Config();
    EXPECT_EQ(gInitialStart, kInitialStartUpdateProjects);
    EXPECT_EQ(gProjectPath, dir.file("projects") + "/sub");
    EXPECT_EQ(gProjectFolder, gProjectPath);
}

TEST_F(LegacyDef, EmptyOrShortFilesAreRetiredAllTheSame)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        int boxes;
    };
    for (const Case& c : {Case{"empty", {}, 0}, Case{"short", typical().bytes().left(900), 1}}) {
        kivtest::clearPromptHistory();
        writeDef(c.bytes);
        EXPECT_EQ(Read_Config_DEF(def()), 4) << c.name;
        EXPECT_EQ(int(kivtest::promptHistory().size()), c.boxes) << c.name;
        EXPECT_TRUE(kiv::settings::migrateLegacyDef(def())) << c.name;
        EXPECT_FALSE(QFile::exists(def())) << c.name;
        EXPECT_TRUE(QFile::exists(def() + ".bak")) << c.name;
        EXPECT_TRUE(QFile::exists(ini())) << c.name;
        EXPECT_EQ(gPeakBaudRate, 0) << c.name << ": nothing was read";
    }
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("Read_Config_DEF"));
}

TEST_F(LegacyDef, ValuesOutOfRangeBecomeTheDefaults)
{
    writeDef(typical().integer(156, 9).integer(158, -3).bytes());
    EXPECT_EQ(Read_Config_DEF(def()), 0);
    EXPECT_EQ(gMcuFamilyIndex, 2);
    EXPECT_EQ(gProduct_Index, 0);
    writeDef(typical().integer(156, 0).bytes());
    EXPECT_EQ(Read_Config_DEF(def()), 0);
    EXPECT_EQ(gMcuFamilyIndex, 2) << "family 0 becomes HCS08";
}

TEST_F(LegacyDef, AMissingFileStandsForItsDefaults)
{
    gAppPath = dir.path();
    EXPECT_EQ(Read_Config_DEF(dir.file("none.def")), 4);
    EXPECT_EQ(gPeakBaudRate, 0x31C);
    EXPECT_EQ(gBootloaderID, 0x1FFFFFF0);
    EXPECT_EQ(gBlMsgType, 2);
    EXPECT_EQ(gEaglePath, QStringLiteral("C:\\Programme\\EAGLE-4.16\\bin"));
    EXPECT_EQ(gProjectPath, dir.file("builtin/projects")) << "the Windows projects folder does not exist here";
}

} // namespace
