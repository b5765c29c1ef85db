// What the download reaches through one seam: the S19 reader, the script automaton, the S0
// check tools, sounds, the production log, the flashing password and the command-line flags.
// The defaults are the flasher's own S19 reader and S0 check and the shell's sound, message
// box, settings and command line; the script and production members do nothing until the
// program's wiring binds them (kiv::wiring::wireDownload). Tests replace members.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::download {

struct DownloadPort {
    // Open_s19_File: 0 ready (the reader's blocks and S0 lists filled), 4 or 6 refused with
    // errText; an empty path asks for the file first.
    std::function<int16_t(QString& path, int16_t& scriptFlag, QString& errText, int16_t silent,
                          QString& baudErrText)> openS19File;
    // Script_Automat_Start: runs the script the opened file carries.
    std::function<void()> scriptStart;
    // Script_Set_Download_Result.
    std::function<void(int16_t result)> scriptSetDownloadResult;
    // HW_Revision_Check_S0: 0 suits, 6, 20 or 21 with errText; infoText the expected values.
    std::function<int(const QStringList& list, const QString& moduleValue, const QString& label,
                      const QStringList& revisions, const QString& moduleRevisions, QString& errText,
                      QString& infoText, QString& missing)> hwRevisionCheckS0;
    // Update_S0_Check_Teilenummer (S19 file, part number, hardware revision): 0 rewritten, else 6.
    std::function<int16_t(const QString& s19Path, const QString& partNumber, const QString& hwVersion)>
        updateS0Check;
    // Play_System_Sound: 1 success, 2 failure.
    std::function<void(int16_t sound)> playSound;
    // Production event log row and screenshot of the system window after a download.
    std::function<void(const QString& title, const QString& text)> productionLog;
    std::function<void()> screenshot;
    // Command-line flag /IGNORE_MODULE_CHECK.
    std::function<bool()> ignoreModuleCheck;
    // The system's own message box is showing another message.
    std::function<bool()> messageBoxBusy;
    // The installation's flashing password.
    std::function<QString()> flashPassword;
};

DownloadPort& downloadPort();
void setDownloadPort(DownloadPort port);
// Back to the defaults.
void resetDownloadPort();

// Setting FlashPassword of section Flasher, "7418" when absent.
QString flashPasswordSetting();
// Compares two texts in time that does not depend on where they differ.
bool sameSecret(const QString& a, const QString& b);

} // namespace kiv::download
