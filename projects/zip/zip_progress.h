// The main window's handling of the export's zip progress messages.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct ZipProgressState {
    int32_t expectedTotal = 0;   // files of the exported folder tree
    int32_t eventCount = 0;      // events of the run so far
    QString lastMessage;         // shown by the export's failure report
};

// Handles one Progress event of m_cZip: the status bar's first panel text, or nothing when
// no total is known. The percentage is eventCount * 100 / total, at most 100.
std::optional<QString> m_cZip_Progress(ZipProgressState& state, int32_t count, QString message);
