// Check and close of the I/O definition editor as a plain sequence: store the pending edit,
// eight dots on the button (one per tick; the window ticks every 100 ms), reload the project
// tables, check them by version, ask "Correct it?" on findings and write the I/O sources.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace kiv::iodef {

struct IoCheckClosePort {
    // Stores the edit still pending in every grid the version has; false with the
    // database's message when it was refused.
    std::function<bool(QString& error)> storePendingEdits;
    std::function<void(bool enabled, const QString& caption)> setButton;
    // Unloads the editor after the sources were written.
    std::function<void()> unloadEditor;
    // Tells the graph window how the check ended: whether the database's check stays open
    // (findings), and the status line ("" for none).
    std::function<void(bool checkOpen, const QString& statusLine)> report;
};

// Status lines of the run and of an editor closed without a check that passed (%1: the
// files written, or the I/O definition's file).
constexpr int16_t kIoCheckPassedText = 4214;
constexpr int16_t kIoWrittenWithFindingsText = 4215;
constexpr int16_t kIoClosedWithFindingsText = 4216;
constexpr int16_t kIoClosedUncheckedText = 4217;

// How a run ended.
enum class CheckCloseEnd { Running, Generated, StayedOpen };

// The question's text from the five findings texts (digital, analog, PWM, EEPROM index,
// user-variable index); "" when all are empty.
QString checkCloseSummary(const QString findings[5]);

class IoCheckClose {
public:
    explicit IoCheckClose(IoCheckClosePort hooks) : m_hooks(std::move(hooks)) {}

    // Steps before the dots; false when the run ended already (a refused edit).
    bool start();
    // One 100 ms step: a dot, and after the eighth the rest of the run. True while running.
    bool tick();
    bool running() const { return m_dots >= 0; }
    CheckCloseEnd end() const { return m_end; }
    // The last run's check reported errors (the editor stayed open to correct them, or the
    // sources were written all the same).
    bool findingsOpen() const { return m_findingsOpen; }

private:
    void finish();
    void stayOpen();

    IoCheckClosePort m_hooks;
    QString m_caption;
    int m_dots = -1;
    CheckCloseEnd m_end = CheckCloseEnd::Running;
    bool m_findingsOpen = false;
};

} // namespace kiv::iodef
