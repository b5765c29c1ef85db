// Library versions, the update offer, device notes, bak/ pruning and the wiring of the S19
// manager's version reader.
#include "windows/s19manager/s0_info.h"
#include "graph/graph_globals.h"
#include "graph/eagle_module.h"
#include "graph/project/library_check.h"
#include "graph/project/library_version.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "graph/project/project_update_port.h"
#include "graph/project/update_devices.h"
#include "windows/main/wiring.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/graph/project_rig.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

namespace kivtest {
namespace {

// The lines of one header file and the version that must be read from it, with -1 standing for no
// readable number.
struct VersionLine {
    const char* name;
    QStringList lines;
    int expected;
};
void PrintTo(const VersionLine& c, std::ostream* os) { *os << c.name; }

class LibraryVersionLine : public ProjectRig, public ::testing::WithParamInterface<VersionLine> {};

// The number is taken from the end of the chosen line, so what stands in its last two characters
// decides the result.
TEST_P(LibraryVersionLine, ReadsTheLastTwoCharacters)
{
    writeText(dir.file("h/version_lib.h"), GetParam().lines);
    EXPECT_EQ(get_kiv_library_version(dir.file("h/version_lib.h")), GetParam().expected);
}

// A line with the version name wins over later ones, so TwoDigits gives 59 and not 3. In
// NameTooEarly the name stands at the very start of its line and does not count, so the last line
// is used and gives 12. TrailingComment ends in " c", which is no number, so the result is -1,
// while blanks at the end, as in OtherName, do no harm.
INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryVersionLine,
    ::testing::Values(VersionLine{"TwoDigits", {"// x", "#define Library_Version 59", "#define Other 3"}, 59},
                      VersionLine{"OneDigit", {"#define Library_Version 7"}, 7},
                      VersionLine{"TrailingComment", {"#define Library_Version 59 // c"}, -1},
                      VersionLine{"OtherName", {"  #define KIV_TevarinVersion\t42  "}, 42},
                      VersionLine{"NameTooEarly", {"Library_Version 33", "#define last 12"}, 12},
                      VersionLine{"NoLineUsesTheLast", {"// a", "// b 21"}, 21},
                      VersionLine{"Empty", {}, -1}),
    [](const auto& i) { return std::string(i.param.name); });

// Starts from a project whose library equals that of the templates, both at 60. Tests then change
// one side, mostly through projectVersion, and put the button numbers to be pressed into answers.
class LibraryCheck : public ProjectRig {
protected:
    // The check works with global folders, so these must point into the scratch folder before it
    // runs. The prompts are cleared last, so that the boxes seen in a test come from the check and
    // not from creating the project.
    void SetUp() override
    {
        ProjectRig::SetUp();
        Init_Eagle_Module();
        gGraphBasePath = base;
        gDataPath = data;
        gProjectFolder = project;
        makeTemplates(2, 60);
        makeDataFolder();
        ASSERT_EQ(newProject(2), 0);
        kivtest::clearPromptHistory();
    }
    // Rewrites only the version header. The project then looks older or newer to the check, while
    // its other files remain those of version 60.
    void projectVersion(int v)
    {
        writeText(project + "/src/version_lib.h", {"#define Library_Version " + QString::number(v)});
    }
    // Picks the boxes with buttons of their own out of the history and joins the labels with a
    // bar, so a test can compare the offered choices as one text. Plain message boxes are left
    // out.
    QStringList customBoxes() const
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            if (r.kind == kiv::prompt::Request::Kind::Custom)
                out << r.buttons.join(u'|');
        return out;
    }
};

TEST_F(LibraryCheck, MissingHeadersCountAsVersionZero)
{
    QFile::remove(project + "/src/version_lib.h");
    // Both start at -1, so a value that was not written would be noticed. Afterwards v holds the
    // version of the templates and u that of the project.
    int16_t v = -1, u = -1;
    QString err;
    EXPECT_EQ(Get_Library_Version_Code(project, v, u, err), 0);
    EXPECT_EQ(v, 60);
    EXPECT_EQ(u, 0);
    EXPECT_EQ(gProjectLibVersion, 0);
    // A missing header still fills the error text, although the call returns 0 and goes on with
    // version 0.
    EXPECT_TRUE(err.startsWith(LNG_Get_Text(409))) << err.toStdString();
    // With version_lib.h gone, this second header is read instead and gives 12.
    writeText(project + "/src/SYSTEM_CAN_EEprom.h", {"#define Library_Version 12"});
    EXPECT_EQ(Get_Library_Version_Folder(project, 0, err), 12);
}

