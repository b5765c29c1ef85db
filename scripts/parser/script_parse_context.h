// State of one script parse, shared by the parser and its keyword handlers.
#pragma once

#include "scripts/script_command.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::scripts {

// One row of the data-type table.
struct DType {
    QString name;
    int bytes = 0;
    double min = 0;
    double max = 0;
    int isSigned = 0;
};

// The data-type table text: 30 fields, row after row, padded, ending in ",".
extern const char* const kDTypesText;
// Builds the table from its text; false with the message in errText.
bool buildDTypes(const QString& text, std::vector<DType>& table, QString& errText);

struct ParseContext {
    explicit ParseContext(QString& errorTextRef) : errorText(errorTextRef) {}

    QString& errorText;
    std::vector<DType> dtypes;
    int16_t controller = 2;      // 2 HCS08, 4 HCS12XEQ
    bool error = false;
    bool fromS19 = false;
    QString fileName;            // the script or S19 file
    int index = 0;               // the entry being parsed
    bool factoryDataSeen = false;

    // Red, bold, appended to the error text; sets the error flag.
    void fail(const QString& text);
    // An unexpected conversion fault: "ERROR: " + description, as fail().
    void fault(const QString& description);
    // Black; bold for warnings; not appended to the error text.
    void note(const QString& text, bool bold = false);
    const DType* dtype(const QString& name) const;
};

// Runs the handler of the entry's keyword code. pt is the upper-cased, trimmed parameter
// text, raw the parameter text as written.
void parseKeyword(ParseContext& ctx, Script_Command& cmd, const QString& pt, const QString& raw);
void parseEepromWrite(ParseContext& ctx, Script_Command& cmd, const QString& pt);
void parseEepromRead(ParseContext& ctx, Script_Command& cmd, const QString& pt, const QString& raw);
void parseSetMcuType(ParseContext& ctx, Script_Command& cmd, const QString& pt);

// The leading decimal number of a text (0 when none).
double leadingValue(const QString& text);
// The text without leading and trailing characters of codes up to 32.
QString trimCtrl(const QString& text);
// The text without leading and trailing blanks.
QString trimBlank(const QString& text);

inline const QString kCrLf = QStringLiteral("\r\n");

} // namespace kiv::scripts
