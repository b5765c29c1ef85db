/*
 * Composes the S0 records of a built project and writes them into its S19 file.
 * S19_Set_S0_Line_Project takes the check texts, adds the text of S19_Get_S0_Line_ProgData and
 * writes them together, so a project without check texts leaves the file untouched. The
 * program-data text starts with a bus speed, which chosenBaudText picks from the project's bus
 * table and userTimingText turns into a register word for a user-defined timing. Trouble with the
 * speed raises a box but does not stop the writing.
 */
#include "graph/s0_project.h"

#include "can/can_bittiming.h"
#include "flasher/s19/s0_header.h"
#include "graph/graph_globals.h"
#include "graph/s0_check.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <cmath>
#include <vector>

namespace P = kiv::prompt;

namespace kiv::graph {

// The bus clock is scaled by 1000000, so a HW_BUS_CLK of 24 gives 24000000.
int32_t projectOscillatorHz(int16_t clockSource)
{
    if (clockSource == 0)
        return gMCU_HW_DEF.HW_OSC_CLK == QStringLiteral("OSC_CLK_8MHZ") ? 8000000 : 4000000;
    return int32_t(gMCU_HW_DEF.HW_BUS_CLK) * 1000000;
}

} // namespace kiv::graph

namespace {

const QString kProgDataTitle = QStringLiteral("S19_Get_S0_Line_ProgData");

// The baud text of the bus the program talks on.
QString chosenBaudText(CAN_BAUDRATE_STR& bus, bool& haveBus)
{
    // The smaller of the counter and the real table size is the limit, so the index stays inside
    // the table if the two disagree.
    const int count = std::min<int>(gProject_CAN_Baudrate_Count, int(gProject_CAN_Baudrate.size()));
    haveBus = false;
    // For these two families the module's default bus counts, provided its bit is set in the mask.
    // Default "1" with mask "6" (bits 1 and 2) gives (6 >> 1) & 1 = 1 and picks entry 1. If a
    // number cannot be read, the bit is clear or the entry has no text, a box appears and entry 0
    // is used.
    if (gMcuFamilyIndex == 4 || gMcuFamilyIndex == 5) {
        bool okDefault = false, okMask = false;
        const int def = gMCU_HW_DEF.HW_CAN_Default.trimmed().toInt(&okDefault);
        const qlonglong mask = gMCU_HW_DEF.HW_CAN_Mask.trimmed().toLongLong(&okMask);
        for (int i = 0; i < count; ++i) {
            if (okDefault && okMask && def == i && i < 63 && ((mask >> i) & 1)) {
                if (!gProject_CAN_Baudrate[size_t(i)].Baudrate.isEmpty()) {
                    bus = gProject_CAN_Baudrate[size_t(i)];
                    haveBus = true;
                    return bus.Baudrate;
                }
                break;
            }
        }
        const QString bus0 = count > 0 ? gProject_CAN_Baudrate[0].Baudrate : QString();
        P::msgBox(LNG_Get_Text(451) + gMCU_HW_DEF.HW_CAN_Default + LNG_Get_Text(452)
                      + QString::number(okMask ? mask : 0, 16).toUpper() + QStringLiteral("\r\n")
                      + LNG_Get_Text(453) + bus0 + LNG_Get_Text(454),
                  P::Critical, kProgDataTitle);
    } else if (gCanInitDisabled) {
        // The empty text makes S19_Get_S0_Line_ProgData show its box, and the record then has no
        // speed.
        return {};
    }
    if (count > 0) {
        bus = gProject_CAN_Baudrate[0];
        haveBus = true;
        return bus.Baudrate;
    }
    return {};
}

// The PCAN register word of a user-defined timing followed by "h"; the text unchanged
// (after a box) when no adapter setting fits.
QString userTimingText(const CAN_BAUDRATE_STR& bus, const QString& text)
{
    const int32_t clock = kiv::graph::projectOscillatorHz(bus.Clock_Source);
    const double rate = CAN_Bittiming_Baudrate(clock, bus.Prescaler, bus.Time_Segment1, bus.Time_Segment2);
    const double rounded = std::round(rate);
    std::vector<CAN_Bittiming_Result> results;
    // Clamped before the cast, since a double outside the int16_t range has no defined conversion.
    const int16_t wished = rounded > 32767 ? int16_t(32767) : rounded < 0 ? int16_t(0) : int16_t(rounded);
    if (CAN_Bittiming_Search(results, 8, 4, wished, 85) != 0 || results.empty()) {
        P::msgBox(LNG_Get_Text(462) + QStringLiteral("\r\nUser-Def: ") + QString::number(qlonglong(rounded))
                      + QStringLiteral(" kBit"),
                  P::Critical, kProgDataTitle);
        return text;
    }
    const CAN_Bittiming_Result& best = results.front();
    const int16_t reg = CAN_Bittiming_To_Reg(best.SJW, best.Presc, best.T_seg1, best.T_seg2);
    // The cast to uint16_t keeps a word with its top bit set positive: 0x8014 becomes "8014h".
    // Leading zeros are not written, so 0x001C becomes "1Ch".
    return QString::number(uint16_t(reg), 16).toUpper() + QLatin1Char('h');
}

} // namespace

