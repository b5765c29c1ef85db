// The run log of scripts and its log file.
#include "scripts/script_log.h"

#include "flasher/download/download_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "platform/codepage/codepage.h"
#include "scripts/script_command.h"
#include "scripts/script_log_port.h"
#include "scripts/script_window_services.h"

#include <QDateTime>
#include <QFile>

// Colour and bold reach only the script window; the system window's box gets plain text. Both
// strings grow even when neither window is loaded, so a run without windows still has a log to
// write to its file.
void Script_Write_Log(const QString& text, int32_t colour, bool bold, QString& accumulator)
{
    if (gScriptsVisible != 0)
        kiv::scripts::scriptWindowWriteLog(text, colour, bold);
    else if (gFlasherVisible != 0)
        kiv::scripts::scriptLogPort().systemLog(text);
    accumulator += text;
    gScript_Log_Text += text;
}

int16_t Script_Write_Log_File(const QString& path)
{
    if (path.isEmpty())
        return 6;
    QFile file(path);
    // Append keeps the records of earlier runs, and without a buffer a full disk shows in the
    // result of write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return 6;
    const qint64 before = file.size();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    const QByteArray bytes =
        kiv::codepage::toCp1252(QStringLiteral("\r\n\r\n") + stamp + QStringLiteral("\r\n") + gScript_Log_Text + QStringLiteral("\r\n"));
    if (file.write(bytes) == bytes.size() && file.flush())
        return 0;
    // a record is whole or not there: the part that went in (a full disk) is cut off again
    file.resize(before);
    return 6;
}

QString kiv::scripts::quoted(const QString& input)
{
    constexpr qsizetype kQuoteMax = 200;
    // The mark comes on top of the limit: 200 characters return unchanged, 201 return as 200 plus
    // the mark.
    if (input.size() <= kQuoteMax)
        return input;
    return input.left(kQuoteMax) + QChar(0x2026);
}
