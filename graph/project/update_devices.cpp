/*
 * Finds the devices a project's graph code calls and records notes on those that changed after the
 * project's library version. Check_Update_GraphCode_Devices reads src/graph_code.c, lets
 * changedDeviceUses gather the calls to devices listed in gGraphUpdateDevices, and asks
 * Get_Update_Device_Note about each; the notes that are due go as one section to
 * Update_Changes.txt. The family is taken from the global gMcuFamilyIndex, so it must be set
 * before the call.
 */
#include "graph/project/update_devices.h"

#include "graph/graph_globals.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_update_port.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <vector>

namespace {

// Stands for "no note for this family" and is tested apart from the version comparison.
constexpr int kNever = -1;

struct DeviceNote {
    const char* device;
    int hcs08;  // families 2, 6: a note is due below this version
    int hcs12x; // families 4, 5
    int hcs12;  // family 3
    int16_t textId;
};

// The first row with a matching name ends the lookup, so a device needs one row that holds its
// bounds for all families.
constexpr std::array<DeviceNote, 16> kNotes{{
    {"MERGE_TO_WORD", 13, 2, 4, 338},
    {"WORD_SPLITTER", 13, 2, 4, 339},
    {"T_FLIPFLOP", 13, 2, kNever, 340},
    {"PWM", 13, 2, kNever, 341},
    {"PWM_CONTROL", 13, 2, kNever, 342},
    {"KEST_CAN_60A", 13, 2, kNever, 343},
    {"PWM_Noxil", 13, 2, kNever, 344},
    {"FULLBRIDGE_CONTROL", 13, 2, kNever, 345},
    {"RAMP", 15, 7, kNever, 346},
    {"OUT32_DB_TRIGGER", 25, 15, kNever, 347},
    {"PWM_OUTPUT_UNI", 26, 17, kNever, 348},
    {"PWM_CONTROL_UNI", 26, 17, kNever, 349},
    {"MUX_4", 26, 17, kNever, 350},
    {"CURRENT_OUT", 47, 34, kNever, 416},
    {"PWM_OUTPUT_KEST_CAN_60A", 49, kNever, kNever, 425},
    {"MUX_OUT_4", 50, 35, 12, 436},
}};

int boundFor(const DeviceNote& n, int16_t family)
{
    switch (family) {
    case 2:
    case 6:
        return n.hcs08;
    case 4:
    case 5:
        return n.hcs12x;
    case 3:
        return n.hcs12;
    default:
        return kNever;
    }
}

} // namespace

int16_t Get_Update_Device_Note(const QString& device, int16_t, int16_t projectVersion, QString& note)
{
    note.clear();
    // RAMP on family 4 has the bound 7: a project at version 6 gets text 346 and result 0, one at
    // version 7 gets result 6 and an empty note. On family 3 the bound is kNever, so no version
    // gives a note.
    for (const DeviceNote& n : kNotes) {
        if (device != QLatin1String(n.device))
            continue;
        const int bound = boundFor(n, gMcuFamilyIndex);
        if (bound != kNever && projectVersion < bound) {
            note = LNG_Get_Text(n.textId);
            return 0;
        }
        return 6;
    }
    return 6;
}

namespace kiv::graph {

// One pass over the lines: everything up to and including the head of graphcode is skipped. After
// that an empty line makes the next // line the instance comment, which holds for the calls below
// it until another replaces it.
std::vector<GraphDeviceUse> changedDeviceUses(const QStringList& graphCodeLines)
{
    std::vector<GraphDeviceUse> uses;
    bool inCode = false, armed = false;
    QString comment;
    for (const QString& raw : graphCodeLines) {
        const QString line = raw.trimmed();
        if (!inCode) {
            inCode = line.startsWith(QLatin1String("void graphcode(void)"));
            continue;
        }
        if (line.isEmpty()) {
            armed = true;
            continue;
        }
        if (armed && line.startsWith(QLatin1String("//"))) {
            // Drops the two slashes and the one character after them, so "// Ramp1" gives "Ramp1".
            comment = line.mid(3).trimmed();
            armed = false;
            continue;
        }
        const qsizetype paren = line.indexOf(u'(');
        if (paren < 0)
            continue;
        // The name must begin the trimmed line and touch the parenthesis: "x = RAMP(a)" gives "x =
        // RAMP", which is not equal to RAMP.
        const QString name = line.left(paren);
        if (std::find(gGraphUpdateDevices.begin(), gGraphUpdateDevices.end(), name) == gGraphUpdateDevices.end())
            continue;
        // A repeated call joins the first entry: RAMP under the comments A and B gives one use
        // with "A,B", and so one note.
        auto it = std::find_if(uses.begin(), uses.end(), [&](const GraphDeviceUse& u) { return u.name == name; });
        if (it == uses.end())
            uses.push_back({name, comment});
        else
            it->comments += u',' + comment;
    }
    return uses;
}

} // namespace kiv::graph

int16_t Check_Update_GraphCode_Devices(const QString& projectFolder, int16_t programVersion, int16_t projectVersion)
{
    const QString graphCode = kiv::graph::resolvedPath(projectFolder + QStringLiteral("/src/graph_code.c"));
    auto& port = kiv::graph::projectUpdatePort();
    if (!QFileInfo(graphCode).isFile()) {
        if (port.graphWindowOpen())
            port.appendStatusLine(LNG_Get_Text(337));
        return 4;
    }
    QStringList lines;
    if (!kiv::graph::readProjectTextFile(graphCode, lines)) {
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + graphCode + QStringLiteral("\""), kiv::prompt::Critical,
                            QStringLiteral("Check_Update_GraphCode_Devices"));
        return 4;
    }
    const auto uses = kiv::graph::changedDeviceUses(lines);
    if (uses.empty())
        return 0;
    QStringList section;
    for (const auto& use : uses) {
        QString note;
        if (Get_Update_Device_Note(use.name, programVersion, projectVersion, note) != 0)
            continue;
        // The heading waits for the first note that is due, so a section still empty after the
        // loop means the file is left alone.
        if (section.isEmpty()) {
            const QString rule(66, u'-');
            section << rule
                    << QStringLiteral("Update ") + kiv::graph::projectNowText() + LNG_Get_Text(335) + QString::number(projectVersion)
                           + LNG_Get_Text(336) + QString::number(programVersion) + QStringLiteral(" (")
                           + QString::fromLatin1(kProgramVersion) + QStringLiteral("):")
                    << rule << QString();
        }
        section << use.name + QStringLiteral(" (") + use.comments + QStringLiteral("):") << note << QString();
    }
    if (section.isEmpty())
        return 0;
    section << QString() << QString();
    const QString target = projectFolder + QStringLiteral("/Update_Changes.txt");
    if (!kiv::graph::appendProjectTextFile(kiv::graph::resolvedPath(target), section)) {
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + target + QStringLiteral("\""), kiv::prompt::Critical,
                            QStringLiteral("Check_Update_GraphCode_Devices"));
        return 4;
    }
    return 0;
}
