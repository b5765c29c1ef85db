// The reports of a command-line flashing run that its end prints: the text of a box that
// was not shown (already on standard error) and the last log line of the flasher.
#pragma once

#include <QString>

namespace kiv::batch {

struct RunReports {
    QString box;
    QString log;
};
// The reports noted so far.
RunReports& runReports();
// Notes a box's text or a log line; a failed run without such a box prints the log line
// before its exit code's text. "" clears them.
void noteRunReport(const QString& line, bool fromBox);
// The log line a failed run still has to print; "" when a box already said why.
QString lastRunReport();

} // namespace kiv::batch
