/*
 * Derives the names around EAGLE's user settings file and rewrites its text in memory; reading and
 * storing the files is left to the caller. The rewrite goes through the lines once, replaces or
 * drops directory entries, notes which ones it met, and then appends those that were missing.
 */
#include "graph/eagle_rc.h"

#include "shell/settings/settings_file.h"

#include <QList>
#include <array>

namespace kiv::graph {

QString eagleRcFileName()
{
    const QString name = INI_Read_Key(QStringLiteral("Eagle"), QStringLiteral("EagleRcFile"), QString()).trimmed();
    return name.isEmpty() ? QStringLiteral(".eaglerc") : name;
}

QString eagleRcSibling(const QString& rcName, const QString& ext)
{
    // With ".bak", "eaglerc.usr" becomes "eaglerc.bak", while ".eaglerc" becomes ".eaglerc.bak".
    if (rcName.endsWith(QStringLiteral(".usr"), Qt::CaseInsensitive))
        return rcName.left(rcName.size() - 4) + ext;
    return rcName + ext;
}

QByteArray rewriteEagleRc(const QByteArray& user, const QString& programsFolder, const QString& lbrFolder)
{
    const std::array<const char*, 7> items{"Scr", "Lbr", "Dir", "Cam", "Dru", "Epf", "Ulp"};
    // A single CR LF anywhere is enough to give the whole output CR LF.
    const QByteArray eol = user.contains('\n') && !user.contains("\r\n") ? QByteArray("\n") : QByteArray("\r\n");
    const auto line = [](const QByteArray& key, const QString& value) {
        return key + " = \"" + value.toLatin1() + "\"";
    };
    const auto replaced = [&](size_t i) -> QByteArray {
        const QByteArray key = QByteArray("Directories.") + items[i];
        switch (i) {
        case 0: return line(key, QString(programsFolder).replace(u'\\', u'/'));
        case 1: return line(key, QString(lbrFolder).replace(u'\\', u'/'));
        case 5: return line(key, QStringLiteral("$EAGLEDIR/projects/examples"));
        default: return line(key, QStringLiteral("$EAGLEDIR/") + QString::fromLatin1(items[i]));
        }
    };
    std::array<bool, 7> present{};
    QByteArray out;
    QByteArray text = user;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    for (QByteArray l : text.split('\n')) {
        for (size_t i = 0; i < items.size(); ++i) {
            if (!l.startsWith(QByteArray("Directories.") + items[i]))
                continue;
            present[i] = true;
            // Entries 3 to 6 keep the user's own line. A cleared Dir line is dropped by the
            // empty-line test below.
            if (i == 0 || i == 1)
                l = replaced(i);
            else if (i == 2)
                l.clear();
        }
        if (!l.isEmpty())
            out += l + eol;
    }
    // Dir is left out here as well, so the result has no such entry whether or not the user's file
    // had one.
    for (size_t i = 0; i < items.size(); ++i)
        if (!present[i] && i != 2)
            out += replaced(i) + eol;
    return out;
}

} // namespace kiv::graph
