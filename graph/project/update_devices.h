// Notes about function-plan devices whose behaviour changed between library versions.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>
#include <cstdint>

// 0 and the note when the device changed after the project's library version U for the
// family gMcuFamilyIndex; 6 and an empty note otherwise. The program version is not used.
int16_t Get_Update_Device_Note(const QString& device, int16_t programVersion, int16_t projectVersion, QString& note);

// Appends to <project>/Update_Changes.txt one section with the notes of the changed devices
// the project's graph code uses (nothing when none is due): 0, or 4 when src/graph_code.c
// does not exist or the notes could not be written.
int16_t Check_Update_GraphCode_Devices(const QString& projectFolder, int16_t programVersion, int16_t projectVersion);

namespace kiv::graph {
// One device used by the graph code: its name and the instance comments of its calls.
struct GraphDeviceUse {
    QString name;
    QString comments; // joined by ","
};
// The listed devices (gGraphUpdateDevices) the graph code calls, in order of first use.
std::vector<GraphDeviceUse> changedDeviceUses(const QStringList& graphCodeLines);
}
