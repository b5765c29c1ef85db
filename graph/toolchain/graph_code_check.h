// The check of the generated graph code against the project's tables: every device's value
// must name a pin, data point, variable or output of the right list, outputs written once.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One value written by an output device and the label of that device.
struct GRAPH_OUTPUT_VALUE_STR {
    QString value;
    QString label;
};
using GraphOutputValues = std::vector<GRAPH_OUTPUT_VALUE_STR>;

// 0 no finding or the finding ignored; 4 otherwise (the finding shown and written to
// <project>/log.txt).
int16_t Check_Graph_Code(const QString& path);
// Index of the name among the 17 device classes; 17 when none.
int16_t Get_Graph_Device_Index(const QString& name);
// Whether the class accepts the value. probe false: the device's own class with its side
// effects; true: only asked. 17 accepts every value, larger indexes none.
bool Check_Graph_Value(int16_t index, const QString& value, bool probe, bool& caseFlag, QString& detail,
                       QString& listName, QString& suggestion);
// True (exact set) when equal; equal without regard to case sets caseFlag and spelled.
bool Compare_Graph_Name(const QString& value, const QString& listName, QString& suggestion, bool& exact, bool& caseFlag,
                        QString& spelled);
// An empty suggestion becomes the list name when one text contains the other.
void Note_Similar_Name(const QString& value, const QString& listName, QString& suggestion);
// True with the last such entry's label when the value is listed; else appended, false.
bool Register_Output_Value(GraphOutputValues& list, int32_t& count, const QString& value, const QString& label,
                           QString& otherLabel);
// Uncomments "#define PWM_ANALOG_IO_TICK" in <project>/src/graph_defines.h. Always 0.
int16_t Activate_Kalibration();
// The CAN timing boxes (name, jump width, prescaler, time segment 1, 2): 0, or 5 with a box
// when a value of a "Def-User" timing is out of range (a box that is no number is).
int16_t Check_Timing_Parameters(const QStringList& boxes);

namespace kiv::graph {
// The device classes whose value only one device may write.
bool graphOutputClass(int16_t index);
}
