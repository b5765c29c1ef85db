// The script records of an S19 file written from the command table.
#include "scripts/script_append_s19.h"

#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "scripts/script_command.h"
#include "scripts/script_parser.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

namespace {

// Builds the complete list of S0 records for the target and hands it over for writing in one go at
// the end. The records kept from the file come first; then the lines of gScript_Commands follow,
// each closed by ";", packed behind the script marker with as many lines to a record as fit.
// DOWNLOAD lines are rewritten before anything is measured or packed, because the rewritten form
// is what gets stored. A check that stops returns before s19_Write_S0 is called.
const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("Script_Automat_Append_S19");
constexpr int kRecordText = 252;

QString T(int16_t id) { return LNG_Get_Text(id); }

// The S0 records of the file that are kept: valid ones that are no script records.
QStringList keptRecords(const QString& target)
{
    QStringList lines;
    QStringList kept;
    // A target that cannot be read gives an empty list here, not an error.
    if (s19_Read_S0(target, lines) != 0)
        return kept;
    for (QString line : lines) {
        QString text;
        if (s19_Check_Line(line, text, QStringLiteral("S0"), 0) == 0 && !text.startsWith(QLatin1String(kS0MarkerScript)))
            kept << line;
    }
    return kept;
}

// Rewrites the DOWNLOAD lines for the target; false when the embedding stops.
bool rewriteDownloads(const QString& target)
{
    for (Script_Command& cmd : gScript_Commands) {
        if (cmd.Code != SC_DOWNLOAD)
            continue;
        if (cmd.Param1.isEmpty() || cmd.Param1.toUpper() == target.toUpper()) {
            cmd.Line = QStringLiteral("DOWNLOAD");
            continue;
        }
        // The stored line carries just the file name, so a firmware file in another folder could
        // not be found from it and is refused. Upper case on both sides makes the comparison
        // ignore case.
        if (Get_Path_Folder(cmd.Param1).toUpper() != Get_Path_Folder(target).toUpper()) {
            kiv::prompt::msgBox(T(2994) + kCrLf + cmd.Line, kiv::prompt::Critical, kTitle);
            return false;
        }
        if (!File_Exists(cmd.Param1) &&
            kiv::prompt::msgBox(T(2992) + cmd.Line + kCrLf + T(2993), kiv::prompt::YesNoCancel, kTitle) !=
                kiv::prompt::Yes)
            return false;
        cmd.Line = QStringLiteral("DOWNLOAD \"") + Get_Path_Name(cmd.Param1) + QLatin1Char('"') +
                   (cmd.Param2.isEmpty() ? QString() : QStringLiteral(",") + cmd.Param2);
    }
    return true;
}

// Every line must come back unchanged from the file: no ";" and room in one record.
bool linesFit()
{
    // One character is set aside for the closing ";", so a line of exactly this length fills a
    // record to 252.
    const int room = kRecordText - int(QString::fromLatin1(kS0MarkerScript).size()) - 1;
    for (const Script_Command& cmd : gScript_Commands) {
        if (cmd.Line.contains(QLatin1Char(';'))) {
            kiv::prompt::msgBox(T(2991) + kCrLf + cmd.Line, kiv::prompt::Critical, kTitle);
            return false;
        }
        if (cmd.Line.size() > room) {
            kiv::prompt::msgBox(T(2979) + QString::number(room) + kCrLf + cmd.Line, kiv::prompt::Critical, kTitle);
            return false;
        }
    }
    return true;
}

} // namespace

int16_t Script_Automat_Append_S19(QString& target, int16_t& quiet, int16_t& skip)
{
    QStringList records = keptRecords(target);
    if (!rewriteDownloads(target))
        return 1;
    if (!File_Exists(target) && skip == 1)
        return 1;
    if (!linesFit())
        return 1;

    const QString marker = QString::fromLatin1(kS0MarkerScript);
    QString text;
    auto close = [&] {
        QString record;
        s19_Generate_S0(text, record);
        records << record;
    };
    // A text of 240 characters still takes a line of 11, as 240 + 11 + 1 is 252; a line of 12
    // closes the record and opens the next.
    for (size_t i = 0; i < gScript_Commands.size(); ++i) {
        const QString& line = gScript_Commands[i].Line;
        if (i == 0) {
            text = marker + line + QLatin1Char(';');
        } else if (text.size() + line.size() + 1 > kRecordText) {
            close();
            text = marker + line + QLatin1Char(';');
        } else {
            text += line + QLatin1Char(';');
        }
    }
    // The loop closes a record only when a line needs a new one, so the last is still open here.
    // With an empty table the file gets the kept records alone.
    if (!gScript_Commands.empty())
        close();

    QString err;
    if (s19_Write_S0(target, records, err, 0) != 0) {
        kiv::prompt::msgBox(T(2929) + err, kiv::prompt::Critical);
        return 1;
    }
    if (quiet == 0)
        kiv::prompt::msgBox(T(2930), kiv::prompt::Information);
    return 0;
}
