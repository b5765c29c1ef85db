// The ORN parameter window's work without the window: the table, the read with the
// initialisation question, the write with its read-back check.
#pragma once

#include "windows/service/orn/orn_rules.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::orn {

class OrnService {
public:
    OrnService();
    ~OrnService();

    std::vector<ORN_Parameter> table;
    // 1 after a successful read; 0 again when a scan starts.
    int16_t ValuesRead = 0;

    // Builds the table from the built-in list (a list error is shown): 0 or 5.
    int16_t ORN_Init_Field();
    // 0 when reading or writing may start, 2 after its message (a scan is run first when
    // no module was found yet).
    int16_t Check_Parameter_Start();
    // The read; the status text id (614 or 615), or 0 when the check refused.
    int16_t read();
    // The write of the rows' texts (a switch row: "0" or "1"); the status text id
    // (622 or 623), or 0 when nothing was written.
    int16_t write(const std::vector<QString>& texts, const std::vector<QString>& captions);
    int16_t ORN_Init_EEPROM();
    int16_t ORN_Write_All(const std::vector<QString>& captions);

private:
    int m_listener = 0;
};

} // namespace kiv::orn
