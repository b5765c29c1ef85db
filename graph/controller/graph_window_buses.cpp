// The project's CAN buses and baud rates (frame frBaudrate) and the project's info text and
// download script (the info panel).
#include "graph/controller/graph_window_controller.h"

#include "can/can_bittiming.h"
#include "codegen/table_writers.h"
#include "graph/graph_globals.h"
#include "graph/project/project_file_ops.h"
#include "graph/controller/bus_rules.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_baudrate.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/project_db.h"
#include "scripts/script_append_s19.h"
#include "scripts/script_parser.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QLocale>

namespace kiv::graphwin {

namespace P = kiv::prompt;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kDefUser = QStringLiteral("DEF-USER");

// The comparison ignores case, so "def-user" counts as well. Surrounding blanks are not trimmed
// and make the name an ordinary rate.
bool isUser(const QString& baudrate) { return baudrate.toUpper() == kDefUser; }

// Each table has a separate counter beside its vector. Taking the smaller of the two keeps an
// index below this count inside the vector even when the counter is ahead of it.
int defCount() { return std::min<int>(gCAN_BAUDRATEN_DEF_Count, int(gCAN_BAUDRATEN_DEF.size())); }
int busCount() { return std::min<int>(gProject_CAN_Baudrate_Count, int(gProject_CAN_Baudrate.size())); }

// Runs one table writer on a file in the project's src folder. A non-zero result is shown with the
// writer's own error text and its name as title, but is not returned, so the caller goes on with
// its next file.
void writeSource(int16_t (*write)(const QString&), const char* name, const char* file)
{
    const QString path = kiv::graph::resolvedPath(gProjectFolder + QStringLiteral("/src/") + QLatin1String(file));
    if (write(path) != 0)
        P::msgBox(QStringLiteral("ERROR: \"") + kiv::codegen::lastWriterReport().error + u'"', P::Critical,
                  QLatin1String(name));
}
} // namespace

// Judges by the entry selected in the baud rate list, not by the project row. With no selection
// (-1) or an index past the list the answer is false.
bool GraphWindowController::baudIsUser() const
{
    return m_s.baudIndex >= 0 && m_s.baudIndex < m_s.baudItems.size() && isUser(m_s.baudItems[m_s.baudIndex]);
}

// The file name follows the selected product: product "X" gives IO_DEF_X.MDB. The path is built
// anew on each call, so a change of product takes effect at once.
QString GraphWindowController::ioDefPath() const
{
    return kiv::graph::resolvedPath(gProjectFolder + QStringLiteral("/IO_DEF_") + productName() + QStringLiteral(".MDB"));
}

// Matches each project bus to a baud rate definition, copies definitions where busDefinitionToCopy
// asks for it, then fills the bus list and shows the chosen bus. The project rows and gMCU_HW_DEF
// must be loaded before, as everything here is derived from them.
void GraphWindowController::Init_Project_CAN_Buses()
{
    bool changed = false;
    const int defs = defCount();
    for (int b = 0; b < busCount(); ++b) {
        CAN_BAUDRATE_STR& bus = gProject_CAN_Baudrate[size_t(b)];
        int16_t listIndex = -1;
        const int pending = busDefinitionToCopy(bus, gCAN_BAUDRATEN_DEF, defs, listIndex);
        // mBaudListIndex has a fixed six entries. A bus beyond them still gets its definition
        // copied, but its list position is not remembered.
        if (b < int(mBaudListIndex.size()))
            mBaudListIndex[size_t(b)] = listIndex;
        if (isUser(bus.Baudrate))
            m_s.calcBaudVisible = true;
        // A negative value means there is nothing to copy. Changes are collected in the flag so
        // that the databases and C tables are written once after the loop and not once per bus.
        if (pending >= 0) {
            Copy_Baud_Def_To_Project(int16_t(b), int16_t(pending));
            changed = true;
        }
    }
    if (changed)
        Save_Config_CAN_Baudrate();

    const BusList list = projectBusList(gMCU_HW_DEF, gProject_CAN_Baudrate, defs, gMcuFamilyIndex);
    m_s.busItems = list.items;
    m_s.busData = list.buses;
    if (list.enable)
        m_s.busListEnabled = true;
    Selected_CAN_Bus = int16_t(list.chosen);
    m_s.busIndex = -1;
    // A list position is not a bus number: busData translates between them. If buses 0 and 2 are
    // listed and 2 is chosen, busIndex becomes 1. It stays -1 when the chosen bus is not in the
    // list.
    for (size_t i = 0; i < list.buses.size(); ++i)
        if (list.buses[i] == list.chosen)
            m_s.busIndex = int(i);
    m_s.baudIndex = Selected_CAN_Bus >= 0 && Selected_CAN_Bus < int(mBaudListIndex.size())
                        ? mBaudListIndex[size_t(Selected_CAN_Bus)]
                        : -1;
    Refresh_Anzeige_CAN_Baudrate(Selected_CAN_Bus);
}

