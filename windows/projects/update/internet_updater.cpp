/*
 * Runs the update as a chain of steps that the dialog's button and the download's reports push
 * forward. A click on cdDownload_Click fetches the setup, Download_Finished then fetches its
 * signature and is called a second time to verify the pair, and a further click installs.
 * m_fetchingSignature tells which of the two files is under way, and m_downloaded is set only
 * after the signature has verified. Downloads, settings and the program's end are reached through
 * m_env, while m_view holds what the dialog shows and notify reports its changes.
 */
#include "windows/projects/update/internet_updater.h"

#include "platform/signature/file_signature.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace kiv::updater {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
constexpr int64_t kSmallestSetup = 1048576;   // a setup must be larger
} // namespace

bool isPlainFileName(const QString& name)
{
    // "." and ".." consist of permitted characters and all_of is true for an empty name, so the
    // character test alone would let all three through.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' || u == '_' ||
               u == '-';
    });
}

QString setupFileName(const QString& url)
{
    QString path = url;
    const int query = int(path.indexOf(QLatin1Char('?')));
    if (query >= 0)
        path.truncate(query);
    // Without any separator both searches return -1, and the name then starts at 0, the whole
    // text.
    const int slash = int(std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))));
    const QString name = path.mid(slash + 1);
    return isPlainFileName(name) ? name : QString();
}

bool isUpdateKey(const QString& key)
{
    return key.size() == 64 && std::all_of(key.begin(), key.end(), [](QChar c) {
               const char16_t u = c.unicode();
               return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
           });
}

InternetUpdater::InternetUpdater(UpdaterEnv env) : m_env(std::move(env))
{
    m_view.caption = LNG_Get_Text(1212);
}

void InternetUpdater::notify()
{
    // An unset std::function throws when it is called, so a missing listener has to be skipped.
    if (changed)
        changed();
}

void InternetUpdater::Set_Buttons(bool enabled)
{
    m_view.buttonsEnabled = enabled;
    notify();
}

void InternetUpdater::setCaption(const QString& caption)
{
    m_view.caption = caption;
    notify();
}

void InternetUpdater::setProgress(int64_t maximum, int64_t value)
{
    m_view.progressMaximum = maximum;
    m_view.progressValue = value;
    notify();
}

void InternetUpdater::setProgressLabel(const QString& text, bool visible)
{
    m_view.progressText = text;
    m_view.progressVisible = visible;
    notify();
}

void InternetUpdater::refuse(const QString& cause)
{
    kiv::prompt::msgBox(LNG_Get_Text(1213) + kCrLf + cause, kiv::prompt::OkOnly | kiv::prompt::Critical,
                        QStringLiteral("Download_Finished"));
}

void InternetUpdater::cdDownload_Click()
{
    // While a download runs the same button means abort. unload relies on this branch.
    if (m_env.downloadRunning()) {
        m_env.abortDownload();
        dropUnverifiedSetup();
        m_view.caption = LNG_Get_Text(1208);
        m_view.progressValue = 0;
        m_view.progressVisible = false;
        // The fields above were set without a report; the notify in here publishes them together.
        Set_Buttons(true);
        return;
    }
    // The file may have been deleted since it was verified. In that case the click falls through
    // and fetches it anew.
    if (m_downloaded && QFileInfo::exists(m_localSetup)) {
        install();
        return;
    }
    // nothing is fetched that could not be installed
    if (!isUpdateKey(m_env.publicKey())) {
        refuse(LNG_Get_Text(kMissingUpdateKeyText));
        return;
    }
    const QString name = setupFileName(Setup_URL);
    if (name.isEmpty()) {
        refuse(QStringLiteral("the setup address does not end in a plain file name: ") + Setup_URL);
        return;
    }
    Set_Buttons(false);
    // Both flags are reset before the download starts, since Download_Finished picks its step by
    // m_fetchingSignature.
    m_downloaded = false;
    m_fetchingSignature = false;
    const QString folder = m_env.setupFolder();
    QDir().mkpath(folder);
    m_localSetup = folder + QLatin1Char('/') + name;
    m_env.downloadFile(Setup_URL, m_localSetup, 1);
}

