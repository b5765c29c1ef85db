// The production self-update and its log.
#include "shell/update/production_updater.h"

#include "platform/codepage/codepage.h"
#include "platform/signature/file_signature.h"
#include "shell/settings/settings_production.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "shell/update/update_port.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>
#include <cctype>

namespace {

// The version mark in the program file, found by programFileVersion without running it.
[[gnu::used]] constexpr char kVersionMark[] = "\0KIV-Tevarin-Version:V1.39.1\0";
constexpr char kMarkPrefix[] = "KIV-Tevarin-Version:V";

constexpr bool markMatchesVersion()
{
    const char* own = kProgramVersion;
    // The prefix has 21 characters and the mark starts with a zero byte, so index 21 is the "V",
    // with which kProgramVersion starts as well.
    const char* mark = kVersionMark + sizeof(kMarkPrefix) - 1; // after "\0" + prefix less its "V"
    for (; *own; ++own, ++mark)
        if (*own != *mark)
            return false;
    // The mark must end here too; otherwise "V1.39" would pass against a mark of "V1.39.1".
    return *mark == '\0';
}
static_assert(markMatchesVersion(), "the version mark follows the program version");

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kTries = 20;
constexpr int kRetryMs = 200;

QString ownVersion() { return QString::fromLatin1(kProgramVersion); }

QString timeText(const QDateTime& t)
{
    return QLocale().toString(t, QLocale::ShortFormat);
}

QDateTime modified(const QString& path)
{
    return QFileInfo(path).lastModified();
}

QString env(const char* name, const QString& fallback = {})
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

void log(int16_t textId, const QString& extra, const QString& version)
{
    // A named variable is needed because Production_Updater_Log takes the entry by non-const
    // reference.
    QString entry = LNG_Get_Text(textId) + extra;
    Production_Updater_Log(entry, version);
}

// Up to 20 tries of an operation that may meet a locked file, 200 ms apart.
template <class Op>
bool retry(Op op)
{
    for (int i = 0; i < kTries; ++i) {
        if (op())
            return true;
        // There is no pause after the last try, so 20 failures wait 19 times 200 ms, 3.8 s in all.
        if (i + 1 < kTries)
            kiv::update::updatePort().wait(kRetryMs);
    }
    return false;
}

// A missing file counts as success, which ends a surrounding retry at once.
bool removeIfThere(const QString& path)
{
    return !QFileInfo::exists(path) || QFile::remove(path);
}

} // namespace

namespace kiv::update {

// The program and its update copy must arrive at the same paths. "/p/Kiv.exe" gives the copy
// "/p/Kiv.upd.exe"; started as "/p/Kiv.upd.exe", the base is again "Kiv", so installed is
// "/p/Kiv.exe".
UpdateFiles updateFiles(const QString& programPath, const QString& shareFolder)
{
    const QFileInfo info(programPath);
    const QString folder = info.absolutePath() + QLatin1Char('/');
    QString stem = info.fileName();
    QString ext;
    // The extension has to come off before the ".upd" test, since "Kiv.upd.exe" does not end in
    // ".upd". Its original spelling is kept for the derived names.
    if (stem.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)) {
        ext = stem.right(4);
        stem.chop(4);
    }
    UpdateFiles f;
    f.running = info.absoluteFilePath();
    f.runningAsCopy = stem.endsWith(QLatin1String(".upd"), Qt::CaseInsensitive);
    const QString base = f.runningAsCopy ? stem.left(stem.size() - 4) : stem;
    f.copy = folder + base + QStringLiteral(".upd") + ext;
    f.copySignature = f.copy + QStringLiteral(".sig");
    f.copyIni = folder + base + QStringLiteral(".upd.ini");
    f.installed = folder + base + ext;
    QString share = shareFolder;
    share.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!share.isEmpty() && !share.endsWith(QLatin1Char('/')))
        share += QLatin1Char('/');
    // Without a share both server paths stay empty, and runAsProgram then skips the update.
    f.server = share.isEmpty() ? QString() : share + base + ext;
    f.serverSignature = f.server.isEmpty() ? QString() : f.server + QStringLiteral(".sig");
    return f;
}

