/*
 * Gives the code generator tests a known global state, sample projects and helpers to inspect the
 * generated C files. The generator's input lives in global lists, so the fill functions write a
 * project there and finish by deriving the separate count variables from the list sizes. Small
 * builders supply complete records with ordinary defaults, and the fill functions then alter
 * single fields for special cases. A test fills a project after SetUp, generates into a folder,
 * and then reads the files back or hands the folder to gcc for a syntax check or a full build and
 * run.
 */
#include "tests/codegen/codegen_fixture.h"

#include "codegen/codegen_globals.h"
#include "codegen/table_writers.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include "kiv_test_paths.h"
#include "tests/common/station_profiles_low.h"

namespace kivtest {

// The resets come first, because the lines after them set globals and hooks that each test relies
// on. The fixed date keeps output that contains the date the same on every day.
void CodegenTest::SetUp()
{
    kiv::projectdb::resetProjectDbGlobals();
    kiv::shell::resetShellGlobals();
    kiv::codegen::resetCodegenGlobals();
    gErrorHandlersOn = true;
    kivtest::profiles::language(2);
    kiv::codegen::setCodegenDateSource([] { return QDate(2026, 3, 4); });
    kivtest::clearPromptHistory();
    // Each prompt is answered with its default, so a test does not wait for a user. A test that
    // needs another answer can install its own handler after this.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
}

// The handler, date source and status port are global hooks and would otherwise reach into the
// next test of the same process.
void CodegenTest::TearDown()
{
    kiv::prompt::clearScriptedHandler();
    kiv::codegen::resetCodegenDateSource();
    kiv::codegen::resetCodegenStatusPort();
    kiv::projectdb::resetProjectDbGlobals();
    kiv::shell::resetShellGlobals();
    gLngId = 0;
}

namespace {

// Numbers and flags are passed as text, as the record stores them. In the sample data ext is "1"
// for a 29-bit identifier and send is "1" for a block that is transmitted. An empty mask means the
// block brings no mask of its own.
CAN_BLOCK_STR block(const QString& bus, const QString& name, const QString& id, const QString& ext, const QString& send,
                    const QString& mask = QString(), const QString& gw = QStringLiteral("NONE"))
{
    CAN_BLOCK_STR b;
    b.can_bus = bus;
    b.name = name;
    b.can_id = id;
    b.can_id_extended = ext;
    b.send_Period_ms_max = QStringLiteral("100");
    b.send_Period_ms_min = QStringLiteral("10");
    b.data_length = QStringLiteral("8");
    b.send = send;
    b.can_bus_gw = gw;
    b.can_id_mask = mask;
    b.mux_start = QStringLiteral("0");
    b.mux_length = QStringLiteral("0");
    b.mux_val = QStringLiteral("0");
    return b;
}

// The data point refers to its block by name only, so blockName has to match the name given to
// block() exactly.
CAN_DP_STR dp(const QString& name, const QString& blockName, const QString& start, const QString& len, bool isSigned)
{
    CAN_DP_STR d;
    d.variable_Name = name;
    d.CAN_Block_Name = blockName;
    d.bit_start = start;
    d.bit_length = len;
    d.datatype = isSigned ? QStringLiteral("SIGNED") : QStringLiteral("UNSIGNED");
    d.dataformat = 1;
    d.eeprom_init_id = QStringLiteral("CAN_NO_EEPROM_INIT");
    return d;
}

CAN_BAUDRATE_STR bus(int i, bool gwInput)
{
    CAN_BAUDRATE_STR r;
    r.can_bus_id = QStringLiteral("CAN_BUS_%1").arg(i);
    // Yes is stored as -1 and no as 0 in this field, as in the visible and duplicate fields of the
    // pin records.
    r.gw_input = gwInput ? -1 : 0;
    r.Baudrate = QStringLiteral("250KBIT");
    r.Jump_Width = 1;
    r.Prescaler = 4;
    r.Time_Segment1 = 11;
    r.Time_Segment2 = 4;
    r.Clock_Source = 1;
    return r;
}

// A customer name replaces the hardware name, which then moves to base_name; without one,
// base_name stays empty. DIN_1 with Start_Button gives name Start_Button and base_name DIN_1,
// while DIN_2 without a customer name gives name DIN_2 and an empty base_name.
PORT_PIN_DEF_STR port(const QString& base, const QString& customer, const QString& p, const QString& bit,
                      const QString& dir)
{
    PORT_PIN_DEF_STR r;
    r.name = customer.isEmpty() ? base : customer;
    r.Bezeichnung_Kunde = customer;
    r.base_name = customer.isEmpty() ? QString() : base;
    r.port = p;
    r.bit = bit;
    r.direction = dir;
    r.pullup = QStringLiteral("PU_UP");
    r.pull_enable = QStringLiteral("PE_OFF");
    r.int_edge = QStringLiteral("PI_RISE");
    r.int_enable = QStringLiteral("PI_OFF");
    r.value = QStringLiteral("0");
    r.hi_entprell_cnt = QStringLiteral("3");
    r.lo_entprell_cnt = QStringLiteral("3");
    r.visible = -1;
    return r;
}

// Builds an entry that marks the end of a section in the port list instead of a real pin. It
// starts as a normal port and then has its symbolic settings replaced by "0"; visible stays at -1.
PORT_PIN_DEF_STR separator(const QString& name)
{
    PORT_PIN_DEF_STR r = port(name, QString(), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"));
    r.pullup = r.pull_enable = r.int_edge = r.int_enable = r.value = r.hi_entprell_cnt = r.lo_entprell_cnt =
        QStringLiteral("0");
    return r;
}

// Follows the same naming rule as port(). The param text may be a number, the name of another
// analog input or a symbolic constant; fillIo supplies one of each.
ANALOG_PIN_DEF_STR analog(const QString& base, const QString& customer, const QString& channel, const QString& param)
{
    ANALOG_PIN_DEF_STR a;
    a.name = customer.isEmpty() ? base : customer;
    a.Bezeichnung_Kunde = customer;
    a.base_name = customer.isEmpty() ? QString() : base;
    a.adc_channel = channel;
    a.direction = QStringLiteral("PD_IN");
    a.value = QStringLiteral("0");
    a.min = QStringLiteral("0");
    a.max = QStringLiteral("32767");
    a.error_filter = QStringLiteral("ERR_OFF");
    a.entprell_cnt = QStringLiteral("0");
    a.adc_max = 5000;
    a.multiplex_type = QStringLiteral("0");
    a.parameter_1 = param;
    a.samples = QStringLiteral("0");
    a.visible = -1;
    return a;
}

PWM_PIN_DEF_STR pwm(const QString& name, const QString& digout)
{
    PWM_PIN_DEF_STR p;
    p.name = name;
    p.timer_channel = QStringLiteral("0");
    p.pulse_type = QStringLiteral("HIGH_TRUE");
    p.init = QStringLiteral("0");
    p.adc_active = QStringLiteral("0");
    p.adc_channel = QStringLiteral("0");
    p.adc_max_volt = QStringLiteral("0");
    p.adc_filter = QStringLiteral("1");
    p.adc_startbed = QStringLiteral("0");
    p.digout_vorw = QStringLiteral("0");
    p.digout_rueckw = QStringLiteral("0");
    p.current_max = QStringLiteral("0");
    p.digout_index = digout;
    p.visible = -1;
    return p;
}

// Has to run after the last change to a list, since the counts are separate variables and do not
// follow the lists. They are 16 bits wide, so a list may hold at most 32767 entries.
void setCounts()
{
    gCAN_Block_Count = int16_t(gCAN_Block.size());
    gCAN_DP_Count = int16_t(gCAN_DP.size());
    gCAN_Gateway_Count = int16_t(gCAN_Gateway.size());
    gProject_CAN_Baudrate_Count = int16_t(gProject_CAN_Baudrate.size());
    gPORT_PIN_DEF_Count = int16_t(gPORT_PIN_DEF.size());
    gANALOG_PIN_DEF_Count = int16_t(gANALOG_PIN_DEF.size());
    gPWM_PIN_DEF_Count = int16_t(gPWM_PIN_DEF.size());
    gEEPROM_INDEX_Count = int16_t(gEEPROM_INDEX_Names.size());
    gUSERVAR_INDEX_Count = int16_t(gUSERVAR_INDEX_Names.size());
}

void fillHw()
{
    gProduct_List = {PRODUCT_STR{.File_Name = QStringLiteral("IO_DEF_TEST.MDB"), .Product_Name = QStringLiteral("TEST"), .ZNR_List = {}}};
    gProduct_Count = 1;
    gProduct_Index = 0;
    gMCU_HW_DEF.HW_OSC_CLK = QStringLiteral("OSC_CLK_8MHZ");
    gMCU_HW_DEF.HW_Geraetetyp_Nr = QStringLiteral("42");
    gMCU_HW_DEF.HW_CAN_Default = QStringLiteral("0");
    gMCU_HW_DEF.HW_CAN_Mask = QStringLiteral("5");
    // The code text uses DIN_1, the hardware name of the port that fillIo renames to Start_Button.
    // The init code further down has a lower-case din_1, so both spellings occur in the sample.
    gMCU_HW_DEF.Modulhardwarecode = QStringLiteral("int hw(void) { int DIN_1 = 1; return DIN_1; }");
    gMCU_HW_DEF.Modulhardwarecode_ADC_Multiplex = QStringLiteral("void adc_mux(void) {}");
    gMCU_HW_DEF.Modulhardwarecode_Timer = QStringLiteral("void hw_timer(void) {}");
    gMCU_HW_DEF.Modulhardwarecode_Sleep = QStringLiteral("void hw_sleep(void) {}");
    gMCU_HW_DEF.Modulhardwarecode_Init = QStringLiteral("int hw_init(void) { int din_1 = 0; return (din_1); }");
}

// The order of the ports matters: inputs, the input end marker, outputs, the overall end marker.
// The lines below address entries by position, so a pin inserted in the list shifts indexes 3 and
// 4.
void fillIo()
{
    gPORT_PIN_DEF = {port(QStringLiteral("DIN_1"), QStringLiteral("Start_Button"), QStringLiteral("PORT_A"),
                          QStringLiteral("0"), QStringLiteral("PD_IN")),
                     port(QStringLiteral("DIN_2"), QString(), QStringLiteral("PORT_A"), QStringLiteral("1"),
                          QStringLiteral("PD_IN")),
                     separator(QStringLiteral("OS_PORT_INPUT_PIN_MAX")),
                     port(QStringLiteral("DOUT_1"), QString(), QStringLiteral("PORT_B"), QStringLiteral("0"),
                          QStringLiteral("PD_OUT")),
                     port(QStringLiteral("DOUT_1_HIDDEN"), QString(), QStringLiteral("PORT_B"), QStringLiteral("0"),
                          QStringLiteral("PD_OUT")),
                     separator(QStringLiteral("OS_PORT_PIN_MAX"))};
    // Surrounding blanks and a letter outside ASCII put the handling of comments to the test.
    gPORT_PIN_DEF[0].comment = QStringLiteral("  Ärger  ");
    gPORT_PIN_DEF[0].Kal_EEPROM_Index = QStringLiteral("3");
    gPORT_PIN_DEF[3].Kal_EEPROM_Index = QStringLiteral("7");
    // DOUT_1_HIDDEN lies on the same port and bit as DOUT_1, so it is marked as a duplicate and
    // made invisible.
    gPORT_PIN_DEF[4].duplicate = -1;
    gPORT_PIN_DEF[4].visible = 0;
    gPORT_PIN_DEF[3].multiplex = -1;
    gPORT_PIN_DEF[3].inverted = 1;
    gANALOG_PIN_DEF = {analog(QStringLiteral("AIN_1"), QStringLiteral("Supply"), QStringLiteral("0"), QStringLiteral("12")),
                       analog(QStringLiteral("AIN_2"), QString(), QStringLiteral("1"), QStringLiteral("AIN_1")),
                       analog(QStringLiteral("OS_ANALOG_PIN_MAX"), QString(), QStringLiteral("0"),
                              QStringLiteral("MAGIC_NUMBER_IO"))};
    // The end marker is not a real input, so the 5000 set by analog() is taken back.
    gANALOG_PIN_DEF[2].adc_max = 0;
    // One PWM output names its digital pin, the other gives a number as text, so both forms are
    // present.
    gPWM_PIN_DEF = {pwm(QStringLiteral("PWM_1"), QStringLiteral("DIN_1")), pwm(QStringLiteral("PWM_2"), QStringLiteral("3"))};
    gEEPROM_INDEX_Names = {QStringLiteral("EE_SPEED"), QStringLiteral("EE_TEMP")};
    gUSERVAR_INDEX_Names = {QStringLiteral("UV_ONE")};
}

} // namespace

// One bus with a received and a sent block, standard identifiers only. The gateway list is not
// assigned here, so after fillMultiBusProject in the same test its gateways would remain and be
// counted.
void fillSingleBusProject(int16_t libVersion)
{
    gMcuFamilyIndex = 2;
    gProjectLibVersion = libVersion;
    gCANDP_DB_Version = QStringLiteral("2");
    fillHw();
    gProject_CAN_Baudrate = {bus(0, false)};
    gCAN_Block = {block(QStringLiteral("CAN_BUS_0"), QStringLiteral("RX_STATUS"), QStringLiteral("0x100"), QStringLiteral("0"),
                        QStringLiteral("0")),
                  block(QStringLiteral("CAN_BUS_0"), QStringLiteral("TX_COMMAND_WITH_A_LONG_NAME"), QStringLiteral("0x200"),
                        QStringLiteral("0"), QStringLiteral("1"))};
    gCAN_DP = {dp(QStringLiteral("dp_speed"), QStringLiteral("RX_STATUS"), QStringLiteral("0"), QStringLiteral("16"), false),
               dp(QStringLiteral("dp_temp"), QStringLiteral("RX_STATUS"), QStringLiteral("16"), QStringLiteral("8"), true),
               dp(QStringLiteral("dp_cmd"), QStringLiteral("TX_COMMAND_WITH_A_LONG_NAME"), QStringLiteral("0"),
                  QStringLiteral("32"), false)};
    gCANDP_Enums = QStringLiteral("enum { MODE_OFF = 0 };");
    fillIo();
    setCounts();
}

// Each bus presents a different filter case: bus 0 receives 0x100 exactly and 0x101 with own mask
// 0x00F, bus 1 receives one extended identifier, and bus 2 only sends, so it has no received
// identifier at all.
void fillMultiBusProject(int16_t libVersion, const QString& dbVersion)
{
    gMcuFamilyIndex = 4;
    gProjectLibVersion = libVersion;
    gCANDP_DB_Version = dbVersion;
    fillHw();
    gProject_CAN_Baudrate = {bus(0, true), bus(1, false), bus(2, false)};
    gCAN_Block = {block(QStringLiteral("CAN_BUS_0"), QStringLiteral("RX_A"), QStringLiteral("0x100"), QStringLiteral("0"),
                        QStringLiteral("0")),
                  block(QStringLiteral("CAN_BUS_0"), QStringLiteral("RX_B"), QStringLiteral("0x101"), QStringLiteral("0"),
                        QStringLiteral("0"), QStringLiteral("0x00F")),
                  block(QStringLiteral("CAN_BUS_1"), QStringLiteral("RX_C"), QStringLiteral("0x18FF0001"), QStringLiteral("1"),
                        QStringLiteral("0")),
                  block(QStringLiteral("CAN_BUS_2"), QStringLiteral("TX_D"), QStringLiteral("0x300"), QStringLiteral("0"),
                        QStringLiteral("1"), QString(), QStringLiteral("CAN_BUS_1"))};
    gCAN_DP = {dp(QStringLiteral("dp_a"), QStringLiteral("RX_A"), QStringLiteral("0"), QStringLiteral("8"), false),
               dp(QStringLiteral("dp_c"), QStringLiteral("RX_C"), QStringLiteral("0"), QStringLiteral("16"), true)};
    gCAN_Gateway = {CAN_GATEWAY_STR{QStringLiteral("CAN_BUS_0"), QStringLiteral("CAN_BUS_1")},
                    CAN_GATEWAY_STR{QStringLiteral("CAN_BUS_0"), QStringLiteral("CAN_BUS_2")}};
    gCANDP_Enums = QString();
    fillIo();
    setCounts();
}

// Sets up hardware data and one bus, without blocks, data points or pins. It does not empty the
// other lists, so it must run on freshly reset globals; entries from an earlier fill call would
// stay and be counted.
void fillEmptyProject(int16_t family, int16_t libVersion)
{
    gMcuFamilyIndex = family;
    gProjectLibVersion = libVersion;
    gCANDP_DB_Version = QStringLiteral("2");
    fillHw();
    gProject_CAN_Baudrate = {bus(0, false)};
    setCounts();
}

// A file that cannot be opened yields a marker text instead of an empty array, so it is not
// mistaken for an empty file.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Splits at CR LF only, so a lone LF stays visible inside a line. The line end after the last line
// would add an empty entry, and just that one is removed: "a", CR LF, CR LF gives "a" and "". An
// empty file gives an empty list.
QStringList readLines(const QString& path)
{
    QString text = QString::fromLatin1(readBytes(path));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Lets a test find out whether gcc is on the search path before it calls the two functions below.
bool gccAvailable() { return !QStandardPaths::findExecutable(QStringLiteral("gcc")).isEmpty(); }

// Builds all C files of the folder together with mainSource and runs the program. It returns true
// only if gcc succeeds and the program exits with 0; output is set only then, and error only on
// failure. The files check_main.c and check stay in the folder.
bool compileAndRun(const QString& folder, const QString& mainSource, const QStringList& defines, QString& output,
                   QString& error)
{
    const QString stubs = QStringLiteral(KIV_SOURCE_DIR "/tests/codegen/c_stubs");
    QFile m(QDir(folder).filePath(QStringLiteral("check_main.c")));
    if (!m.open(QIODevice::WriteOnly))
        return error = QStringLiteral("cannot write main"), false;
    m.write(mainSource.toUtf8());
    // Closing writes out buffered text, which must be on disk before gcc reads the file.
    m.close();
    // With -Werror a single warning in the generated code fails the build. The folder stands
    // before the stubs, so a generated header is preferred to a stub of the same name.
    QStringList args{QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                     QStringLiteral("-pedantic-errors"), QStringLiteral("-I") + folder, QStringLiteral("-I") + stubs,
                     QStringLiteral("-o"), QDir(folder).filePath(QStringLiteral("check"))};
    for (const QString& d : defines)
        args << QStringLiteral("-D") + d;
    // The listing must follow the writing of check_main.c: that file reaches gcc only through this
    // pattern, not as an argument of its own.
    for (const QString& f : QDir(folder).entryList({QStringLiteral("*.c")}, QDir::Files))
        args << QDir(folder).filePath(f);
    QProcess gcc;
    gcc.start(QStringLiteral("gcc"), args);
    // The wait also returns false if gcc could not be started or took longer than two minutes;
    // error may then be empty.
    if (!gcc.waitForFinished(120000) || gcc.exitCode() != 0) {
        error = QString::fromLocal8Bit(gcc.readAllStandardError());
        return false;
    }
    QProcess run;
    run.start(QDir(folder).filePath(QStringLiteral("check")), {});
    if (!run.waitForFinished(60000) || run.exitCode() != 0) {
        // The message takes the program's standard output, so mainSource should print its findings
        // there and not to standard error.
        error = QStringLiteral("check failed: ") + QString::fromLocal8Bit(run.readAllStandardOutput());
        return false;
    }
    output = QString::fromLocal8Bit(run.readAllStandardOutput());
    return true;
}

// Checks the C files without building a program, so no main function is needed and nothing is
// written. Warnings are switched on but do not fail the check, as -Werror is absent; errors do.
bool syntaxCheck(const QString& folder, const QStringList& defines, QString& error)
{
    const QString stubs = QStringLiteral(KIV_SOURCE_DIR "/tests/codegen/c_stubs");
    const QStringList sources = QDir(folder).entryList({QStringLiteral("*.c")}, QDir::Files);
    // Without this test gcc would be started with no input and fail with a message that does not
    // name the folder.
    if (sources.isEmpty())
        return error = QStringLiteral("no C source in ") + folder, false;
    QStringList args{QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"), QStringLiteral("-pedantic"),
                     QStringLiteral("-fsyntax-only"), QStringLiteral("-I") + folder, QStringLiteral("-I") + stubs};
    for (const QString& d : defines)
        args << QStringLiteral("-D") + d;
    for (const QString& f : sources)
        args << QDir(folder).filePath(f);
    QProcess gcc;
    gcc.start(QStringLiteral("gcc"), args);
    // The exit code means something only after a normal end, so a crash of gcc is counted as a
    // failure by its exit status.
    if (!gcc.waitForFinished(120000) || gcc.exitStatus() != QProcess::NormalExit || gcc.exitCode() != 0) {
        error = QString::fromLocal8Bit(gcc.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace kivtest
