/*
 * Gathers the shared project tables and switches into one CodegenInput, with a date text from a
 * replaceable source that must be set before inputFromGlobals runs, since the finished text is
 * stored in the input.
 */
#include "codegen/writers/codegen_input.h"

#include "shell/helpers/general_helpers.h"
#include "shell/shell_globals.h"

#include <QLocale>
#include <algorithm>

namespace kiv::codegen {

namespace {
// Created on first use and shared by the setter, the reset and codegenShortDate; an empty function
// stands for today's date.
std::function<QDate()>& dateSource()
{
    static std::function<QDate()> source;
    return source;
}

template <typename List>
List firstRows(const List& list, int16_t count)
{
    // A negative count gives no rows and a count beyond the list gives the whole list: of 5 rows,
    // -1 takes none and 9 takes 5.
    const size_t n = std::min(list.size(), size_t(std::max<int16_t>(count, 0)));
    return List(list.begin(), list.begin() + long(n));
}
} // namespace

void setCodegenDateSource(std::function<QDate()> today) { dateSource() = std::move(today); }
void resetCodegenDateSource() { dateSource() = nullptr; }

QString codegenShortDate()
{
    // The system locale sets the format, so the same day can read differently on another machine.
    const QDate d = dateSource() ? dateSource()() : QDate::currentDate();
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

CodegenInput inputFromGlobals()
{
    CodegenInput in;
    in.family = gMcuFamilyIndex;
    in.libVersion = gProjectLibVersion;
    in.featureLevel = Get_Lib_Feature_Level(gMcuFamilyIndex, gProjectLibVersion);
    in.date = codegenShortDate();
    in.kivMode = gKivMode;
    in.hw = gMCU_HW_DEF;
    in.blocks = firstRows(gCAN_Block, gCAN_Block_Count);
    in.dataPoints = firstRows(gCAN_DP, gCAN_DP_Count);
    in.buses = firstRows(gProject_CAN_Baudrate, gProject_CAN_Baudrate_Count);
    in.routes = firstRows(gCAN_Gateway, gCAN_Gateway_Count);
    in.canDbVersion = gCANDP_DB_Version;
    in.canEnums = gCANDP_Enums;
    in.ports = firstRows(gPORT_PIN_DEF, gPORT_PIN_DEF_Count);
    in.analogs = firstRows(gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count);
    in.pwms = firstRows(gPWM_PIN_DEF, gPWM_PIN_DEF_Count);
    in.eepromNames = firstRows(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count);
    in.uservarNames = firstRows(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count);
    in.productName = kiv::projectdb::currentProductName();
    return in;
}

} // namespace kiv::codegen
