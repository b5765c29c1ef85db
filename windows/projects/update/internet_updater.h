// The update dialog's behaviour without a window: the setup download, its signature, the
// size check and the install, and what the dialog's controls show.
#pragma once

#include "shell/update/update_port.h"

#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

namespace kiv::updater {

// A plain file name: only A-Z, a-z, 0-9, ".", "_" and "-", not empty, not "." or "..".
bool isPlainFileName(const QString& name);
// The last path segment of a setup address when it is a plain file name, else "".
QString setupFileName(const QString& url);
// A public key as the installation must hold it: exactly 64 hexadecimal digits.
bool isUpdateKey(const QString& key);
// Why nothing is downloaded or installed without such a key: names the setting.
constexpr int16_t kMissingUpdateKeyText = 3663;

// What the dialog needs around it; tests replace every member.
struct UpdaterEnv {
    std::function<int16_t(const QString& url, const QString& localFile, int16_t mode)> downloadFile;
    std::function<void()> abortDownload;     // Close_Connection (abort)
    std::function<bool()> downloadRunning;   // the time-out timer runs
    std::function<void(const QString& file)> openFile;   // open_file_with_program
    std::function<void()> unloadMain;        // the orderly end of the program
    std::function<QString()> publicKey;      // setting UpdatePublicKey
    std::function<QString()> setupFolder;    // where the setup is stored
    std::function<void(const QString& version)> saveSkip;   // CheckUpdateSkip written
};
// The program's own (beside the dialog): the one download, the program folder's Manual,
// the settings.
UpdaterEnv programUpdaterEnv();

// What the controls show.
struct UpdaterView {
    QString caption;             // cdDownload
    bool buttonsEnabled = true;  // cdLater, chSkipNextTime
    int64_t progressMaximum = 100;
    int64_t progressValue = 0;
    QString progressText;
    bool progressVisible = false;
};

class InternetUpdater {
public:
    explicit InternetUpdater(UpdaterEnv env);

    QString Setup_URL;
    QString New_Version;

    void cdDownload_Click();
    void Download_Finished();
    // The download ended without a file: a setup whose signature did not arrive is removed.
    void Download_Failed();
    void Set_Buttons(bool enabled);
    // cdLater: stores the skipped version when ticked; the caller then closes the dialog.
    void cdLater_Click(bool skipTicked);
    // Dialog unload: a running download is aborted.
    void unload();

    // What the download reports.
    void setCaption(const QString& caption);
    void setProgress(int64_t maximum, int64_t value);
    void setProgressLabel(const QString& text, bool visible);

    const UpdaterView& view() const { return m_view; }
    QString localSetup() const { return m_localSetup; }
    bool downloaded() const { return m_downloaded; }
    // Called after every change of the view.
    std::function<void()> changed;

private:
    void install();
    void dropUnverifiedSetup();
    void refuse(const QString& cause);
    void notify();

    UpdaterEnv m_env;
    UpdaterView m_view;
    QString m_localSetup;
    bool m_downloaded = false;
    bool m_fetchingSignature = false;
};

// The offer of the version check: the dialog (not modal), or a message (menu) or nothing
// (daily) when no valid key is set. Defined beside the dialog.
void showInternetUpdater(const kiv::update::UpdateOffer& offer, bool askedFromMenu, QWidget* parent,
                         UpdaterEnv env);

} // namespace kiv::updater
