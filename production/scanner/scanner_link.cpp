/*
 * Gathers the bytes a scanner sends into a buffer and hands them to the owner's evaluate callback
 * once 100 ms pass without new ones. The device comes from a replaceable factory and calls onComm
 * when bytes arrive; onComm restarts the pause timer, whose end runs timeoutTick. Once the trigger
 * is on, a second timer sends trigger-on again every 25 s until the trigger is switched off or the
 * port closes. A transmission over the limit is reported and dropped, and its pause makes the link
 * ready for the next one.
 */
#include "production/scanner/scanner_link.h"
#include "platform/state/reset_registry.h"

#include "platform/state/port.h"
#include "shell/texts/lng.h"

#include <QPointer>
#include <QTimer>

namespace kiv::production::scanner {

namespace {
ScannerPortFactory noPorts()
{
    return {[]() -> std::unique_ptr<ScannerDevice> { return nullptr; }, [](int) { return false; }};
}
using Slot = kiv::state::PortSlot<ScannerPortFactory, noPorts>;
} // namespace

ScannerPortFactory& scannerPortFactory() { return Slot::get(); }

void setScannerPortFactory(ScannerPortFactory factory) { Slot::set(std::move(factory)); }

void resetScannerPortFactory() { Slot::reset(); }

KIV_REGISTER_RESET(Stores, resetScannerPortFactory)

QByteArray triggerOnBytes() { return QByteArray("\x16T\r", 3); }
QByteArray triggerOffBytes() { return QByteArray("\x16U\r", 3); }

ScannerLink::ScannerLink(QObject* parent) : QObject(parent)
{
    m_timeout = new QTimer(this);
    m_timeout->setObjectName(QStringLiteral("tiCOMTimeout"));
    m_timeout->setInterval(100);
    m_timeout->setSingleShot(true);
    m_trigger = new QTimer(this);
    m_trigger->setObjectName(QStringLiteral("TiScannerTrigger"));
    m_trigger->setInterval(25000);
    connect(m_timeout, &QTimer::timeout, this, [this] { timeoutTick(); });
    connect(m_trigger, &QTimer::timeout, this, [this] { trigger(true, false); });
}

ScannerLink::~ScannerLink() { close(); }

bool ScannerLink::portExists(int port)
{
    if (port < 1 || port > 16)
        return false;
    return scannerPortFactory().exists(port);
}

std::vector<int> ScannerLink::probePorts()
{
    std::vector<int> ports;
    for (int n = 1; n <= 16; ++n)
        if (portExists(n))
            ports.push_back(n);
    return ports;
}

int ScannerLink::open(int port)
{
    close();
    // Kept even when the opening fails, so port() names the port last asked for, not one that is
    // open.
    m_port = port;
    if (port < 1 || port > 16)
        return kInvalidPort;
    m_device = scannerPortFactory().make();
    if (!m_device)
        return kInvalidPort;
    const int r = m_device->open(port);
    if (r != 0) {
        m_device.reset();
        return r;
    }
    m_device->readyRead = [this] { onComm(); };
    ScannerDevice* device = m_device.get();
    m_device->lost = [this, device](const QString& why) {
        // the device is dropped from the link's own event, not inside its callback
        QTimer::singleShot(0, this, [this, device, why] {
            // The event may run after the link was closed or reopened, so the captured pointer is
            // compared and not dereferenced.
            if (!m_device || m_device.get() != device)
                return;
            close();
            if (gone)
                gone(why);
        });
    };
    return 0;
}

void ScannerLink::close()
{
    m_timeout->stop();
    m_overlong = false;
    m_trigger->stop();
    if (m_device) {
        // The callbacks go first, so that closing the device cannot call back into the link.
        m_device->readyRead = nullptr;
        m_device->lost = nullptr;
        m_device->close();
        m_device.reset();
    }
}

bool ScannerLink::isOpen() const { return m_device && m_device->isOpen(); }

int16_t ScannerLink::trigger(bool on, bool delayed)
{
    if (!isOpen())
        return 6;
    // The flag on has no effect here: after 3 s the timer calls trigger(true, false), which sends
    // trigger-on and sets the interval back to 25 s.
    if (delayed) {
        m_trigger->stop();
        m_trigger->setInterval(3000);
        m_trigger->start();
        return 0;
    }
    if (on) {
        m_trigger->stop();
        m_trigger->setInterval(25000);
        m_trigger->start();
        m_device->write(triggerOnBytes());
    } else {
        m_trigger->stop();
        m_device->write(triggerOffBytes());
    }
    return 0;
}

void ScannerLink::onComm()
{
    if (!m_device)
        return;
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty())
        return;
    // Restarted even while dropping, so the pause counts from the last bytes received.
    m_timeout->stop();
    m_timeout->start();
    if (m_overlong)
        return;
    // With 4000 characters held, 96 more bytes still fit and 97 drop the whole transmission.
    if (m_buffer.size() + bytes.size() > kMaxScanChars) {
        m_overlong = true;
        m_buffer.clear();
        if (overlong)
            overlong(LNG_Get_Text(kOverlongScanText).arg(kMaxScanChars));
        return;
    }
    m_buffer += QString::fromLatin1(bytes).toUpper();
}

void ScannerLink::timeoutTick()
{
    m_timeout->stop();
    if (m_overlong) {
        // the pause after an overlong transmission: nothing to evaluate
        m_overlong = false;
        m_buffer.clear();
        return;
    }
    const QString t = m_buffer;
    // Emptied before the evaluation, so characters taken in while it runs start a new
    // transmission.
    m_buffer.clear();
    QPointer<ScannerLink> self(this);
    if (evaluate)
        evaluate(t);
    // the evaluation may have closed the window that owns the link
    if (!self)
        return;
    // Bytes that came in meanwhile are fetched here without waiting for another readyRead.
    if (m_device && m_device->bytesAvailable() > 0 && drainAfterEvaluate())
        onComm();
}

} // namespace kiv::production::scanner