QString S19_Get_S0_Line_ProgData()
{
    CAN_BAUDRATE_STR bus;
    bool haveBus = false;
    QString baud = chosenBaudText(bus, haveBus);
    // The text counts as a plain speed when it contains "kbit" in any case. Only "DEF-USER" with a
    // known bus is converted; other texts are reported and still written as they are.
    if (baud.toUpper().contains(QStringLiteral("KBIT"))) {
        // used as stored
    } else if (haveBus && baud.compare(QStringLiteral("DEF-USER"), Qt::CaseInsensitive) == 0) {
        baud = userTimingText(bus, baud);
    } else {
        P::msgBox(LNG_Get_Text(463) + baud, P::Critical, kProgDataTitle);
    }
    QString text = QString::fromLatin1(kS0MarkerProgData) + baud;
    if (!gSWVersion.isEmpty())
        text += QLatin1Char(';') + gSWVersion;
    // Without a software version a second ";" keeps the module name in the third field: "500
    // kBit;1.2;Door" against "500 kBit;;Door".
    if (!gModuleName.isEmpty())
        text += (gSWVersion.isEmpty() ? QStringLiteral(";;") : QStringLiteral(";")) + gModuleName;
    return text;
}

int16_t S19_Set_S0_Line_Project(const QString& s19Path, int16_t keep)
{
    if (!QFileInfo(s19Path).isFile()) {
        P::msgBox(LNG_Get_Text(294) + s19Path, P::Critical, QStringLiteral("S19_Set_S0_Line_Project"));
        return 6;
    }
    const QString fileName = Get_Path_Name(s19Path);
    const QStringList checks = S19_Get_S0_Line_Check(QString());
    if (checks.isEmpty()) {
        // no family name: nothing sensible can be written
        P::msgBox(LNG_Get_Text(466) + fileName + QStringLiteral(": ") + QStringLiteral("gMcuFamily=")
                      + QString::number(gMcuFamilyIndex),
                  P::Critical, P::programTitle());
        return 6;
    }
    // The check records come first and the program data last; S19_Write_S0 gets them in one call,
    // so no half set is passed on.
    QStringList records;
    for (const QString& c : checks) {
        QString rec;
        s19_Generate_S0(c, rec);
        records << rec;
    }
    QString rec;
    s19_Generate_S0(S19_Get_S0_Line_ProgData(), rec);
    records << rec;
    QString err;
    if (s19_Write_S0(s19Path, records, err, keep) != 0) {
        P::msgBox(LNG_Get_Text(466) + fileName + QStringLiteral(": ") + err, P::Critical, P::programTitle());
        return 6;
    }
    return 0;
}
