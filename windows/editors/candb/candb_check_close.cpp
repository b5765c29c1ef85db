/*
 * Does the work behind closing the CAN database editor, as free functions that reach the open
 * window only through the grid model handed in. The first pass edits the block grid and marks
 * oversized standard identifiers as extended. The second loads the tables again from the project
 * folder, validates them and generates the C source and its header, each step running only when
 * the one before succeeded. A small outcome record carries file names and failure reasons from the
 * writing to the status line text.
 */
#include "windows/editors/candb/candb_check_close.h"

#include "codegen/checks/can_db_check.h"
#include "codegen/table_writers.h"
#include "windows/editors/candb/candb_rules.h"
#include "graph/editors/grid/grid_model.h"
#include "platform/state/global_list.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/project_load.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

namespace kiv::candb {

bool widenBlockIdentifiers(kiv::grid::GridModel& blocks, const std::function<void()>& processEvents)
{
    const int cName = blocks.fieldColumn(QStringLiteral("name"));
    const int cId = blocks.fieldColumn(QStringLiteral("can_id"));
    const int cMask = blocks.fieldColumn(QStringLiteral("can_id_mask"));
    const int cExt = blocks.fieldColumn(QStringLiteral("can_id_extended"));
    // The lookup gives a negative column for an absent field. Without an identifier or flag column
    // there is nothing to widen, which counts as success; a missing mask column only makes the
    // mask empty below.
    if (cId < 0 || cExt < 0)
        return true;
    bool ok = true;
    for (int r = 0; r < blocks.storedRowCount(); ++r) {
        const QString id = DB_Field_Trim(blocks.value(r, cId));
        const QString mask = cMask >= 0 ? DB_Field_Trim(blocks.value(r, cMask)) : QString();
        const QString ext = DB_Field_Trim(blocks.value(r, cExt));
        const WidenNote note = widenNote(ext, id, mask);
        if (note == WidenNote::None)
            continue;
        const QString text = widenMessage(DB_Field_Text(blocks.value(r, cName)), note, DB_Field_Text(blocks.value(r, cId)),
                                          cMask >= 0 ? DB_Field_Text(blocks.value(r, cMask)) : QString());
        kiv::prompt::msgBox(text, kiv::prompt::OkOnly | kiv::prompt::Information, QStringLiteral("Close_Delay"));
        // setData stands left of && so that it runs for every noted row: after one refusal the
        // later rows are still marked, while ok stays false.
        ok = blocks.setData(blocks.index(r, cExt), QStringLiteral("1")) && ok;
        if (processEvents)
            processEvents();
    }
    return ok;
}

QString checkPassedLine(const WriteOutcome& outcome, int16_t passedText)
{
    QString line = LNG_Get_Text(passedText).arg(outcome.written.isEmpty() ? QStringLiteral("-")
                                                                           : outcome.written.join(QStringLiteral(", ")));
    if (!outcome.notWritten.isEmpty())
        line += u' ' + LNG_Get_Text(4211).arg(outcome.notWritten.join(QStringLiteral("; ")));
    return line;
}

CheckResult reloadCheckAndWrite(const QString& projectFolder, WriteOutcome* outcome)
{
    // The outcome is optional, so a local one takes the entries when none is given and the code
    // below needs no null tests. It is cleared first, so the two early returns leave both lists
    // empty.
    WriteOutcome none;
    WriteOutcome& out = outcome ? *outcome : none;
    out = {};
    gCANDP_Reload_Lenient = 1;
    const int16_t loaded = DB_ADO_Load_Project_DB(projectFolder);
    // Switched off before the result is tested, so that a failed load does not leave the reader
    // lenient.
    gCANDP_Reload_Lenient = 0;
    if (loaded != 0) {
        kiv::prompt::msgBox(LNG_Get_Text(817), kiv::prompt::OkOnly | kiv::prompt::Critical, QStringLiteral("cbClose"));
        return CheckResult::ReloadFailed;
    }
    QString findings;
    if (Validate_CAN_DP(findings) != 0) {
        kiv::prompt::msgBox(findings, kiv::prompt::OkOnly | kiv::prompt::Critical, kiv::prompt::programTitle());
        return CheckResult::Findings;
    }
    const QString src = projectFolder + QStringLiteral("/src/");
    const QString cName = QStringLiteral("can_db_tables.c"), hName = QStringLiteral("can_db_tables.h");
    const int16_t c = save_CAN_DB_TABLES_C_File(src + cName);
    QString error = c != 0 ? kiv::codegen::lastWriterReport().error : QString();
    // The header is tried only after a good source file. When it is skipped h stays 0, which is
    // why c has to be tested first below.
    const int16_t h = c == 0 ? save_CAN_DB_TABLES_H_File(src + hName) : int16_t(0);
    if (h != 0)
        error = kiv::codegen::lastWriterReport().error;
    if (c != 0) {
        // Both names are listed: the source with its reason, the header bare because it was not
        // attempted.
        out.notWritten << cName + QStringLiteral(": ") + error << hName;
    } else {
        out.written << cName;
        if (h == 0)
            out.written << hName;
        else
            out.notWritten << hName + QStringLiteral(": ") + error;
    }
    if (c != 0 || h != 0) {
        // With the error handlers on the writer has shown its failure already.
        if (!gErrorHandlersOn)
            kiv::prompt::msgBox(LNG_Get_Text(900) + error, kiv::prompt::OkOnly | kiv::prompt::Critical,
                                QStringLiteral("cbClose"));
        // Also the result when only the header failed (c is 0, h is not); the outcome tells the
        // two cases apart.
        return CheckResult::WriteFailed;
    }
    return CheckResult::Written;
}

} // namespace kiv::candb
