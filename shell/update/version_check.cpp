// The internet version check.
#include "shell/update/version_check.h"

#include "platform/codepage/codepage.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_general.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Decides whether a downloaded version file announces a newer program and tells the user.
// Check_Update_Version drives it: readVersionFile turns the file into lines, judgeVersionFile
// turns the lines into a verdict without showing anything, and the verdict picks a message box,
// the update dialog or silence. Versions are compared as numbers from Version_To_Number, while
// Version_Trim only shortens the text shown in the offer. The file is deleted once read or found
// too large, before its verdict is shown.
bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The numeric value of a component: its leading digits, 0 when it has none.
int64_t valueOf(const QString& part)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*([+-]?\\d+)"));
    const auto m = lead.match(part);
    // Twelve characters fit in 64 bits, so a very long digit run cannot overflow, which would make
    // toLongLong() give 0.
    return m.hasMatch() ? m.captured(1).left(12).toLongLong() : 0;
}

const QString kCrLf = QStringLiteral("\r\n");

} // namespace

int32_t Version_To_Number(QString& version)
{
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('V'), Qt::CaseInsensitive))
        version = version.mid(1);
    if (version.isEmpty())
        return 0;
    const QStringList parts = version.split(QLatin1Char('.'));
    QString digits;
    for (int i = 0; i < 4; ++i) {
        const QString part = i < parts.size() ? parts[i].trimmed() : QString();
        // A missing or non-numeric component counts as 00, and of a longer one only the last two
        // digits stay, so the result has eight digits at most and fits in int32_t: "1.39.b" gives
        // 01390000.
        digits += allDigits(part) ? (QStringLiteral("00") + part).right(2) : QStringLiteral("00");
    }
    return digits.toInt();
}

QString Version_Trim(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() < 3)
        return version;
    QString out = parts[0];
    for (int i = 1; i < parts.size(); ++i) {
        if (valueOf(parts[i]) <= 0)
            break;
        out += QLatin1Char('.') + parts[i];
    }
    return out;
}

namespace kiv::update {

bool readVersionFile(const QString& path, QStringList& lines, bool* tooLarge)
{
    if (tooLarge)
        *tooLarge = false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // One byte past the limit is enough to tell that the file is too large without reading the
    // rest.
    const QByteArray bytes = f.read(kVersionFileLimit + 1);
    if (bytes.size() > kVersionFileLimit) {
        if (tooLarge)
            *tooLarge = true;
        return false;
    }
    if (bytes.isEmpty())
        return false;
    QString text = kiv::codepage::fromCp1252(bytes);
    text.replace(kCrLf, QStringLiteral("\n"));
    lines = text.split(QLatin1Char('\n'));
    // A final line break leaves one empty element after the split, which is not a line of the
    // file.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

VersionVerdict judgeVersionFile(const QStringList& lines, bool askedFromMenu, const QString& skippedVersion)
{
    VersionVerdict v;
    auto report = [&](int16_t id) {
        v.kind = askedFromMenu ? VersionVerdict::Kind::Report : VersionVerdict::Kind::Silent;
        v.textId = id;
        return v;
    };
    const QString first = lines.value(0).trimmed();
    bool numeric = false;
    const double format = first.toDouble(&numeric);
    // An empty list ends here too, since value(0) then gives an empty text.
    if (!numeric)
        return report(29);
    if (lines.size() < 4)
        return report(30);
    if (format < 1)
        return report(31);

    // Copies, because Version_To_Number changes its argument; the offer below therefore carries
    // the version trimmed and without its leading "V".
    QString offered = lines[1];
    QString own = QString::fromLatin1(kProgramVersion);
    const int32_t offeredNumber = Version_To_Number(offered);
    if (offeredNumber <= Version_To_Number(own)) {
        v.kind = askedFromMenu ? VersionVerdict::Kind::UpToDate : VersionVerdict::Kind::Silent;
        return v;
    }
    QString skipped = skippedVersion;
    // Skipping silences only the automatic check. An empty skipped version gives 0 and never
    // matches, as the offered number is above 0 here.
    if (!askedFromMenu && offeredNumber == Version_To_Number(skipped)) {
        v.kind = VersionVerdict::Kind::Silent;
        return v;
    }
    v.kind = VersionVerdict::Kind::Offer;
    v.offer.label = LNG_Get_Text(36) + Version_Trim(offered) + LNG_Get_Text(28) + lines[3] + kCrLf + LNG_Get_Text(37);
    if (format < 2) {
        v.offer.hasChangelog = true;
        // Each line behind a line break, so the text begins with one.
        QString notes;
        for (int i = 4; i < lines.size(); ++i)
            notes += kCrLf + QString(lines[i]).replace(QLatin1Char('\t'), QLatin1Char(' '));
        // Drops up to six empty lines at the end; chop(2) takes off one kCrLf.
        for (int i = 0; i < 6 && notes.endsWith(kCrLf); ++i)
            notes.chop(2);
        v.offer.changelog = notes;
    }
    v.offer.setupAddress = lines[2];
    v.offer.version = offered;
    return v;
}

} // namespace kiv::update

void Check_Update_Version(QString& path)
{
    namespace P = kiv::prompt;
    const QString title = QStringLiteral("Check_Update_Version");
    QStringList lines;
    bool tooLarge = false;
    const bool read = kiv::update::readVersionFile(path, lines, &tooLarge);
    // Tested before read, which is false in this case as well.
    if (tooLarge) {
        // no version file of this program: judged like one of the wrong format
        QFile::remove(path);
        if (gUpdateCheckAsked == 1)
            P::msgBox(LNG_Get_Text(29), P::OkOnly | P::Critical, title);
        return;
    }
    // Reported for an automatic check too, unlike the other failures.
    if (!read) {
        P::msgBox(LNG_Get_Text(38) + kCrLf + path + kCrLf + LNG_Get_Text(39), P::OkOnly | P::Critical, title);
        return;
    }
    QFile::remove(path);
    const auto v = kiv::update::judgeVersionFile(lines, gUpdateCheckAsked == 1, gCheckUpdateSkip);
    using Kind = kiv::update::VersionVerdict::Kind;
    switch (v.kind) {
    case Kind::Report:
        P::msgBox(LNG_Get_Text(v.textId), P::OkOnly | P::Critical, title);
        break;
    case Kind::UpToDate:
        P::msgBox(LNG_Get_Text(45) + QString::fromLatin1(kProgramVersion) + LNG_Get_Text(46),
                  P::OkOnly | P::Information, title);
        break;
    case Kind::Silent:
        break;
    case Kind::Offer:
        kiv::update::updatePort().showUpdateDialog(v.offer);
        break;
    }
}