// Overwrites a project bus with a definition while the bus keeps its identity. It changes memory
// only; the caller has to run Save_Config_CAN_Baudrate afterwards.
void GraphWindowController::Copy_Baud_Def_To_Project(int16_t bus, int16_t def)
{
    // The definition is checked against the vector's size, not against gCAN_BAUDRATEN_DEF_Count,
    // so a row past the counter can still be copied.
    if (bus < 0 || bus >= busCount() || def < 0 || def >= int(gCAN_BAUDRATEN_DEF.size()))
        return;
    CAN_BAUDRATE_STR& row = gProject_CAN_Baudrate[size_t(bus)];
    // The assignment below replaces the whole row, so the two fields that belong to the bus and
    // not to the rate are put aside first.
    const QString id = row.can_bus_id;
    const int16_t gw = row.gw_input;
    row = gCAN_BAUDRATEN_DEF[size_t(def)];
    row.can_bus_id = id;
    // The flag is normalised on the way back: 0 stays 0, and any other value, such as 1, becomes
    // -1.
    row.gw_input = gw != 0 ? -1 : 0;
}

// Stores the project rows in the databases and then regenerates the two CAN table sources. The
// databases are closed before the writers run.
void GraphWindowController::Save_Config_CAN_Baudrate()
{
    DB_ADO_Open_CANDP_IODEF(gProjectFolder);
    DB_ADO_Save_Project_CAN_BAUDRATE();
    // The DEF-USER definition is updated from the selected bus, so baudIndex and Selected_CAN_Bus
    // must both be current before this call.
    if (baudIsUser())
        DB_ADO_Save_CAN_BAUDRATEN_DEF_User(Selected_CAN_Bus);
    DB_ADO_Close_CANDP_IODEF();
    writeSource(save_CAN_DB_TABLES_H_File, "save_CAN_DB_TABLES_H_File", "can_db_tables.h");
    writeSource(save_CAN_DB_TABLES_C_File, "save_CAN_DB_TABLES_C_File", "can_db_tables.c");
}

// Returns the clock in Hz. A non-zero source takes the bus clock, held in MHz: 16 gives 16000000.
// Source 0 takes the oscillator, where any text other than OSC_CLK_8MHZ counts as 4 MHz.
void GraphWindowController::Get_Project_Oscillator_Baudrate(int16_t clockSource, int32_t& hz) const
{
    if (clockSource != 0)
        hz = int32_t(gMCU_HW_DEF.HW_BUS_CLK) * 1000000;
    else
        hz = gMCU_HW_DEF.HW_OSC_CLK == QLatin1String("OSC_CLK_8MHZ") ? 8000000 : 4000000;
}

