// What the service window tests on the virtual bus share: a private bus with simulated
// modules, the real system window loaded and scanned (one module found is selected), the
// service windows bound to their show functions, and a folder for screenshots.
#pragma once

#include "sim/sim_config.h"
#include "tests/common/modsim_bus.h"

#include <QString>
#include <memory>
#include <vector>

class frmSystem;
class QWidget;

namespace servicetest {

// Program state back to a fresh start (English texts, NEW generation, 125k, id 1FFFFFF0).
void resetServiceState();

class SystemRig {
public:
    explicit SystemRig(const std::vector<kiv::sim::ModuleConfig>& modules, bool scan = true);
    ~SystemRig();

    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    kivtest::ModsimBus& bus() { return *m_bus; }
    frmSystem* system() const { return m_system; }
    // Runs a scan from the system window; true when it ended.
    bool scan();
    // Bytes of module i's EEPROM.
    QByteArray eeprom(int module = 0);
    void poke(int at, const QByteArray& bytes, int module = 0);

private:
    std::unique_ptr<kivtest::ModsimBus> m_bus;
    frmSystem* m_system = nullptr;
    bool m_ok = false;
    QString m_error;
};

// Saves a picture of the window into build/test-output; the path, or "" when it failed.
QString screenshot(QWidget* w, const QString& name);

} // namespace servicetest
