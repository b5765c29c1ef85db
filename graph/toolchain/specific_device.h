// Device-specific code: a function plan with SPECIFIC_IN / SPECIFIC_OUT terminals turned
// into the C function SPECIFIC_DEVICEx in graph_code_specific.c beside graph_code.c.
#pragma once

#include "graph/toolchain/build_globals.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// 7 when the file calls a specific terminal and the user wants the code; else 6.
int16_t Check_Graphcode_Specific_Device(const QString& path);
// 0 written; 6 not (file missing, overwrite declined, or a table overflowed: nothing written).
int16_t generate_code_specific_device(const QString& path);
// The text between the first "(" and the first ")".
QString Get_Bracket_Text(const QString& text);
// The name of the last input (output) row whose net reads as the number; "" when none.
QString Get_Specific_Input_Name(int16_t net);
QString Get_Specific_Output_Name(int16_t net);
bool Net_In_List(int16_t net, const std::vector<int16_t>& list, int32_t count);
// Rows 0..last sorted by the leading number of their order key; equal keys keep their order.
void Sort_Specific_Terminals(SpecificTerminals& table, int32_t last);
void Sort_Net_Numbers(std::vector<int16_t>& nets, int32_t last);

namespace kiv::graph {
// The leading whole number of a text (blanks skipped, sign allowed); 0 when none.
int32_t leadingWholeNumber(const QString& text);
// The file text that generate_code_specific_device writes for the graph code's lines;
// empty with error set when a table overflowed or a terminal has no ",".
QByteArray specificDeviceText(const QStringList& lines, QString& error);
}
