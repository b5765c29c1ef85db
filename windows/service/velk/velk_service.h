// The Velk parameter window's work without the window: reading the layout word and the six
// parameters of the selected module, and writing them back.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace kiv::velk {

struct ReadResult {
    bool layoutRead = false;
    int32_t layout = 0;
    std::array<int32_t, 6> values{};   // 0 where not read
};

class VelkService {
public:
    VelkService();
    ~VelkService();

    // 1 after a read in which the addressing, the layout word and all six values succeeded;
    // cleared when a scan starts or another module is selected.
    int16_t valuesRead = 0;

    // 0 when the module may be accessed, else 6 after its message box.
    int16_t Parameter_Check();
    // The read; false when the check refused (nothing read).
    bool read(ReadResult& out);
    // The write of the six box texts; false when refused or a box was invalid.
    bool write(const std::array<QString, 6>& texts);

private:
    int m_listener = 0;
};

VelkService& velkService();

} // namespace kiv::velk
