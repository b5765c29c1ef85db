/*
 * Reads a library version number out of C header text, for the program's templates and for a
 * project, so that the two can be compared. The controller family in gMcuFamilyIndex selects the
 * template folder and the older header that is tried when version_lib.h is absent. A negative
 * number means no version at the lower levels; the top function turns that into 0 for a project
 * and into a failing status for the program.
 */
#include "graph/project/library_version.h"

#include "graph/graph_globals.h"
#include "graph/project/project_file_ops.h"
#include "platform/codepage/codepage.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>

namespace kiv::graph {

QString templateFolder() { return gGraphBasePath + QStringLiteral("/_code"); }

QString familySourceFolder(int16_t family)
{
    switch (family) {
    case 3:
        return QStringLiteral("src12");
    case 4:
    case 5:
        return QStringLiteral("src12xeq");
    default:
        return QStringLiteral("src");
    }
}

QString familyFallbackHeader(int16_t family)
{
    switch (family) {
    case 2:
    case 6:
        return QStringLiteral("SYSTEM_CAN_EEprom.h");
    case 3:
        return QStringLiteral("Can_HS12.h");
    case 4:
    case 5:
        return QStringLiteral("CAN_HCS12_BL.h");
    default:
        return {};
    }
}

namespace {
// Control characters and blanks off both ends.
QString trimControl(const QString& text)
{
    qsizetype from = 0, to = text.size();
    while (from < to && text[from].unicode() <= 0x20)
        ++from;
    while (to > from && text[to - 1].unicode() <= 0x20)
        --to;
    return text.mid(from, to - from);
}

bool isVersionLine(const QString& line)
{
    // The search starts at index 5, so "#define Library_Version 12" matches at index 8, while a
    // line that begins with the name does not.
    return line.indexOf(QLatin1String("Library_Version"), 5) >= 0 || line.indexOf(QLatin1String("KIV_TevarinVersion"), 5) >= 0;
}
} // namespace

int32_t versionOfLine(const QString& line)
{
    // Only two characters are looked at, so versions range from 0 to 99: "Version 112" gives 12,
    // and "Version 7" gives " 7", trimmed to 7.
    const QString tail = trimControl(trimControl(line).right(2));
    if (tail.isEmpty())
        return -1;
    // isDigit also accepts digits of other scripts, hence the limit to ASCII. A tail such as "x7"
    // gives -1, not 7.
    for (QChar c : tail)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return -1;
    return tail.toInt();
}

} // namespace kiv::graph

int32_t get_kiv_library_version(const QString& headerPath)
{
    const QString path = kiv::graph::resolvedPath(headerPath);
    if (!QFileInfo(path).isFile())
        return -1;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + f.errorString() + QStringLiteral("\""), kiv::prompt::Critical,
                            QStringLiteral("get_kiv_library_version"));
        return -1;
    }
    QString last;
    bool any = false;
    while (!f.atEnd()) {
        const QByteArray raw = f.readLine();
        QString line = kiv::codepage::fromCp1252(raw);
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        // Keeps the latest line, so a file without a version line is judged by its last one; an
        // empty file leaves any false and gives -1.
        last = line;
        any = true;
        if (kiv::graph::isVersionLine(line))
            break;
    }
    return any ? kiv::graph::versionOfLine(last) : -1;
}

int16_t Get_Library_Version_Folder(const QString& folder, int16_t familySubFolder, QString& errText)
{
    const int16_t family = gMcuFamilyIndex;
    const QString source = folder + u'/' + (familySubFolder ? kiv::graph::familySourceFolder(family) : QStringLiteral("src")) + u'/';
    const QString versionLib = kiv::graph::resolvedPath(source + QStringLiteral("version_lib.h"));
    // Once version_lib.h exists it decides alone: if it gives no number, the result is -1 and the
    // older header is not tried.
    if (QFileInfo(versionLib).isFile()) {
        const int32_t v = get_kiv_library_version(versionLib);
        if (v < 0)
            errText = LNG_Get_Text(407) + versionLib;
        return int16_t(v);
    }
    const QString fallbackName = kiv::graph::familyFallbackHeader(family);
    // A family without an older header has the bare source folder here, which then appears in the
    // error text.
    const QString fallback = fallbackName.isEmpty() ? source : kiv::graph::resolvedPath(source + fallbackName);
    if (!fallbackName.isEmpty() && QFileInfo(fallback).isFile()) {
        const int32_t v = get_kiv_library_version(fallback);
        if (v < 0)
            errText = LNG_Get_Text(408) + fallback;
        return int16_t(v);
    }
    errText = LNG_Get_Text(409) + fallback + LNG_Get_Text(410) + QStringLiteral("\r\n") + LNG_Get_Text(461);
    return -1;
}

int16_t Get_Library_Version_Code(const QString& projectFolder, int16_t& programVersion, int16_t& projectVersion,
                                 QString& errText)
{
    programVersion = Get_Library_Version_Folder(kiv::graph::templateFolder(), 1, errText);
    projectVersion = Get_Library_Version_Folder(projectFolder, 0, errText);
    // A project without a version counts as 0, older than any positive program version. Only the
    // program's version decides the returned status.
    if (projectVersion < 0)
        projectVersion = 0;
    gProjectLibVersion = projectVersion;
    return programVersion >= 0 ? 0 : 4;
}
