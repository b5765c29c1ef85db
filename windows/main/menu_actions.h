// The tool actions behind the main menu: adapter choice, database paths, production-week
// code, specific block, user-library export, EEPROM database to script line.
#pragma once

#include "can/can_bus_choice.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace kiv::menu {

// A file choice of the main window's common dialogs.
struct FileChoice {
    QString title;
    QString filter;          // "Name (*.ext) | *.ext"
    QString defaultExt;
    QString startFolder;
    QString fileName;        // preset
};

// What the tool actions call outside the shell; empty members count as "not available".
struct ToolPort {
    std::function<int(const QString& library)> checkDll;                        // 0 missing
    std::function<std::optional<QString>(const FileChoice&)> openFile;          // nullopt: cancelled
    std::function<QString(const QString& title, const QString& start)> browseForFolder; // "" none
    std::function<int(const QString& path)> checkWerksdatenbank;                // 0 valid
    std::function<int(const QString& path)> checkIdnrVerwaltung;                // 0 valid
    std::function<QString(QString& entry)> kwCodeConvert;
    std::function<void(const QString& graphCodePath)> generateSpecificDevice;
    // Writes one of the five C table files to path for the current library version: true
    // when it was written, else false with why (the writer's error text).
    std::function<bool(const QString& file, const QString& path, QString& why)> saveTableFile;
    std::function<int(const QString& path, QString& script)> eepromDbString;    // 0 built
    std::function<int(const QString& key)> saveConfig;                          // Save_Config_INI
    std::function<void()> refreshCaption;                                       // Refresh_Main_Caption
};

// The port the menu uses; tests replace its members. Settings are saved with
// Save_Config_INI unless replaced.
ToolPort& toolPort();
// Puts the port in use; empty members keep their defaults.
void setToolPort(ToolPort port);
ToolPort defaultToolPort();

// Input loop with a plain input box: check returns "" when the entry is taken, else the
// message asked with Retry and Cancel. nullopt when the box was cancelled or Cancel pressed.
// With previousAsDefault every pass offers the last entry.
std::optional<QString> askInLoop(const QString& prompt, const QString& title, const QString& defaultText,
                                 const QString& messageTitle,
                                 const std::function<QString(const QString&)>& check,
                                 bool previousAsDefault = false);

// A number as the menu's input loops accept it ("2.5", " 3 "); nullopt when not numeric.
std::optional<double> numericEntry(const QString& text);
// Rounded to an integer, halves to the even neighbour.
int roundEven(double value);

// The driver libraries (file names) of the adapter families that are missing.
using MissingLibraries = std::set<QString>;
MissingLibraries testAdapterLibraries();
QString adapterPrompt(const MissingLibraries& missing);
QString checkAdapterEntry(const QString& entry, const MissingLibraries& missing);
// The adapter choice loop; the chosen adapter number or nullopt.
std::optional<int> chooseAdapter(int current, const MissingLibraries& missing);

// The bus of a channel, asked after the adapter family: the lines of channelBusChoices
// numbered from 0; an entry is a line's number or the name of a CAN interface ("vbus" the
// virtual bus). checkBusEntry gives "" and the value to save, else the message.
QString busPrompt(const QVector<kiv::can::BusChoice>& choices);
QString checkBusEntry(int16_t channel, const QString& entry, const QVector<kiv::can::BusChoice>& choices,
                      QString& value);
// Asks and saves the bus of the channel; false when cancelled or not saved.
bool chooseChannelBus(int16_t channel);

// Production-week code dialogue: asks a date, a code or nothing and shows the conversion.
void kwCodeDialog();
// An entry of the production-week dialogue: "" (today), a date, or two letters (upper-cased).
enum class KwEntry { Today, Date, Code, Invalid };
KwEntry classifyKwEntry(QString& entry, QDate* date = nullptr);

// Database path choices; path and found flag change only for a valid file.
void chooseWerksdatenbank(QString& path, int16_t& ok);
void chooseLogdatenbank(QString& path, int16_t& ok);
// Folder of the old log databases; changes only for a folder holding *_Logdaten.mdb.
void chooseLogdatenbankOldPath(QString& path, int16_t& ok);

// Specific-block source from a chosen graph_code.c.
void specificBlock(const QString& projectFolder);

// User-library export. libVersion is the project's library version (restored afterwards);
// lastChoice the export's remembered version; exportFolder the remembered folder.
void exportUserlib(int16_t& libVersion, int16_t& lastChoice, int mcuFamilyIndex,
                   QString& exportFolder, const QString& projectFolder);
// The five files of the export, in writing order.
const QStringList& userlibFiles();
// The export's report when not every file was saved: what was saved in the folder, each file
// not saved with its reason, and what to do.
QString userlibPartialText(const QString& folder, const QStringList& saved, const QStringList& notSaved);
constexpr int16_t kUserlibSavedText = 4200;     // "Saved in %1: %2."
constexpr int16_t kUserlibNoneSavedText = 4201; // "None of the files was saved in %1."
constexpr int16_t kUserlibNotSavedText = 4202;  // "Not saved:"
constexpr int16_t kUserlibRemovedText = 4203;   // "%1 (the file there before was removed)"
constexpr int16_t kUserlibAgainText = 4204;     // correct and export again

// EEPROM database to script line.
void eepromDbToScript(const QString& startFolder);

// The EAGLE version asked when the installation is not registered: 4..7 or nullopt.
std::optional<int> askEagleVersion();

} // namespace kiv::menu