// Called once for each finished file. The first call checks that the setup exists and is large
// enough, then requests the signature; the second verifies and offers the install.
void InternetUpdater::Download_Finished()
{
    m_view.caption = LNG_Get_Text(1207);
    notify();
    const QString title = QStringLiteral("Download_Finished");
    const QFileInfo setup(m_localSetup);
    if (!m_fetchingSignature) {
        if (!setup.exists()) {
            kiv::prompt::msgBox(LNG_Get_Text(1205) + setupFileName(Setup_URL) + LNG_Get_Text(1206),
                                kiv::prompt::OkOnly | kiv::prompt::Critical, title);
            return;
        }
        // A file of exactly 1048576 bytes is still refused.
        if (setup.size() <= kSmallestSetup) {
            kiv::prompt::msgBox(LNG_Get_Text(1203) + kCrLf + Setup_URL + kCrLf + LNG_Get_Text(1204),
                                kiv::prompt::OkOnly | kiv::prompt::Critical, title);
            return;
        }
        // the signature travels beside the setup
        m_fetchingSignature = true;
        // A signature left from an earlier download must not be taken for the new one.
        QFile::remove(m_localSetup + QStringLiteral(".sig"));
        m_env.downloadFile(Setup_URL + QStringLiteral(".sig"), m_localSetup + QStringLiteral(".sig"), 1);
        return;
    }
    m_fetchingSignature = false;
    const auto check =
        kiv::signature::verifyFile(m_localSetup, m_localSetup + QStringLiteral(".sig"), m_env.publicKey());
    if (!check.ok || !isUpdateKey(m_env.publicKey())) {
        // The pair is deleted before the message opens, so a refused setup does not lie on disk
        // while the user reads it.
        QFile::remove(m_localSetup);
        QFile::remove(m_localSetup + QStringLiteral(".sig"));
        refuse(check.ok ? LNG_Get_Text(kMissingUpdateKeyText) : check.error);
        return;
    }
    m_view.caption = LNG_Get_Text(1201);
    m_downloaded = true;
    Set_Buttons(true);
    // Yes acts like another click: m_downloaded is set by now, so with no download running it
    // leads to install.
    if (kiv::prompt::msgBox(LNG_Get_Text(1202), kiv::prompt::YesNoCancel | kiv::prompt::Question,
                            QStringLiteral("SetupFileDownload_Finished"))
        == kiv::prompt::Yes)
        cdDownload_Click();
}

void InternetUpdater::Download_Failed() { dropUnverifiedSetup(); }

void InternetUpdater::dropUnverifiedSetup()
{
    // the setup stays only together with a signature that verified
    if (m_fetchingSignature) {
        QFile::remove(m_localSetup);
        QFile::remove(m_localSetup + QStringLiteral(".sig"));
    }
    m_fetchingSignature = false;
}

void InternetUpdater::install()
{
    // checked again: the file may have changed since the download
    const QString key = m_env.publicKey();
    const auto check = kiv::signature::verifyFile(m_localSetup, m_localSetup + QStringLiteral(".sig"), key);
    if (!check.ok || !isUpdateKey(key)) {
        // Clearing this makes the next click download again instead of trying the same file.
        m_downloaded = false;
        m_view.caption = LNG_Get_Text(1208);
        notify();
        refuse(check.ok ? LNG_Get_Text(kMissingUpdateKeyText)
                        : check.error);
        return;
    }
    // The setup has to be opened before the program that opens it is ended.
    m_env.openFile(m_localSetup);
    m_env.unloadMain();
}

void InternetUpdater::cdLater_Click(bool skipTicked)
{
    if (skipTicked)
        m_env.saveSkip(New_Version);
}

void InternetUpdater::unload()
{
    // Without this test the click would start a download or an install instead of aborting one.
    if (m_env.downloadRunning())
        cdDownload_Click();
    gUpdateCheckAsked = 0;
}

} // namespace kiv::updater
