// Special routines: for a few part numbers, a fixed table of EEPROM records and an identity
// number derived from the module's serial number are written into an addressed module and
// read back.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One record of a routine's table.
struct SPECIAL_ROUTINE_ROW_STR {
    int32_t Address = 0;         // module EEPROM address (window mapped)
    int32_t Length = 0;          // bytes
    uint8_t IsAscii = 0;         // 1 ASCII row, 0 hex row
    QString Name;                // the EEPROM variable
    QString Text;                // ASCII value, NUL-padded to Length
    std::vector<uint8_t> Data;   // hex value, Length bytes

    bool operator==(const SPECIAL_ROUTINE_ROW_STR&) const = default;
};

// Builds gSpecialRoutineTNR from the setting ProductionSpecialRoutineTNR once (three numbers,
// one per routine type); another count shows a message and is tried again next time.
void Special_Routines_Check_TNR();
// Runs the routine of the part number: 0 ok, 6 none for it, else the routine's status.
int16_t Special_Routine_Execute_TNR(const QString& partNumber, QString& errText);
// 0 ok; 2 serial number outside the routine's range; 5 read-back mismatch; 6 table or type
// invalid; else the status of the failed module command.
int16_t Special_Routine_Run(int16_t routineType, QString& errText);

namespace kiv::production {

// The parameters of a routine type.
struct SpecialRoutineParams {
    int32_t windowStart = 0;     // table addresses from here ...
    int32_t windowEnd = 0;       // ... to here (inclusive)
    int32_t windowOffset = 0;    // module address of windowStart
    int32_t identityAddress = 0; // table address of the identity field
    int32_t identityFirst = 0;
    int32_t identityLimit = 0;   // exclusive
};
// False for an unknown type.
bool specialRoutineParams(int16_t routineType, SpecialRoutineParams& p);
// The built-in table text of a type; empty for an unknown one.
QString specialRoutineTable(int16_t routineType);
// The rows of a table text for a type's window; 0 ok, 6 with errText.
int16_t parseSpecialRoutineTable(const QString& table, const SpecialRoutineParams& p,
                                 std::vector<SPECIAL_ROUTINE_ROW_STR>& rows, QString& errText);
// The module addresses the three identity bytes go to.
std::vector<int32_t> specialRoutineIdentityAddresses(const SpecialRoutineParams& p);
// The identity number of a serial number; 2 with errText when it is outside the range.
int16_t specialRoutineIdentity(const SpecialRoutineParams& p, int32_t serial, int32_t& identity, QString& errText);

} // namespace kiv::production
