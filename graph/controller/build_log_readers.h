// Readers of what the tool chain leaves after a build: the used memory of the linker map,
// the missing ROM of an overflowing link, the stack size of the parameter file, and the first
// error or warning of the compiler log with its explanation.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

class QIODevice;

namespace kiv::graphwin {

// Used ROM and RAM as texts ("0" when the map has no such line).
struct MapFileData {
    QString rom = QStringLiteral("0");
    QString ram = QStringLiteral("0");
};
MapFileData mapFileData(const QStringList& lines);
// Sum of the "0'Error" sizes up to "MODULE STATISTIC" (61 for a "*toCopyDownBeg" line).
int32_t mapFileRomLack(const QStringList& lines);
// The last positive STACKSIZE, else 512.
int32_t prmStackSize(const QStringList& lines);

// What the error scan needs besides the log.
struct ErrorScanContext {
    int16_t family = 0;
    int16_t libraryVersion = 0;
    std::function<int32_t()> stackSize;                       // prm/Project.prm
    std::function<bool(QString& usedRom)> projectMapRom;      // project.map readable
    std::function<bool(int32_t& missingRom)> projectMapLack;  // project.map readable
    // Texts by id (LNG_Get_Text).
    std::function<QString(int16_t)> text;
};

// The first error or warning of a log.
struct LogScan {
    int16_t result = 0;       // 4: a line with context was found or "ERROR MSGBOX" was seen
    QString found;            // the error (or warning) line, with its context lines
    QString explanation;      // the overflow or licence explanation ("" none)
    int explanationAfter = -1; // the explanation goes after this line of the log
    qint64 explanationAt = -1;  // byte offset just past that line's end
    bool lineEnded = true;      // that line ends with a line break
};
// The scans read the log (Windows-1252) line by line from the device and stop at the first
// finding; only the last lines before it are kept for the context.
LogScan scanLogError(QIODevice& log, const ErrorScanContext& c);
LogScan scanLogWarning(QIODevice& log);
// The same on lines (written as CR LF lines).
LogScan scanLogError(const QStringList& log, const ErrorScanContext& c);
LogScan scanLogWarning(const QStringList& log);
// The log with the explanation inserted after its line (unchanged without explanation).
QStringList logWithExplanation(const QStringList& log, const LogScan& scan);
// The whole log's bytes with the explanation inserted after its line; every other byte stays.
QByteArray logWithExplanation(const QByteArray& log, const LogScan& scan);

// The RAM lack of an L1102 line: v - (8192 - stack) for families 4 and 5, else
// v - (4224 - stack); never below 0.
int32_t ramLack(int32_t value, int32_t stack, int16_t family);
// The ROM lack: used + missing - the family's limit (0 for families without one), never below 0.
int32_t romLack(int32_t used, int32_t missing, int16_t family, int16_t libraryVersion);

} // namespace kiv::graphwin

// The same readers on files; status 0 read, 4 the file does not exist (outputs unchanged).
void Get_Map_File_Data(const QString& path, QString& usedRom, QString& usedRam, int16_t& status);
void Get_Map_File_ROM_Lack(const QString& path, int32_t& missingRom, int16_t& status);
void Get_Prm_File_Data(const QString& path, int32_t& stackSize, int16_t& status);
