/*
 * Keeps one box text and one log line for the whole process; a later text replaces the earlier of
 * its kind. A line of blanks alone changes nothing, while an empty one clears both.
 */
#include "shell/helpers/run_report.h"

namespace kiv::batch {

RunReports& runReports()
{
    static RunReports r;
    return r;
}

void noteRunReport(const QString& line, bool fromBox)
{
    if (line.isEmpty()) {
        runReports() = RunReports();
        return;
    }
    const QString t = line.trimmed();
    if (!t.isEmpty())
        (fromBox ? runReports().box : runReports().log) = t;
}

QString lastRunReport() { return runReports().box.isEmpty() ? runReports().log : QString(); }

} // namespace kiv::batch
