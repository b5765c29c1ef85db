// The EEPROM values window's work without the window: its control state and variables,
// the block and single reads with listing and dump file, the single and range writes and
// the paste parser. The window copies its controls into the state before an action and
// shows the state afterwards.
#pragma once

#include "service/moduledata/module_access.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::eeprom {

// What the controls hold.
struct EepromControls {
    int mode = 0;              // opMode: 0 Normal, 1 EEPROM-User
    int typeIndex = 0;         // opType: 0 uint8, 1 uint16, 2 uint32
    bool typeEnabled = true;   // the opType buttons
    bool signedBox = false;    // chSigned
    int format = 0;            // opFormat: 0 big endian, 1 little endian
    bool logActive = false;    // chLogActive
    QString logFile = QStringLiteral("log1.txt");
    int logFormat = 1;         // opLog: 0 binary, 1 text
    QString address = QStringLiteral("0x200");
    QString length = QStringLiteral("50");
    QString value = QStringLiteral("0");
    QString values;            // tbValues, lines ending in CR LF
};

class EepromValuesService {
public:
    EepromValuesService();

    EepromControls c;
    int16_t ElementSize = 1;
    QString ElementType = QStringLiteral("Byte");
    int16_t SignedValues = 0;
    int32_t AddressBase = 0;
    int32_t AddressStep = 1;
    QString InfoText;
    // Folder of dump files named without an absolute path.
    QString dumpFolder;

    // The busy switch of the window (false: controls off, bar moving); pending events run.
    std::function<void(bool enable)> enableControls;

    void Form_Load();
    void opMode_Click(int index);
    void opType_Click(int index);
    void chSigned_Click();
    void tbValues_DblClick() { c.values = InfoText; }

    void cdRead_Click();
    void cdReadByte_Click();
    void cdWrite_Click();
    void cdWriteAll_Click();
    // The paste parser on the list box text; its message box when refused.
    void Auto_Settings_Paste(int16_t& result);

private:
    class Busy;
    kiv::service::ModuleAccess& access() const;
    void writeDump(const std::vector<uint8_t>& bytes, int64_t start);
    QString listing(const std::vector<uint8_t>& bytes, int64_t a, int32_t length) const;
};

EepromValuesService& eepromValuesService();

} // namespace kiv::eeprom
