// Choosing the article's S19 file: where the dialog starts, and what the file's S0 records
// give the editor (check comment, program baud rate, software version, module name).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace kiv::production {

struct S19FileChoice {
    QString title;
    QString filter;
    QString defaultExt;
    QString startFolder;  // "" for none
    QString fileName;     // the dialog's remembered file name
};

struct ArticleFilePort {
    // the open-file dialog; nullopt when cancelled
    std::function<std::optional<QString>(const S19FileChoice&)> chooseFile;
};
ArticleFilePort& articleFilePort();
void setArticleFilePort(ArticleFilePort port);

// The dialog's start folder and remembered name for the path in tbEditPfad.
S19FileChoice s19DialogChoice(const QString& editPath, const QString& docFolder, const QString& rememberedName);

// The editor's controls that the file's S0 information changes.
struct S19FileOutcome {
    QString libText = QStringLiteral("n/a");  // lbLib
    bool libGreen = false;
    bool baudChanged = false;                 // select baudNumber (userSwitch, register)
    int16_t baudNumber = 0;
    int16_t baudUserSwitch = 0;
    int32_t baudRegister = 0;
    bool baudGreen = false;
    std::optional<QString> swVersion;         // tbSWVersion, green
    std::optional<QString> modulname;         // tbEditModulname, option 1, green
    bool progData = false;                    // a record had program data (highlight timer)
    bool readFailed = false;
};

// Reads the S0 records of the chosen file; boxes (titled "cdSearchFile") go through the
// prompt. eraseUserEeprom and canOpen are the editor's tbEraseUserEEPROM and chCANopen.
S19FileOutcome readS19FileInfo(const QString& path, const QString& eraseUserEeprom, bool canOpen);

} // namespace kiv::production
