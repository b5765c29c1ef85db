/*
 * Turns each progress message of an export into status text with a percentage and keeps count.
 */
#include "projects/zip/zip_progress.h"

#include <algorithm>

std::optional<QString> m_cZip_Progress(ZipProgressState& state, int32_t /*count*/, QString message)
{
    if (message.contains(QChar(0)))
        message.chop(1);
    if (message.contains('\n'))
        message.chop(1);
    const QString trimmed = message.trimmed();
    std::optional<QString> shown;
    if (state.expectedTotal > 0) {
        // The event is counted afterwards: with a total of 8, the first shows 0, the sixth 62.
        const int64_t percent = std::min<int64_t>(100, int64_t(state.eventCount) * 100 / state.expectedTotal);
        shown = QString::number(percent) + "% - " + trimmed;
    }
    state.lastMessage = trimmed;
    ++state.eventCount;
    return shown;
}
