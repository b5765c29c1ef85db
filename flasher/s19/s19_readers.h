// S19 (and ARM Intel-HEX) files cut into the download blocks of each controller family.
#pragma once

#include "platform/state/global_list.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#define KIV_S19_GLOBALS(X)                                                                        \
    /* Download blocks: one per kept record, then the end block. Each block holds one byte per */ \
    /* value (record type letters, then the record's bytes); VANTO blocks are hex text. */        \
    X(QList<QByteArray>, gS19Blocks)                                                              \
    X(int, gS19BlockCount, 0) /* index of the end block */                                        \
    X(int, gS19LowFlash, 0) /* 1 when the HCS08 reader kept data in 0x1080-0x13FF */              \
    X(QString, gS19FileName) /* path of the last file opened successfully */                      \

KIV_DECLARE_GLOBALS(KIV_S19_GLOBALS)

// Controller families as numbered by the family list.
enum S19Family : int {
    S19_FAMILY_ST7521 = 0,
    S19_FAMILY_ARM = 1,
    S19_FAMILY_HCS08 = 2,
    S19_FAMILY_HCS12 = 3,
    S19_FAMILY_HCS12XEQ = 4,
    S19_FAMILY_HCS12XEG = 5,
    S19_FAMILY_HCS08DZ128 = 6,
};

// The readers: 0, or 4 with errText. Each fills gS19Blocks and gS19BlockCount. Lines follow
// the line rule of kiv::s19::lineKind: a record counts without white space around it, and a
// line that is neither empty nor a record refuses the file (its number named). A file that
// gives one address twice with different data is refused (both line numbers); data given
// again alike is sent once.
int Read_S19_File_HCS08(const QString& path, int downloadKind, QString& errText);
int Read_S19_File_HCS08DZ128(const QString& path, int downloadKind, QString& errText);
int Read_S19_File_HCS12x(const QString& path, int downloadKind, QString& errText);
// 0, or 4 with *errText when the file gives one address twice with different data or has a
// line that is no record.
int Read_S19_File_VANTO(const QString& path, int downloadKind, QString* errText = nullptr);
int Read_Hex_File_ARM(const QString& path, int downloadKind);

// "Adresse in S19-Datei ignoriert: " + start-(start + length) in hex + " " + allowed text.
QString S19_Ignored_Range_Text(uint32_t start, uint32_t length, const QString& allowedText);

namespace kiv::s19 {

// Opens the file for a download into the family's blocks: 0 ready, 4 or 6 refused (errText).
// A stored path is looked up exactly, then with "\" as "/" and each component without regard
// to case; path is set to the file found.
// A script flag of 1 asks whether the file carries a script: it stays 1 when it does (the
// caller then starts the script) and becomes 0 when not. A refusal shows an error box unless
// silent. baudErrText receives a program baud rate problem of the S0 records.
int openS19File(int family, int flashSector, QString& path, int& scriptFlag, QString& errText,
                int silent, QString& baudErrText);

// The readers' status line (ignored ranges; "" clears it) goes to the flasher's status
// line, and in command-line flashing to standard error.

// The script reader of a file: 0 the file carries a script, 7 no script lines, other values
// a script error with its text. By default a "KIV-Script>>>" S0 record counts as a script.
void setScriptReader(std::function<int(const QString& path, QString& errText)> reader);

// The default script test: 0 with a "KIV-Script>>>" S0 record, else 7.
int embeddedScriptFound(const QString& path, QString& errText);

// Every block, flag and hook back to the start (tests).
void resetS19Readers();

} // namespace kiv::s19
