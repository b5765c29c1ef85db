// The S0 information records of S19 files: building, reading, writing and parsing them, the
// hardware-revision lists and the check of a module against them.
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <QStringList>
#include <cstdint>

#define KIV_S0_GLOBALS(X)                                                                  \
    /* Parse results of the last s19_Parse_S0_Info (empty list = unallocated, count 0). */ \
    X(QStringList, gS0Tnr) /* part numbers (check text without ";") */                     \
    X(int, gS0TnrCount, 0)                                                                 \
    X(QStringList, gS0Znr) /* drawing numbers (before the ";" of the check text) */        \
    X(int, gS0ZnrCount, 0)                                                                 \
    X(QStringList, gS0HwRev) /* hardware revisions after "<<<" */                          \
    X(int, gS0HwRevCount, 0)                                                               \
    X(int32_t, gS0ProgBaud, -1) /* bit-timing code of the program baud rate, -1 none */    \

KIV_DECLARE_GLOBALS(KIV_S0_GLOBALS)

inline constexpr const char* kS0MarkerCheck = "KIV-Check>>>";
inline constexpr const char* kS0MarkerProgData = "KIV-ProgData>>>";
inline constexpr const char* kS0MarkerScript = "KIV-Script>>>";

// Builds the S0 record of the text. 0, or 4 when the text was cut to 252 characters (an
// information box says so).
int s19_Generate_S0(const QString& text, QString& record);

// All lines of the file starting "S0", in file order. 0, or 4 with s0Lines[0] = the message.
int s19_Read_S0(const QString& path, QStringList& s0Lines);

// Replaces the S0 records of the file by newRecords (the old ones first when keep is 1);
// every S0 record ends up at the top, lines end with CR LF. 0, or 4 with outText = message.
int s19_Write_S0(const QString& path, const QStringList& newRecords, QString& outText, int keep);

// Fills the parse results from the file's S0 records. 0, or 6 with errText. A program baud
// rate that cannot be used leaves its message in baudErrText without changing the result.
int s19_Parse_S0_Info(const QString& path, QString& errText, QString& baudErrText);

// Adds a hardware revision and/or a part number (either may be empty) to the check text of
// the file. 0, or 6 with errText.
int s19_Add_S0_Check(const QString& path, const QString& revision, const QString& partNumber,
                     QString& errText);

// Expands a revision-list text ("A-C,E,B2") into revisions (trimmed, upper case). 0 or 6.
int HW_Revision_List_Parse(const QString& text, QStringList& revisions, QString& errText);

// Checks a module value and its revisions against an S0 list and revision list.
// 0 fits, 6 nothing to check with, 21 value not in the list, 20 a revision is missing.
int HW_Revision_Check_S0(const QStringList& list, const QString& moduleValue, const QString& label,
                         const QStringList& revisionList, const QString& moduleRevisions,
                         QString& errText, QString& infoText, QString& missingRevision);

namespace kiv::s19 {
// The text split at the separator; an empty text gives an empty (unallocated) list.
QStringList splitList(const QString& text, QChar separator);
// Every parse result back to none (tests).
void resetS0Results();
// The program baud code of the first program-data item; baudErrText gets the message of an
// item that cannot be used. fileName names the file in the message.
int32_t progBaudFromItem(const QString& item, const QString& fileName, QString& baudErrText);
}
