/*
 * Runs check and close as a small state machine driven by ticks. start stores the pending edit and
 * arms the dot counter, the ticks lengthen the button's caption, and the eighth calls finish,
 * which reloads the project, validates it and writes three sources. m_dots is both the counter and
 * the running flag, with -1 for idle. A run ends either in stayOpen, which enables the button
 * again, or as Generated, followed by the unload hook. Each hook is tested before it is called, so
 * any of them may be left unset.
 */
#include "windows/editors/iodef/io_check_close.h"

#include "codegen/checks/io_checks.h"
#include "codegen/table_writers.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/project_load.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QRegularExpression>
#include <QStringList>

namespace kiv::iodef {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("cbClose");

// The leading number of DB_Version (0 when none).
int loadedVersion()
{
    // Only leading whole digits count: "23.5" gives 23, while "v9" gives 0 and so leaves only the
    // port check in finish.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?\\d+"));
    const auto m = number.match(gMCU_HW_DEF.DB_Version);
    return m.hasMatch() ? m.captured(0).trimmed().toInt() : 0;
}

QString srcFile(const char* name) { return gProjectFolder + QStringLiteral("/src/") + QLatin1String(name); }

} // namespace

// A lone finding "a" in slot 0 gives "IO_Edit:", an empty line, then "a". Slot 3 has an empty
// entry in the static table because its title is a language text, looked up on each call.
QString checkCloseSummary(const QString findings[5])
{
    static const QString kTitles[5] = {QStringLiteral("IO_Edit:"), QStringLiteral("ALG_Edit:"), QStringLiteral("PWM_Edit:"),
                                       QString(), QStringLiteral("USERVAR_Index:")};
    QString out;
    for (int i = 0; i < 5; ++i) {
        const QString t = kiv::helpers::trimBlanks(findings[i]);
        if (t.isEmpty())
            continue;
        out += (i == 3 ? LNG_Get_Text(1252) : kTitles[i]) + kCrLf + kCrLf + t + kCrLf;
    }
    return out;
}

// m_findingsOpen is not reset here: it keeps the previous run's result until finish has validated
// again.
bool IoCheckClose::start()
{
    m_end = CheckCloseEnd::Running;
    m_caption = LNG_Get_Text(4524);
    if (m_hooks.setButton)
        m_hooks.setButton(false, m_caption);
    QString error;
    // The edit has to be in the database before finish reloads it, or the check would see the old
    // cell. A refusal ends the run before the first dot.
    if (m_hooks.storePendingEdits && !m_hooks.storePendingEdits(error)) {
        kiv::prompt::msgBox(error, kiv::prompt::OkOnly | kiv::prompt::Critical, kTitle);
        stayOpen();
        return false;
    }
    // From here running() is true, so this comes only after the edit was accepted.
    m_dots = 0;
    return true;
}

bool IoCheckClose::tick()
{
    if (m_dots < 0)
        return false;
    // setButton takes the whole caption, so the text grows in a member from tick to tick.
    m_caption += u'.';
    ++m_dots;
    if (m_hooks.setButton)
        m_hooks.setButton(false, m_caption);
    if (m_dots < 8)
        return true;
    // Back to idle before finish: a tick that arrives while finish is still busy then returns at
    // once and cannot start it twice.
    m_dots = -1;
    finish();
    return false;
}

void IoCheckClose::stayOpen()
{
    m_dots = -1;
    m_end = CheckCloseEnd::StayedOpen;
    if (m_hooks.setButton)
        m_hooks.setButton(true, LNG_Get_Text(1254));
}

void IoCheckClose::finish()
{
    using namespace kiv::prompt;
    // Any result but 0 counts as a failed load; nothing is checked or written then, and the editor
    // stays open.
    if (DB_ADO_Load_Project_DB(gProjectFolder) != 0) {
        msgBox(LNG_Get_Text(1258), OkOnly | Critical, kTitle);
        stayOpen();
        return;
    }
    const int version = loadedVersion();
    QString findings[5];
    int16_t results[5] = {0, 0, 0, 0, 0};
    results[0] = Validate_PORT_PIN_DEF(findings[0]);
    // Tables the version does not have keep result 0 and an empty text, so they count as passed.
    // The limits 6 and 9 are those of ioTabAvailable.
    if (version >= 6) {
        results[1] = Validate_ANALOG_PIN_DEF(findings[1]);
        results[2] = Validate_PWM_PIN_DEF(findings[2]);
    }
    if (version >= 9) {
        results[3] = Validate_Name_List(gEEPROM_INDEX_Names, gEEPROM_INDEX_Count, findings[3]);
        results[4] = Validate_Name_List(gUSERVAR_INDEX_Names, gUSERVAR_INDEX_Count, findings[4]);
    }
    bool any = false;
    // The return values decide whether there are findings; the texts only fill the question.
    for (int16_t r : results)
        any = any || r != 0;
    m_findingsOpen = any;
    if (any) {
        // Only Yes stops the run. Every other answer goes on to the writers with m_findingsOpen
        // still true.
        const int answer = msgBox(checkCloseSummary(findings) + LNG_Get_Text(1253), YesNoCancel, kTitle);
        if (answer == Yes) {
            if (m_hooks.report)
                m_hooks.report(true, QString());
            stayOpen();
            return;
        }
    }
    // Every writer runs; each reports its own failure (in a box of its own while the error
    // handlers are on), and the editor is unloaded after them.
    using Writer = int16_t (*)(const QString&);
    const std::pair<Writer, const char*> writers[] = {{save_OS_IO_TABLES_C_File, "os_io_tables.c"},
                                                      {save_OS_IO_TABLES_H_File, "os_io_tables.h"},
                                                      {save_modulhardwarecode_C_File, "modulhardwarecode.c"}};
    QStringList written, notWritten;
    for (const auto& [write, name] : writers) {
        if (write(srcFile(name)) == 0) {
            written << QLatin1String(name);
            continue;
        }
        // Fetched right after the failing call, since the report is that of the last writer. With
        // no error text the file's path stands in.
        QString why = kiv::codegen::lastWriterReport().error;
        if (why.isEmpty())
            why = srcFile(name);
        notWritten << QLatin1String(name) + QStringLiteral(": ") + why;
        if (!gErrorHandlersOn)
            msgBox(QStringLiteral("ERROR: \"%1\"").arg(why), OkOnly | Critical, kTitle);
    }
    if (m_hooks.report) {
        // The line names the files that succeeded, or "-" when none did; failures follow as "name:
        // reason", separated by semicolons.
        QString line = LNG_Get_Text(any ? kIoWrittenWithFindingsText : kIoCheckPassedText)
                           .arg(written.isEmpty() ? QStringLiteral("-") : written.join(QStringLiteral(", ")));
        if (!notWritten.isEmpty())
            line += u' ' + LNG_Get_Text(4211).arg(notWritten.join(QStringLiteral("; ")));
        m_hooks.report(any, line);
    }
    // The end state is set before the hook so that code run by the unloading already sees
    // Generated. The hook stays the last step, and tick touches no member after it.
    m_end = CheckCloseEnd::Generated;
    if (m_hooks.unloadEditor)
        m_hooks.unloadEditor();
}

} // namespace kiv::iodef