QString programFileVersion(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray data = f.readAll();
    // The prefix also stands alone in the program; the mark is the one followed by a digit.
    const QByteArray prefix(kMarkPrefix);
    qsizetype at = data.indexOf(prefix);
    // Moves on to the next occurrence until a digit follows; the size test keeps a prefix at the
    // very end of the file from being read past.
    while (at >= 0 && !(at + prefix.size() < data.size() && std::isdigit(uchar(data[at + prefix.size()]))))
        at = data.indexOf(prefix, at + 1);
    if (at < 0)
        return QString();
    const qsizetype start = at + prefix.size();
    qsizetype end = start;
    // The version ends at the zero byte or after 32 characters, whichever comes first. The "V"
    // belongs to the prefix, so the result is like "1.39.1".
    while (end < data.size() && end - start < 32 && data[end] != '\0')
        ++end;
    return QString::fromLatin1(data.mid(start, end - start));
}

namespace {

// Second stage of the update, running from the copy: it checks its own file against the kept
// signature, writes it over the installed program, starts that and unloads itself.
UpdaterOutcome runAsCopy(const UpdateFiles& f)
{
    UpdatePort& port = updatePort();
    const QString key = port.publicKey();
    const QDateTime time = modified(f.running);
    bool rejected = false;
    const bool replaced = retry([&] {
        const auto r = kiv::signature::copyVerified(f.running, f.copySignature, key, f.installed, time);
        rejected = r.rejected;
        // A rejected signature also ends the retries, because waiting cannot change it; the test
        // after the loop then turns that into a failure. Other errors are tried again.
        return r.ok || r.rejected;
    }) && !rejected;
    if (!replaced) {
        log(26, QString(), QString());
        return UpdaterOutcome::ReplaceFailed;
    }
    port.wait(100);
    if (!port.startProgram(f.installed, port.arguments())) {
        log(26, QString(), QString());
        return UpdaterOutcome::ReplaceFailed;
    }
    port.unloadMain();
    return UpdaterOutcome::InstalledStarted;
}

// First stage and normal start: clears what an earlier update left behind, then either hands over
// to a newer copy or opens the login. If copying or starting the copy fails, it returns without
// opening the login.
UpdaterOutcome runAsProgram(const UpdateFiles& f)
{
    UpdatePort& port = updatePort();
    // A copy beside the program is the sign that an update has just taken place. This must be
    // noted before the copy is deleted, as the log entry further down depends on it.
    const bool justUpdated = QFileInfo::exists(f.copy);
    if (justUpdated) {
        // The copy that started this program may still be shutting down and holding its file,
        // hence the retries.
        if (!retry([&] { return removeIfThere(f.copy); }))
            log(21, QString(), QString());
        QFile::remove(f.copySignature);
    }
    if (QFileInfo::exists(f.copyIni) && !QFile::remove(f.copyIni))
        log(33, QString(), QString());

    const QString own = ownVersion() + QStringLiteral(" (") + timeText(modified(f.running)) + QLatin1Char(')');
    const QFileInfo server(f.server);
    // The file times decide, not the version numbers; an equal time means no update. The version
    // read from the server file is only displayed.
    if (!f.server.isEmpty() && server.isFile() && server.lastModified() > modified(f.running)) {
        port.showProgress(QStringLiteral("Alt: ") + own,
                          QStringLiteral("Neu: V") + programFileVersion(f.server).replace(QStringLiteral(".0."), QStringLiteral("."))
                              + QStringLiteral(" (") + timeText(server.lastModified()) + QLatin1Char(')'));
        const QString key = port.publicKey();
        // A copy that is not authentic is not tried again.
        bool rejected = false;
        const bool copied = retry([&] {
            const auto r = kiv::signature::copyVerified(f.server, f.serverSignature, key, f.copy, server.lastModified());
            rejected = r.rejected;
            return r.ok || r.rejected;
        }) && !rejected;
        // Keep the signature beside the copy: the copy checks itself again before it
        // replaces the installed program.
        const bool signatureKept = copied && (QFile::remove(f.copySignature), QFile::copy(f.serverSignature, f.copySignature));
        // Lets the progress window reach 100, but waits for about 5 s at most (500 steps of 10
        // ms).
        for (int waited = 0; port.progressCounter() < 100 && waited < 5000; waited += 10)
            port.wait(10);
        if (!copied || !signatureKept) {
            // A copy left without its signature would be taken for a finished update at the next
            // start, so it is removed.
            if (copied)
                QFile::remove(f.copy);
            log(22, QString(), QString());
            return UpdaterOutcome::CopyFailed;
        }
        log(23, own + QLatin1Char('.'), ownVersion());
        port.wait(100);
        QStringList args = port.arguments();
        // languageFromCommandLine ignores case and finds this switch in the copy, which runs in
        // German unless an earlier /LNGID precedes it. runAsCopy passes its arguments on, so the
        // updated program gets the switch as well.
        args << QStringLiteral("/lngid") << QStringLiteral("1");
        if (!port.startProgram(f.copy, args)) {
            log(22, QString(), QString());
            return UpdaterOutcome::CopyFailed;
        }
        port.unloadMain();
        return UpdaterOutcome::CopyStarted;
    }

    // Reached only when the share holds nothing newer, so the finished update is reported once, by
    // the start that goes on to the login.
    if (justUpdated) {
        log(24, own + LNG_Get_Text(25), ownVersion());
        // A stored auto-login user marks an update made during a running order; without one it is
        // reported as a normal update.
        const QString text = gProductionAutoLoginUserId.isEmpty()
            ? QStringLiteral("Es war eine normale Programmaktualisierung") + kCrLf
            : QStringLiteral("Es war eine Live-Programmaktualisierung bei Auftrag ") + gProductionAutoLoginAuftrag + kCrLf;
        port.productionEvent(0, 1, 5, QStringLiteral("UserID ") + gProductionAutoLoginUserId,
                             LNG_Get_Text(40) + own + LNG_Get_Text(41) + kCrLf, text);
    }
    port.productionEvent(0, 1, 1, QString(), QStringLiteral("Programm geöffnet..."),
                         QStringLiteral("Loginfenster für Benutzer wird geöffnet."));
    port.openProductionLogin();
    return UpdaterOutcome::LoginOpened;
}

} // namespace