// Both sides are at 60, so the result is 6, no update was needed, and no question is put to the
// user.
TEST_F(LibraryCheck, AnUpToDateProjectIsLeftAlone)
{
    int16_t forced = 0;
    EXPECT_EQ(Check_Library_Version(project, forced), 6);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

// Answer 1 presses the first of the three buttons and starts the update. The box has to show both
// versions, and afterwards the project's library version is 60.
TEST_F(LibraryCheck, AnOlderProjectIsOfferedTheUpdateAndUpdated)
{
    projectVersion(50);
    answers = {1};
    int16_t forced = 0;
    EXPECT_EQ(Check_Library_Version(project, forced), 0) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(customBoxes(), QStringList{LNG_Get_Text(281) + "|" + LNG_Get_Text(282) + "|" + LNG_Get_Text(435)});
    EXPECT_TRUE(kivtest::promptHistory().front().text.contains("src/obj: v50 => v60"));
    EXPECT_EQ(statusLines, QStringList{LNG_Get_Text(262)});
    EXPECT_EQ(gProjectLibVersion, 60);
}

// The third button refuses and writes lock.txt. The next check finds the lock, returns 6 and puts
// a line in the status instead of asking. With forced set to 1 the question comes in spite of the
// lock, now with two buttons, and answer 2 gives 7 again.
TEST_F(LibraryCheck, NoAndDontAskWritesTheLock)
{
    projectVersion(50);
    answers = {3};
    int16_t forced = 0;
    EXPECT_EQ(Check_Library_Version(project, forced), 7);
    EXPECT_EQ(readText(project + "/lock.txt"),
              (QStringList{LNG_Get_Text(283), LNG_Get_Text(284) + kiv::graph::projectNowText()}));
    EXPECT_EQ(statusLines, QStringList{LNG_Get_Text(263)});
    // Boxes and status lines of the first call are cleared, so the second one is judged on its
    // own.
    kivtest::clearPromptHistory();
    statusLines.clear();
    EXPECT_EQ(Check_Library_Version(project, forced), 6);
    EXPECT_EQ(statusLines, QStringList{LNG_Get_Text(285)});
    EXPECT_TRUE(customBoxes().isEmpty());
    forced = 1;
    answers = {2};
    EXPECT_EQ(Check_Library_Version(project, forced), 7);
    EXPECT_EQ(customBoxes(), QStringList{LNG_Get_Text(433) + "|" + LNG_Get_Text(434)});
}

// The result is 7 as with the lock, but no lock.txt appears, so nothing on the disk holds back the
// next offer.
TEST_F(LibraryCheck, PlainNoWritesNothing)
{
    projectVersion(50);
    answers = {2};
    int16_t forced = 0;
    EXPECT_EQ(Check_Library_Version(project, forced), 7);
    EXPECT_FALSE(QFileInfo::exists(project + "/lock.txt"));
}

// A project at 70 against templates at 60 is not taken back to the older library. One message
// names both versions, and the result is 6 as for a project that needs nothing.
TEST_F(LibraryCheck, ANewerProjectLibraryOnlyInforms)
{
    projectVersion(70);
    int16_t forced = 0;
    EXPECT_EQ(Check_Library_Version(project, forced), 6);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("Check_Library_Version: " + LNG_Get_Text(438) + "70" + LNG_Get_Text(439) + "60"));
}

