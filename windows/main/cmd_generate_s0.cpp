// The S0 stamping run: the check and program-data records written into the S19 file.
#include "shell/command_line/command_line.h"

#include "shell/helpers/batch_exit.h"
#include "codegen/codegen_globals.h"
#include "flasher/s19/s0_header.h"
#include "graph/graph_globals.h"
#include "graph/s0_check.h"
#include "projectdb/product_list.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/general_helpers.h"

namespace kiv::cmdline {

int generateS0()
{
    QString why;
    return generateS0(why);
}

// Checks run before anything is read or written: 32 for a missing S19 file, then 112 for a missing
// IO definition file. 122 reports a failed write and 0 success. The argument why is filled only
// with 122; with the other codes it stays as the caller passed it.
int generateS0(QString& why)
{
    if (!File_Exists(gGenS0S19File))
        return 32;
    if (!File_Exists(gGenS0IoDefFile))
        return 112;
    if (DB_ADO_Open_IODEF(gGenS0IoDefFile) == 0)
        DB_ADO_Read_All_IODEF();
    DB_ADO_Close_CANDP_IODEF();
    gDrawingNumber.clear();
    QString progData = QString::fromLatin1(kS0MarkerProgData) + gGenS0BaudName;
    if (!gGenS0SwVersion.isEmpty())
        progData += u';' + gGenS0SwVersion;
    // Text without a numeric value counts as 0.
    gProjectLibVersion = int16_t(kiv::helpers::roundHalfEven(kiv::helpers::numericValue(gGenS0LibVersion).value_or(0)));
    QStringList lines = S19_Get_S0_Line_Check(QStringLiteral("Codewarrior"));
    // The program data goes last, behind the check lines; the software version follows the baud
    // name after a semicolon only when there is one.
    lines.append(progData);
    QStringList records;
    // Each line becomes its own record first, so the file is touched by one single write.
    for (const QString& line : lines) {
        QString record;
        s19_Generate_S0(line, record);
        records.append(record);
    }
    QString out;
    if (s19_Write_S0(gGenS0S19File, records, out, 0) != 0) {
        why = out;
        return 122;
    }
    return 0;
}

} // namespace kiv::cmdline

void Cmd_Generate_S0()
{
    QString why;
    const int code = kiv::cmdline::generateS0(why);
    if (code == 0)
        PreExitProcess(0, QString());
    QString report = Cmd_Exit_Report(code, QString(), QString());
    // Only a failed write brings a detail text, which goes on a line of its own.
    if (!why.isEmpty())
        report += QStringLiteral("\r\n") + why;
    PreExitProcess(int16_t(code), To_OEM_Text(report));
}