UpdaterOutcome runProductionUpdater()
{
    const UpdateFiles f = updateFiles(kiv::shell::programFilePath(), updatePort().shareFolder());
    return f.runningAsCopy ? runAsCopy(f) : runAsProgram(f);
}

} // namespace kiv::update

void Production_Updater()
{
    kiv::update::runProductionUpdater();
}

// Without a reachable share folder nothing is recorded, neither in the file nor in the database.
void Production_Updater_Log(QString& entry, const QString& version)
{
    kiv::update::UpdatePort& port = kiv::update::updatePort();
    const QString share = port.shareFolder();
    if (share.isEmpty() || !QFileInfo(share).isDir())
        return;
    // The database entry comes first so that the log line can say when storing it failed, by
    // adding text 27.
    const int status = port.saveUpdaterEntry(entry, version);
    QString line = QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + QStringLiteral(", ")
        + env("COMPUTERNAME", QSysInfo::machineHostName()) + QStringLiteral(", ") + env("USERNAME", qEnvironmentVariable("USER")) + QStringLiteral(", ")
        + env("USERDOMAIN") + QStringLiteral(" => ") + entry;
    if (status != 0)
        line += LNG_Get_Text(27);
    line += kCrLf;
    QFile f(QDir(share).filePath(QStringLiteral("Production_Updater.log")));
    // Append keeps the earlier lines. If the file cannot be opened, the line is dropped and the
    // update goes on.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write(kiv::codepage::toCp1252(line));
}