void GraphWindowController::Refresh_Anzeige_CAN_Baudrate(int16_t bus)
{
    // Without a valid bus the boxes are emptied and locked, so that values of the previous bus do
    // not stay on show.
    if (bus < 0 || bus >= busCount()) {
        m_s.baudBoxes = {};
        m_s.baudBoxesEditable = false;
        m_s.baudTooltip.clear();
        refresh();
        return;
    }
    const CAN_BAUDRATE_STR& r = gProject_CAN_Baudrate[size_t(bus)];
    // Boxes 1 to 4 hold jump width, prescaler, segment 1 and segment 2. Read_Baudrate_Parameters
    // and Check_Timing_Parameters rely on this same order.
    m_s.baudBoxes[0] = r.Baudrate;
    m_s.baudBoxes[1] = QString::number(r.Jump_Width);
    m_s.baudBoxes[2] = QString::number(r.Prescaler);
    m_s.baudBoxes[3] = QString::number(r.Time_Segment1);
    m_s.baudBoxes[4] = QString::number(r.Time_Segment2);
    if (r.Clock_Source == 1)
        m_s.baudBoxes[5] = QString::number(gMCU_HW_DEF.HW_BUS_CLK) + LNG_Get_Text(1106);
    else if (gMCU_HW_DEF.HW_OSC_CLK == QLatin1String("OSC_CLK_4MHZ"))
        m_s.baudBoxes[5] = LNG_Get_Text(1070);
    else if (gMCU_HW_DEF.HW_OSC_CLK == QLatin1String("OSC_CLK_8MHZ"))
        m_s.baudBoxes[5] = LNG_Get_Text(1071);
    else
        m_s.baudBoxes[5] = QStringLiteral("n/a");
    m_s.baudBoxesEditable = isUser(r.Baudrate);
    if (m_s.baudBoxesEditable) {
        int32_t hz = 0;
        Get_Project_Oscillator_Baudrate(r.Clock_Source, hz);
        const double kbit = CAN_Bittiming_Baudrate(hz, r.Prescaler, r.Time_Segment1, r.Time_Segment2);
        m_s.baudTooltip = rateText(kbit) + QStringLiteral(" kBit");
    } else {
        m_s.baudTooltip.clear();
    }
    refresh();
}

// All four boxes are parsed before the row is touched, so one unreadable box leaves the row
// exactly as it was. Only the number format is tested here; the ranges belong to
// Check_Timing_Parameters.
void GraphWindowController::Read_Baudrate_Parameters(int16_t bus)
{
    std::array<int16_t, 4> v{};
    for (int i = 0; i < 4; ++i) {
        if (!timingNumber(m_s.baudBoxes[size_t(i + 1)], v[size_t(i)])) {
            P::msgBox(LNG_Get_Text(1067) + QString::number(bus) + LNG_Get_Text(1068), P::Critical,
                      QStringLiteral("Read baudrate parameter"));
            return;
        }
    }
    if (bus < 0 || bus >= busCount())
        return;
    CAN_BAUDRATE_STR& r = gProject_CAN_Baudrate[size_t(bus)];
    r.Jump_Width = v[0];
    r.Prescaler = v[1];
    r.Time_Segment1 = v[2];
    r.Time_Segment2 = v[3];
}

int16_t GraphWindowController::Check_Timing_Parameters()
{
    // The predefined rates are not checked; the ranges concern typed values only.
    if (!isUser(m_s.baudBoxes[0]))
        return 0;
    struct Range {
        int low, high;
        int16_t text;
    };
    // Inclusive limits and message number for boxes 1 to 4, in box order. A prescaler of 65
    // exceeds 64, shows text 266 and returns 5 without looking at the segments.
    static const Range ranges[] = {{1, 4, 265}, {1, 64, 266}, {1, 16, 267}, {1, 8, 268}};
    for (int i = 0; i < 4; ++i) {
        int16_t v = 0;
        const Range& r = ranges[i];
        if (!timingNumber(m_s.baudBoxes[size_t(i + 1)], v) || v < r.low || v > r.high) {
            P::msgBox(LNG_Get_Text(r.text), P::Critical, QStringLiteral("Check_Timing_Parameters"));
            return 5;
        }
    }
    return 0;
}

