// What the version check and the production self-update need above the shell: the update
// dialog and progress window of the projects subsystem, the production event database,
// program starts, the main window and the production login. The event rows go to the
// program's event log and programs start detached in their folder; the other defaults do
// nothing ("not connected") and answer "no progress window".
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::update {

// What the update dialog shows for a newer version.
struct UpdateOffer {
    QString label;          // lbNewVersion
    bool hasChangelog = false;
    QString changelog;      // appended to tbChangelog when hasChangelog
    QString setupAddress;   // line 3 of the version file
    QString version;        // line 2 without a leading "V"
};

struct UpdatePort {
    // frmInternetUpdater shown without waiting and filled.
    std::function<void(const UpdateOffer&)> showUpdateDialog;
    // frmUpdateDummy shown without waiting with its two labels; its progress counter (100
    // when the window is not there).
    std::function<void(const QString& oldText, const QString& newText)> showProgress;
    std::function<int()> progressCounter;
    // DB_ADO_Save_Produktion_Auto_Updater in mode 0 for a log entry: 0 stored.
    std::function<int(const QString& entry, const QString& version)> saveUpdaterEntry;
    // A production event row: Production_Log_Fill + Production_Log_DB_Status.
    std::function<void(int16_t category, int16_t state, int16_t type, const QString& userText,
                       const QString& title, const QString& text)> productionEvent;
    // Starts a program with an argument list in a normal window; false when it did not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;
    // The arguments this process was started with (without the program).
    std::function<QStringList()> arguments;
    // Unloads the main window, which ends the process.
    std::function<void()> unloadMain;
    // mProduktion_Click: locates the databases and opens the production login.
    std::function<void()> openProductionLogin;
    // Waits ms milliseconds letting pending window events run.
    std::function<void(int ms)> wait;
    // Installation settings: the production share folder and the publisher's public key.
    std::function<QString()> shareFolder;
    std::function<QString()> publicKey;
};

void setUpdatePort(UpdatePort port);
UpdatePort& updatePort();

} // namespace kiv::update