TEST_F(LibraryCheck, UpdatingTheSystemDatabaseKeepsTheProjectsDigests)
{
    // Version 40 makes the project's I/O database the newer one, so the system database is offered
    // the update. The user text is set to see whether data of this project gets carried along.
    sql(project + "/IO_DEF_TEST.MDB", "UPDATE MCU_HW_DEF SET DB_Version='40', Project_User_Text='mine'");
    const QString digests = scalar(project + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF");
    // With an empty list the comparison at the end would prove nothing.
    ASSERT_FALSE(digests.isEmpty());
    answers = {kiv::prompt::Yes};
    int16_t forced = 0;
    Check_Library_Version(project, forced);
    // The system database takes over the version, but digests and user text must arrive empty.
    // They belong to one project, and new projects are made with the system database in place.
    EXPECT_EQ(scalar(data + "/IO_DEF_TEST.MDB", "SELECT DB_Version FROM MCU_HW_DEF"), "40");
    EXPECT_EQ(scalar(data + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF"), "");
    EXPECT_EQ(scalar(data + "/IO_DEF_TEST.MDB", "SELECT Project_User_Text FROM MCU_HW_DEF"), "");
    EXPECT_EQ(scalar(project + "/IO_DEF_TEST.MDB", "SELECT MD5_Checksums FROM MCU_HW_DEF"), digests);
}

// A device gets its name from the comment line above its call. Both RAMP calls share one note,
// "RAMP (R1,R2):", and DIGIN gets none because it did not change. The 12 lines are 4 of heading, 3
// for each of the two notes and 2 at the end.
TEST_F(LibraryCheck, RampNotesOfAnHcs08UpdateFromTwelve)
{
    writeText(project + "/src/graph_code.c", {"void graphcode(void)", "{", "", "// R1", "RAMP(a, b);", "DIGIN(x);", "", "// R2",
                                              "RAMP(c, d);", "", "// M", "MUX_4(e);", "}"});
    EXPECT_EQ(Check_Update_GraphCode_Devices(project, 60, 12), 0);
    const QStringList notes = readText(project + "/Update_Changes.txt");
    ASSERT_EQ(notes.size(), 12);
    EXPECT_EQ(notes[0], QString(66, u'-'));
    EXPECT_EQ(notes[1], "Update " + kiv::graph::projectNowText() + " from V12 to V60 (V1.39.1):");
    EXPECT_EQ(notes[4], "RAMP (R1,R2):");
    EXPECT_EQ(notes[5], "Additional input for ms/100% up and down. Now you can set the ramp time for up and down separately");
    EXPECT_EQ(notes[7], "MUX_4 (M):");
    EXPECT_EQ(notes[8], "Inputs sel0 and sel1 were inverted. Now sel0=1 and sel1=0 means that IN1 is connected to OUT.");
    EXPECT_EQ(notes[10], "");
}

// Every device of the list has a written note when an old enough project is updated.
TEST_F(LibraryCheck, EveryDeviceNoteHasItsWording)
{
    struct Row {
        const char* device;
        const char* english;
    };
    // The notes are compared by position, so the rows must stay in the order in which the notes
    // are written. The wording is compared letter by letter, odd spellings included, and has to be
    // changed here together with the texts.
    const Row rows[] = {
        {"MERGE_TO_WORD", "The order of the inputs was turned (byte0-3), because it was wrong"},
        {"WORD_SPLITTER", "The order of the outputs was turned (byte0-3), because it was wrong"},
        {"T_FLIPFLOP", "Input C reacts now on rising edge instead on falling edge"},
        {"PWM", "The device was renamed to PWM_OUTPUT_KEST_CAN"},
        {"PWM_CONTROL", "The device was renamed to PWM_CONTROL_KEST_CAN"},
        {"KEST_CAN_60A", "The device was renamed to PWM_OUTPUT_CAN_60A"},
        {"PWM_Noxil", "The device was renamed to PWM_OUTPUT_Noxil"},
        {"FULLBRIDGE_CONTROL", "The device was renamed to PWM_OUTPUT_FULLBRIDGE"},
        {"RAMP", "Additional input for ms/100% up and down. Now you can set the ramp time for up and down separately"},
        {"OUT32_DB_TRIGGER", "Device will only trigger on rising edge. Until now it triggered to state 1 without edge "
                             "detection. In addition this device sets the value on input to the datapoint on rising edge."},
        {"PWM_OUTPUT_UNI", "New inputs for dither. Please replace this block yourself within the schematic by the new one."},
        {"PWM_CONTROL_UNI", "New inputs for dither. Please replace this block yourself within the schematic by the new one."},
        {"MUX_4", "Inputs sel0 and sel1 were inverted. Now sel0=1 and sel1=0 means that IN1 is connected to OUT."},
        {"CURRENT_OUT", "This device was disabled. Use instead ALGIN."},
        {"PWM_OUTPUT_KEST_CAN_60A", "The in- and outputs of this device changed. Inputs Ramp, Current_Max1, Current_Max2 and "
                                    "this outputs I1, I2 were delete. Reset this device in your function plan."},
        {"MUX_OUT_4", "Inputs SEL0 and SEL1 of this deviced changed because there were in wrong order."},
    };
    QStringList code{"void graphcode(void)", "{"};
    // Each device is given its own name as label, so its heading reads like "RAMP (RAMP):". This
    // also shows that PWM is not mixed up with longer names such as PWM_CONTROL, whose labels
    // would otherwise appear in its heading.
    for (const Row& r : rows)
        code << "" << QString("// ") + r.device << QString(r.device) + "(x);";
    code << "}";
    writeText(project + "/src/graph_code.c", code);
    // Starting from version 1 makes the notes of all listed devices due at once.
    ASSERT_EQ(Check_Update_GraphCode_Devices(project, 60, 1), 0);
    const QStringList notes = readText(project + "/Update_Changes.txt");
    // With 16 rows this is 4 + 48 + 2 = 54 lines. Row i has its heading at 4 + 3i and its text one
    // line below, so RAMP, row 8, is found at 28 and 29.
    ASSERT_EQ(notes.size(), 4 + 3 * int(std::size(rows)) + 2);
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(notes[4 + 3 * int(i)], QString(rows[i].device) + " (" + rows[i].device + "):");
        EXPECT_EQ(notes[5 + 3 * int(i)], rows[i].english) << rows[i].device;
    }
    // Switches to German, to show that the note follows the chosen language.
    kivtest::profiles::language(1);
    QString note;
    ASSERT_EQ(Get_Update_Device_Note("MUX_OUT_4", 60, 1, note), 0);
    EXPECT_EQ(note, QString::fromUtf8("Die Eingänge SEL0 und SEL1 dieses Bausteins wurden geändert, weil sie in falscher "
                                      "Reihenfolge waren."));
}

TEST_F(LibraryCheck, Hcs12NotesOnlyForThreeDevices)
{
    gMcuFamilyIndex = 3;
    QString note;
    // Runs through the whole device list, so a device added there without thought for family 3
    // fails here by name.
    for (const auto& d : gGraphUpdateDevices) {
        const bool due = Get_Update_Device_Note(d, 60, 3, note) == 0;
        EXPECT_EQ(due, d == "MERGE_TO_WORD" || d == "WORD_SPLITTER" || d == "MUX_OUT_4") << d.toStdString();
    }
    // DIGIN has no note, so the call succeeds without creating Update_Changes.txt. Only a missing
    // graph_code.c gives 4 and a line in the status.
    writeText(project + "/src/graph_code.c", {"void graphcode(void)", "DIGIN(x);"});
    EXPECT_EQ(Check_Update_GraphCode_Devices(project, 60, 3), 0);
    EXPECT_FALSE(QFileInfo::exists(project + "/Update_Changes.txt"));
    QFile::remove(project + "/src/graph_code.c");
    EXPECT_EQ(Check_Update_GraphCode_Devices(project, 60, 3), 4);
    EXPECT_EQ(statusLines, QStringList{LNG_Get_Text(337)});
}

// The first call raises the counter from 4 to 5 and keeps the folder; a later call finds 5 and
// removes it. The time in the first line must survive the counting. A failed removal shows a box,
// but the result stays 6, so it does not stop the caller.
TEST_F(LibraryCheck, BakIsCountedAndRemovedAtFive)
{
    writeText(project + "/bak/counter.txt", {"then", "4"});
    EXPECT_EQ(Check_Update_bak_Folder(project), 6);
    EXPECT_EQ(readText(project + "/bak/counter.txt"), (QStringList{"then", "5"}));
    auto ops = kiv::graph::projectFilePort();
    // The real function is kept, so that the removal can be let through for the last call.
    const auto real = ops.removeTree;
    ops.removeTree = [](const QString&) { return false; };
    kiv::graph::setProjectFilePort(ops);
    EXPECT_EQ(Check_Update_bak_Folder(project), 6);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_TRUE(boxes()[0].startsWith("Check_Update_bak_Folder: ERROR"));
    ops.removeTree = real;
    // ops is a local copy, so the restored function has to be handed to the port again.
    kiv::graph::setProjectFilePort(ops);
    EXPECT_EQ(Check_Update_bak_Folder(project), 6);
    EXPECT_FALSE(QFileInfo::exists(project + "/bak"));
}

// The text depends on the two flags that a migration sets. With neither set it is empty, so it can
// be added to a message without a check; with both set the file names are joined by a comma.
TEST_F(LibraryCheck, TheHintNamesTheMigratedFiles)
{
    EXPECT_EQ(Show_Usercode_Update_Info(1), "");
    gUsercodeCUpdated = 1;
    gUsercodeHUpdated = 1;
    EXPECT_EQ(Show_Usercode_Update_Info(1),
              "\r\n\r\n" + LNG_Get_Text(458) + "user_code.c, user_code.h" + LNG_Get_Text(459) + "\r\n" + LNG_Get_Text(460));
}

TEST_F(LibraryCheck, TheS19ManagerReadsTheLibraryVersionOfTheSources)
{
    QString err;
    // Asks through the S19 manager's own function, so the 60 shows that its reader is connected to
    // the library version code.
    EXPECT_EQ(kiv::s19manage::libraryVersionFolder(code, 1, err), 60);
    kiv::s19manage::setLibraryVersionReader({});
    // a system box on screen stops the offer
    QWidget box;
    // The box is recognised by this object name, and only while it is visible, as the checks
    // before and after show() prove.
    box.setObjectName("frmMsgBox");
    EXPECT_FALSE(kiv::graph::projectUpdatePort().systemBoxOnScreen());
    box.show();
    EXPECT_TRUE(kiv::graph::projectUpdatePort().systemBoxOnScreen());
    // An older project would normally bring the offer. With the system box on screen the check
    // returns 6 and asks nothing.
    projectVersion(50);
    int16_t forced = 0;
    EXPECT_EQ(Check_Library_Version(project, forced), 6);
    EXPECT_TRUE(customBoxes().isEmpty());
}

} // namespace
} // namespace kivtest
