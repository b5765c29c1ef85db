// The production self-update: a newer program file on the production share is copied
// beside the running one, checked for its publisher's signature, started, copied over the
// installed program and started again; every step is logged on the share.
#pragma once

#include <QString>
#include <cstdint>

// Runs the self-update step of this start (normal program or update copy).
void Production_Updater();
// Appends one line to the share's update log and records the entry in the event database.
void Production_Updater_Log(QString& entry, const QString& version);

namespace kiv::update {

// The files of one self-update. The program file is "<stem><ext>" with ext ".exe" or "".
struct UpdateFiles {
    bool runningAsCopy = false;   // the stem ends in ".upd"
    QString running;              // this program file
    QString copy;                 // <stem>.upd<ext> beside it
    QString copySignature;        // the copy's signature beside it
    QString copyIni;              // <stem>.upd.ini
    QString installed;            // running as the copy: the program file it replaces
    QString server;               // <share>/<stem><ext>
    QString serverSignature;      // <share>/<stem><ext>.sig
};
UpdateFiles updateFiles(const QString& programPath, const QString& shareFolder);

// What one run did.
enum class UpdaterOutcome {
    LoginOpened,       // no newer program: the production login was opened
    CopyStarted,       // the verified copy was started and the main window unloaded
    CopyFailed,        // copying or verifying the newer program failed; running on
    InstalledStarted,  // the copy replaced the installed program and started it
    ReplaceFailed,     // the copy could not replace the installed program; running on
};
UpdaterOutcome runProductionUpdater();

// The version a program file carries (its version mark without "V"), "" when none.
QString programFileVersion(const QString& path);

} // namespace kiv::update