void GraphWindowController::cbCanBus_Click(int index)
{
    if (index < 0 || index >= int(m_s.busData.size()))
        return;
    m_s.busIndex = index;
    Selected_CAN_Bus = int16_t(m_s.busData[size_t(index)]);
    Refresh_Anzeige_CAN_Baudrate(Selected_CAN_Bus);
    if (Selected_CAN_Bus >= 0 && Selected_CAN_Bus < int(mBaudListIndex.size()))
        m_s.baudIndex = mBaudListIndex[size_t(Selected_CAN_Bus)];
    // The refresh inside Refresh_Anzeige_CAN_Baudrate came before baudIndex was changed, so a
    // second one is needed to show the rate of the new bus.
    refresh();
}

void GraphWindowController::cbbCanbaudrate_Click(int index)
{
    const int16_t b = Selected_CAN_Bus;
    if (b < 0 || b >= int(mBaudListIndex.size()) || index < 0 || index >= m_s.baudItems.size())
        return;
    // Choosing the same entry again must do nothing: going on would copy the definition over the
    // row and repeat the messages and the saving.
    if (index == mBaudListIndex[size_t(b)])
        return;
    mBaudListIndex[size_t(b)] = int16_t(index);
    // Must be set before the save below, because baudIsUser reads baudIndex to decide whether the
    // DEF-USER definition is written too.
    m_s.baudIndex = index;
    if (isUser(m_s.baudItems[index])) {
        P::msgBox(LNG_Get_Text(1064) + kCrLf + LNG_Get_Text(1069), P::Information, QStringLiteral("User-defined baud rate"));
        m_s.calcBaudVisible = true;
        // The last stored DEF-USER values of the module's definitions.
        const int16_t listed = gCAN_BAUDRATEN_DEF_Count;
        if (DB_ADO_Open_IODEF(ioDefPath()) == 0)
            DB_ADO_Read_CAN_BAUDRATEN_DEF();
        DB_ADO_Close_CANDP_IODEF();
        // Reading the definitions again may raise the counter. It is cut back to its value from
        // before, while a lower count is left as it is.
        if (gCAN_BAUDRATEN_DEF_Count > listed)
            gCAN_BAUDRATEN_DEF_Count = listed;
    } else {
        m_s.calcBaudVisible = false;
    }
    Copy_Baud_Def_To_Project(b, int16_t(index));
    Save_Config_CAN_Baudrate();
    Refresh_Anzeige_CAN_Baudrate(b);
}

// Keeps the typed text in the window state only. The project row changes when Enter runs
// Read_Baudrate_Parameters.
void GraphWindowController::tbBaudrate_Change(int box, const QString& text)
{
    if (box >= 0 && box < int(m_s.baudBoxes.size()))
        m_s.baudBoxes[size_t(box)] = text;
}

void GraphWindowController::tbBaudrate_KeyPress(int, int keyAscii)
{
    // 13 is the Enter key. For any rate other than DEF-USER it has no effect.
    if (keyAscii != 13 || !baudIsUser())
        return;
    Read_Baudrate_Parameters(Selected_CAN_Bus);
    Save_Config_CAN_Baudrate();
}

// 1 opens the panel and any other value closes it. Closing leaves infoText alone, so text not yet
// saved can still be compared with the stored one later.
void GraphWindowController::Show_Info_Panel(int16_t open)
{
    if (open == 1) {
        m_s.infoText = gMCU_HW_DEF.Project_User_Text;
        opTextChoice_Click(0);
        // The choice between info text and script needs database version 25 or later. The panel
        // then starts on the script if that is the only text present; version 24 stays on the info
        // text.
        if (kiv::db::leadingNumber(gMCU_HW_DEF.DB_Version) >= 25) {
            m_s.textChoiceEnabled = true;
            if (!gMCU_HW_DEF.Project_Script_Text.isEmpty() && gMCU_HW_DEF.Project_User_Text.isEmpty())
                opTextChoice_Click(1);
        } else {
            m_s.textChoiceEnabled = false;
        }
        mInfoPanelOpen = 1;
        m_s.infoPanelOpen = true;
        m_s.width = kWidthPanelOpen;
        m_s.infoButtonCaption = QStringLiteral("\u25C0\u25C0");
        m_s.infoStat.clear();
    } else {
        mInfoPanelOpen = 0;
        m_s.infoPanelOpen = false;
        m_s.width = kWidthPanelClosed;
        m_s.infoButtonCaption = QStringLiteral("\u25B6\u25B6");
    }
    refresh();
}

