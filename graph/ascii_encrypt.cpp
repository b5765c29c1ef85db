/*
 * Recodes a file in memory by a signed shift and opens the target after all bytes have passed the
 * range check.
 */
#include "graph/ascii_encrypt.h"

#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"

#include <QFile>
#include <QSaveFile>

namespace {
// Returns false so that a caller can report and leave in one statement.
bool fail(const QString& why)
{
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + why + QStringLiteral("\""), kiv::prompt::Critical,
                            QStringLiteral("ASCII_Encrypt"));
    return false;
}
} // namespace

bool ASCII_Encrypt(int16_t mode, const QString& source, const QString& target, int16_t shift)
{
    const int effective = mode == 1 ? -int(shift) : int(shift);
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString() + QStringLiteral(": ") + source);
    QByteArray bytes = in.readAll();
    in.close();
    if (bytes.isEmpty())
        return fail(QStringLiteral("Input past end of file: ") + source);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Values do not wrap: with shift 7, 65 becomes 72, but 250 would give 257 and ends the
        // run.
        const int v = int(uint8_t(bytes[i])) + effective;
        if (v < 0 || v > 255)
            return fail(QStringLiteral("Overflow at byte ") + QString::number(i) + QStringLiteral(": ") + source);
        bytes[i] = char(uint8_t(v));
    }
    // QSaveFile replaces the target at commit(), so a failed write leaves an existing file as it
    // was.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return fail(out.errorString() + QStringLiteral(": ") + target);
    return true;
}
