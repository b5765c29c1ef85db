// The check and close of the CAN database editor without its window: the widening of
// standard identifiers that do not fit 11 bits, and the reload, check and writing of the
// CAN sources.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::grid {
class GridModel;
}

namespace kiv::candb {

// Every visible block whose extended flag is "0" and whose identifier or mask lies above
// 0x7FF (up to 0x1FFFFFFF) is named in a message and its flag set to "1" through the grid.
// processEvents runs after each message. False when the grid refused one of the marks.
bool widenBlockIdentifiers(kiv::grid::GridModel& blocks, const std::function<void()>& processEvents);

enum class CheckResult {
    Written,      // no findings, both CAN sources written: the editor closes
    ReloadFailed, // the tables could not be reloaded (message 817)
    Findings,     // the check found errors (their text was shown)
    WriteFailed,  // a writer failed (it reported why): the editor closes all the same
};

// The sources a check and close wrote, and those it did not ("file: why").
struct WriteOutcome {
    QStringList written;
    QStringList notWritten;
};

// Reloads the project's tables (the data point reader lenient only meanwhile), checks the
// CAN database and writes <folder>/src/can_db_tables.c and .h; outcome (when given) names
// the sources written and not written.
CheckResult reloadCheckAndWrite(const QString& projectFolder, WriteOutcome* outcome = nullptr);

// The graph window's status line after a check that passed: what was written, and what not.
QString checkPassedLine(const WriteOutcome& outcome, int16_t passedText = 4210);
// The status lines of an editor closed without a check that passed.
constexpr int16_t kClosedWithFindingsText = 4212;
constexpr int16_t kClosedUncheckedText = 4213;

} // namespace kiv::candb