// The exclusive or flips 0 to 1 and 1 to 0, which works because Show_Info_Panel stores no other
// values.
void GraphWindowController::cdInfo_Click() { Show_Info_Panel(int16_t(mInfoPanelOpen ^ 1)); }

void GraphWindowController::cdSaveInfo_Click() { Save_Project_Info(); }

// Loads the stored text of the chosen kind into the box, replacing whatever was typed there and
// not saved. An index other than 1 selects the info text.
void GraphWindowController::opTextChoice_Click(int index)
{
    m_s.textChoice = index == 1 ? 1 : 0;
    if (m_s.textChoice == 1) {
        m_s.infoText = gMCU_HW_DEF.Project_Script_Text;
        m_s.scriptActiveEnabled = true;
        m_s.scriptActive = gMCU_HW_DEF.Project_Script_Text_Active != 0;
        m_s.infoTooltip = LNG_Get_Text(1099);
    } else {
        m_s.infoText = gMCU_HW_DEF.Project_User_Text;
        m_s.scriptActiveEnabled = false;
        m_s.infoTooltip = LNG_Get_Text(1100);
    }
    refresh();
}

void GraphWindowController::tbInfo_Change(const QString& text) { m_s.infoText = text; }

// Takes the box's text into gMCU_HW_DEF and then into the database. A script is checked on the
// way, but a syntax error is only reported: the text is stored all the same, so unfinished work is
// kept.
void GraphWindowController::Save_Project_Info()
{
    const QString title = QStringLiteral("Save_Project_Info");
    if (m_s.textChoice == 0) {
        gMCU_HW_DEF.Project_User_Text = m_s.infoText;
    } else {
        gMCU_HW_DEF.Project_Script_Text = m_s.infoText;
        QString s19 = kiv::graph::resolvedPath(gProjectFolder + u'/' + gProjectName + QStringLiteral(".s19"));
        // The check gets a local copy, so the stored script stays as it was typed.
        QString script = gMCU_HW_DEF.Project_Script_Text;
        QString error;
        int16_t silent = -1, mode = 1;
        if (Read_Script_File(s19, silent, script, mode, error) != 0) {
            P::msgBox(LNG_Get_Text(1095) + kCrLf + kCrLf + error, P::Critical, title);
        } else if (File_Exists(s19)) {
            // A missing S19 file is left alone here; the next build appends the script.
            int16_t quiet = 1, skip = 1;
            Script_Automat_Append_S19(s19, quiet, skip);
        }
    }
    if (DB_ADO_Save_MCU_HW_def_Project_Info(ioDefPath(), 0) != 0) {
        P::msgBox(LNG_Get_Text(1096), P::Critical, title);
        m_s.infoStat = LNG_Get_Text(1089);
    } else {
        m_s.infoStat = LNG_Get_Text(1090);
    }
    refresh();
    // The result text is temporary: the timer ends in tiInfoText_Timer, which clears it. Without a
    // window the callback is empty and is skipped.
    if (m_view.startInfoTimer)
        m_view.startInfoTimer();
}

// The tick is written to the database at once and does not wait for the save button.
void GraphWindowController::chScriptActive_Click(bool ticked)
{
    m_s.scriptActive = ticked;
    gMCU_HW_DEF.Project_Script_Text_Active = ticked ? 1 : 0;
    if (DB_ADO_Save_MCU_HW_def_Project_Info(ioDefPath(), 1) != 0)
        P::msgBox(LNG_Get_Text(1098), P::Critical, QStringLiteral("chScriptActive_Click"));
}

void GraphWindowController::tiInfoText_Timer()
{
    m_s.infoStat.clear();
    refresh();
}

} // namespace kiv::graphwin
