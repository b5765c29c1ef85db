// The user-code migration against golden files, the remembered source lines and the check
// of encoded source data.
#include "graph/graph_globals.h"
#include "graph/project/encrypted_check.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "graph/project/usercode_update.h"
#include "graph/crypt/graph_files_crypt.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/graph/project_rig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivtest {
namespace {

// Two slashes and 80 dashes, 82 characters in all; the V70 block has to reproduce this line
// exactly.
const QString kSep = "//" + QString(80, u'-');
QString marker(const QString& tag) { return kiv::graph::migrationMarker(tag); }
// An appended empty function is five lines: blank, marker, head, closing brace, blank. The test
// that looks at the end of the output counts on that number.
QStringList fn(const QString& tag, const QString& key) { return {"", marker(tag), key + " {", "}", ""}; }

class Usercode : public ProjectRig {};

// Starting at version 10, family 2 gets the init block in front of template index 13, while the
// V11, V48 and V53 hooks are appended at the end in version order.
TEST_F(Usercode, Hcs08FromTenGetsTheGoldenSource)
{
    const QStringList in = templateUserCodeC("x");
    QStringList golden = in.mid(0, 13);
    golden << "" << marker("V20/8/10") << "void usercode_init(void)" << "{" << "    // Set the SW-Version, maximal length=20"
           << "    //(void)strcpy(EEPROM_SW_Version, \"V1.0                \");" << "" << "}" << "" << "" << "";
    golden += in.mid(13);
    golden += fn("V11", "void user_int_rx_sci(uint8_t data)");
    golden += fn("V11", "void user_int_timer_1ms(void)");
    // This hook has a body and two blanks after its brace, so fn cannot build it.
    golden << "" << marker("V11") << "void user_int_adc(void) {  " << ""
           << "  (void)bios_analog_get_channel_single(); // This function returns the 12bit ADC-value" << "" << "}" << "";
    golden += fn("V48", "void user_int_port(uint8_t k)");
    golden += fn("V53", "void user_int_stat_sci(void)");
    writeText(project + "/user_code.c", in);
    gMcuFamilyIndex = 2;
    ASSERT_EQ(Update_Usercode_File(project + "/user_code.c", 10, 1), 0);
    EXPECT_EQ(readText(project + "/user_code.c").join(u'\n').toStdString(), golden.join(u'\n').toStdString());
    EXPECT_EQ(readText(project + "/user_code.c.bak1"), in);
    EXPECT_EQ(gUsercodeCUpdated, 1);
}

TEST_F(Usercode, Hcs08HeaderFromSixtyGetsV68AndV70)
{
    QStringList in = templateUserCodeH("x");
    QStringList golden = in.mid(0, 12);
    golden << "" << marker("V68") << "// Enable or disable RS232/485 serial communication interface (THIS IS NEEDED):"
           << "//#define SCI_USER_RS485";
    golden += in.mid(12, 2);
    golden << "" << marker("V70") << kSep << "// Disable CAN on init. Call later can_db_init(0); to init CAN bus."
           << "// Optionally you could set uint8 dyn_CAN_BAUDRATE to a value like BIOS_CAN_125KBIT (see bios_can.h)."
           << "// Call Set_Baudrate_EEPROM() to synchronize Baudrate with Bootloader" << "//#define CAN_INIT_DISABLE" << kSep << "";
    golden += in.mid(14);
    QStringList out;
    ASSERT_TRUE(kiv::graph::migrateUsercodeLines(in, 2, 60, 2, out));
    EXPECT_EQ(out.join(u'\n').toStdString(), golden.join(u'\n').toStdString());
}

// Existing hooks are treated in two ways: user_int_rx_sci is renamed to user_int_rx_sci0 where it
// stands, and user_int_tx_sci4 is recognised and not added again, which is why it is absent from
// the expected additions.
TEST_F(Usercode, Hcs12xFromFortySevenRenamesAndAddsTheMissingFunctions)
{
    QStringList in = templateUserCodeC("x");
    in << "void user_int_rx_sci(uint8_t data) {" << "}" << "void user_int_tx_sci4(void) {" << "}";
    QStringList golden = in;
    // Four lines were added, so size minus 4 is the head of the first added function.
    golden[in.size() - 4] = "void user_int_rx_sci0(uint8_t data) {";
    for (const char* k : {"void user_int_rx_sci3(uint8_t data)", "void user_int_tx_sci3(void)", "void user_int_rx_sci4(uint8_t data)",
                          "void user_int_rx_sci5(uint8_t data)", "void user_int_tx_sci5(void)"})
        golden += fn("V48", k);
    golden += fn("V62", "void user_int_tx_sci0(void)");
    QStringList out;
    ASSERT_TRUE(kiv::graph::migrateUsercodeLines(in, 4, 47, 1, out));
    EXPECT_EQ(out.join(u'\n').toStdString(), golden.join(u'\n').toStdString());

    // The header is migrated on its own, so user_int_tx_sci4 is declared here although the source
    // already had it. All prototypes of a version share one marker and go in front of index 14.
    QStringList h = templateUserCodeH("x");
    QStringList hGolden = h.mid(0, 14);
    hGolden << "" << marker("V48") << "void user_int_rx_sci3(uint8_t data);" << "" << "void user_int_tx_sci3(void);"
            << "void user_int_rx_sci4(uint8_t data);" << "void user_int_tx_sci4(void);" << "void user_int_rx_sci5(uint8_t data);"
            << "void user_int_tx_sci5(void);" << "";
    hGolden << "" << marker("V62") << "void user_int_tx_sci0(void);" << "" << "";
    hGolden += h.mid(14);
    ASSERT_TRUE(kiv::graph::migrateUsercodeLines(h, 4, 47, 2, out));
    EXPECT_EQ(out.join(u'\n').toStdString(), hGolden.join(u'\n').toStdString());
}

TEST_F(Usercode, Hcs12FromZeroGetsTheInitBlockAndTheReceiveHook)
{
    const QStringList in = templateUserCodeC("x");
    QStringList out;
    ASSERT_TRUE(kiv::graph::migrateUsercodeLines(in, 3, 0, 1, out));
    EXPECT_EQ(out.mid(13, 2), (QStringList{"", marker("V20/8/10")}));
    EXPECT_EQ(out.mid(out.size() - 5), fn("V1", "void user_can_message_receive(bios_can_msg_typ* msg)"));
    const QStringList h = templateUserCodeH("x");
    // With nothing to insert the call still succeeds and gives the header back line for line; out
    // is replaced, not appended to.
    ASSERT_TRUE(kiv::graph::migrateUsercodeLines(h, 3, 0, 2, out));
    EXPECT_EQ(out, h);
}

// One position of the anchor line: kind 1 is a source anchored at usercode, kind 2 a header
// anchored at the bios.h include. anchorIndex counts from zero, and changed tells whether the
// migration is expected to go through.
struct AnchorCase {
    const char* name;
    int16_t kind;
    int anchorIndex;
    bool changed;
};
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }
class UsercodeAnchor : public ProjectRig, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(UsercodeAnchor, MustLieAtIndexElevenOrLater)
{
    const AnchorCase& c = GetParam();
    QStringList in;
    // anchorIndex minus 1 fillers and one blank line put the anchor at exactly anchorIndex: for
    // 11, fillers take 0 to 9, the blank 10 and the anchor 11.
    for (int i = 0; i < c.anchorIndex - 1; ++i)
        in << "// line";
    in << "";
    in << (c.kind == 1 ? "void usercode(void)" : "#include \"bios.h\"");
    in << "}";
    writeText(project + "/user_code.x", in);
    gMcuFamilyIndex = 2;
    EXPECT_EQ(Update_Usercode_File(project + "/user_code.x", 10, c.kind), c.changed ? 0 : 6);
    EXPECT_EQ(readText(project + "/user_code.x") == in, !c.changed);
    const bool told = !boxes().isEmpty() && boxes().last().contains(LNG_Get_Text(405));
    // Both kinds give 6 when the anchor lies too early, but only the header failure ends in a box
    // with text 405.
    EXPECT_EQ(told, !c.changed && c.kind == 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, UsercodeAnchor,
                         ::testing::Values(AnchorCase{"SourceAtTen", 1, 10, false}, AnchorCase{"SourceAtEleven", 1, 11, true},
                                           AnchorCase{"HeaderAtTen", 2, 10, false}, AnchorCase{"HeaderAtEleven", 2, 11, true}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Usercode, TheLaterOfTwoAnchorsCounts)
{
    QStringList in = templateUserCodeC("x");
    in << "void usercode(void) /* second */";
    QStringList out;
    ASSERT_TRUE(kiv::graph::migrateUsercodeLines(in, 2, 19, 1, out));
    // The block starts where the second anchor stood, at index size minus 1, so nothing was
    // inserted at the first one.
    EXPECT_EQ(out[in.size() - 1], "");
    EXPECT_EQ(out[in.size()], marker("V20/8/10"));
}

TEST_F(Usercode, AReadOnlyFileIsReportedAndLeftIntact)
{
    const QStringList in = templateUserCodeC("x");
    writeText(project + "/user_code.c", in);
    QFile::setPermissions(project + "/user_code.c", QFile::ReadOwner);
    gMcuFamilyIndex = 2;
    EXPECT_EQ(Update_Usercode_File(project + "/user_code.c", 10, 1), 6);
    EXPECT_EQ(readText(project + "/user_code.c"), in);
    ASSERT_FALSE(boxes().isEmpty());
    EXPECT_TRUE(boxes().last().startsWith("Update_Usercode_File: ERROR"));
    // Write permission comes back so that the scratch folder can be removed where read-only files
    // resist deletion.
    QFile::setPermissions(project + "/user_code.c", QFile::ReadOwner | QFile::WriteOwner);
}

// Mode 0 remembers the three tuned lines and mode 1 puts them back over the same declarations: the
// values 7, 8 and 9 return in place of the zeros, while the first line stays b.
TEST_F(Usercode, TunedLinesAreCarriedAcrossTheSources)
{
    gMcuFamilyIndex = 2;
    writeText(project + "/src/System_Init.c", {"a", "const uint16 os_port_int_val_limits[] = {7};",
                                               "const uint16 os_port_int_val_refresh[] = {8};", "uint16 os_pwm_duty_timeout = 9;"});
    ASSERT_EQ(Update_src_Files(0, 50), 0);
    EXPECT_EQ(gEagleRunInfo.Saved_Pwm_Timeout_Line, "uint16 os_pwm_duty_timeout = 9;");
    writeText(project + "/src/System_Init.c", {"b", "const uint16 os_port_int_val_limits[] = {0};",
                                               "const uint16 os_port_int_val_refresh[] = {0};", "uint16 os_pwm_duty_timeout = 0;"});
    ASSERT_EQ(Update_src_Files(1, 60), 0);
    EXPECT_EQ(readText(project + "/src/System_Init.c"),
              (QStringList{"b", "const uint16 os_port_int_val_limits[] = {7};", "const uint16 os_port_int_val_refresh[] = {8};",
                           "uint16 os_pwm_duty_timeout = 9;"}));
    ASSERT_EQ(Update_src_Files(0, 20), 0); // below the threshold: nothing remembered
    // The limits line held since the first call is gone too, so an old value cannot reach a later
    // file.
    EXPECT_TRUE(gEagleRunInfo.Saved_Limits_Line.isEmpty());
    EXPECT_EQ(Update_src_Files(2, 60), 6);
}

// Starts each test with a source whose encoded copy is up to date and with one unrelated file
// beside that copy.
class EncodedData : public ProjectRig {
protected:
    void SetUp() override
    {
        ProjectRig::SetUp();
        // writeText creates missing parent folders; writing and deleting this file leaves an empty
        // src/data for the encoder.
        writeText(project + "/src/data/keep.c.tmp", {"x"});
        QFile::remove(project + "/src/data/keep.c.tmp");
        writeText(project + "/src/a.c", {"int a;"});
        ASSERT_EQ(Graph_Files_Crypt(project + "/src/a.c", project + "/src/data/a.bin"), 0);
        // This file has no source of its own and must not be touched by the check.
        writeText(project + "/src/data/42.bin", {"other data"});
    }
    // Hidden files are listed as well, so a leftover work file would break the comparison.
    QStringList dataFiles() const { return QDir(project + "/src/data").entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

// Identical content brings only one question, whether to delete the source; No leaves both folders
// as they were.
TEST_F(EncodedData, AnUnchangedSourceIsOnlyOfferedForDeletion)
{
    answers = {kiv::prompt::No};
    Check_Data_Enrypted(project);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0], "Check_Encrypted_Files: Die Datei a.c liegt bereits verschlüsselt vor und ist identisch. Soll die a.c"
                              + LNG_Get_Text(465));
    EXPECT_TRUE(QFileInfo::exists(project + "/src/a.c"));
    EXPECT_EQ(dataFiles(), (QStringList{"42.bin", "a.bin"}));
    EXPECT_EQ(readText(project + "/src/data/42.bin"), QStringList{"other data"});
}

TEST_F(EncodedData, AProjectWithoutDataAsksNothing)
{
    QDir(project + "/src/data").removeRecursively();
    Check_Data_Enrypted(project);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(project + "/src/a.c"));
}

// button counts from 1 in the order of the box: 1 Nein, 2 Ja, 3 Ja und a.c löschen.
struct ChangedCase {
    const char* name;
    int button;
    bool dataReplaced, sourceKept;
};
void PrintTo(const ChangedCase& c, std::ostream* os) { *os << c.name; }
class EncodedDataChanged : public EncodedData, public ::testing::WithParamInterface<ChangedCase> {};

TEST_P(EncodedDataChanged, FollowsTheButton)
{
    const ChangedCase& c = GetParam();
    // The new text makes a.c differ from what a.bin was encoded from, which is what brings up the
    // box.
    writeText(project + "/src/a.c", {"int a = 2;"});
    QFile old(project + "/src/data/a.bin");
    old.open(QIODevice::ReadOnly);
    const QByteArray before = old.readAll();
    old.close();
    answers = {c.button};
    EXPECT_EQ(Check_Encrypted_Files(project, "bin", "c"), 0);
    // front() on an empty history would be undefined, so this has to stop the test.
    ASSERT_FALSE(kivtest::promptHistory().empty());
    const auto& r = kivtest::promptHistory().front();
    EXPECT_EQ(r.text, "Soll die geänderte Datei ...\\src\\a.c verschlüsselt werden?");
    EXPECT_EQ(r.buttons, (QStringList{"Nein", "Ja", "Ja und a.c löschen"}));
    QFile now(project + "/src/data/a.bin");
    now.open(QIODevice::ReadOnly);
    EXPECT_EQ(now.readAll() != before, c.dataReplaced);
    EXPECT_EQ(QFileInfo::exists(project + "/src/a.c"), c.sourceKept);
    EXPECT_EQ(dataFiles(), (QStringList{"42.bin", "a.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Buttons, EncodedDataChanged,
                         ::testing::Values(ChangedCase{"Nein", 1, false, true}, ChangedCase{"Ja", 2, true, true},
                                           ChangedCase{"JaUndLoeschen", 3, true, false}),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
} // namespace kivtest
