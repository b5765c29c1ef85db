/*
 * Turns a product's pin lists into relay settings and runs the matrix modes: connect, disconnect,
 * restart and the status LED. RelaisMatrix_Init_Product_Pins has to succeed first; it fills the
 * pins per COM in rmState() and sets ProductReady. RelaisMatrix_Mode then starts from an empty
 * mask, RelaisMatrix_Queue adds relays after checking them for short circuits, and
 * RelaisMatrix_Set_All sends the mask. The checks look at both the queued relays and those the
 * matrix last reported as closed. A busy flag keeps a second mode from touching the shared mask.
 */
#include "production/relaymatrix/relay_matrix_modes.h"

#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_globals.h"
#include "can/can_status.h"
#include "production/bridge/production_flasher_window.h"
#include "records/production_globals.h"
#include "production/relaymatrix/relay_matrix.h"
#include "shell/settings/settings_flasher.h"

#include <cmath>

namespace {

// Indexed by COM number minus 1; the order must match the pin lists built in initCurrentProduct
// and the COM numbers tested in RelaisMatrix_Queue.
const char* kComNames[6] = {"GND", "+12V", "+24V", "COM-Nr 4 (CAN_H)", "COM-Nr 5 (CAN_L)", "COM-Nr 6 (CAN_GND)"};

// Relays a running mode opens before it switches anything on: the guard does not count
// them as on.
std::array<uint8_t, 7>& openedFirst()
{
    static std::array<uint8_t, 7> m{};
    return m;
}

// A relay counts as on if it is queued for this mode or was on in the last relay reply. COM and
// bus numbers outside the matrix count as off.
bool relayOn(int16_t com, int16_t bus)
{
    int16_t k = 0;
    if (RelaisMatrix_Relay_Index(com, bus, k) != 0)
        return false;
    const RelayMatrixState& s = rmState();
    const size_t byte = size_t(k / 8);
    const uint8_t bit = uint8_t(1 << (k % 8));
    const bool queued = (s.RelayState[byte] & bit) != 0;
    // A relay marked as opened first is still set in KnownMask while the queue is being built, so
    // the mark has to outweigh it.
    const bool known = (s.KnownMask[byte] & bit) != 0 && (openedFirst()[byte] & bit) == 0;
    return queued || known;
}

void markOpenedFirst(int16_t com, int16_t bus)
{
    int16_t k = 0;
    if (RelaisMatrix_Relay_Index(com, bus, k) == 0)
        openedFirst()[size_t(k / 8)] |= uint8_t(1 << (k % 8));
}

QString shortCircuit(int16_t bus, const QString& to, const QString& already)
{
    return QStringLiteral("Achtung: Es besteht Gefahr eines Kurzschlusses! Es soll der Bus ") + QString::number(bus)
           + QStringLiteral(" auf ") + to + QStringLiteral(" geschaltet werden. Leider ist aber dieser Bus schon auf ")
           + already + QStringLiteral(" geschaltet. Damit nichts abraucht wird das nicht geschaltet!");
}

QString target(int16_t com)
{
    return com == 2 || com == 3 ? QStringLiteral("die ") + QString::fromLatin1(kComNames[com - 1])
                                : QString::fromLatin1(kComNames[com - 1]);
}

bool numeric(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty() && std::isfinite(value);
}

// Holds the busy state for one mode. The destructor clears it on each way out, and the marks are
// emptied at both ends so they cannot excuse a relay in a later mode.
struct BusyScope {
    explicit BusyScope(int16_t mode)
    {
        rmState().Busy = true;
        rmState().BusyMode = kiv::relaymatrix::modeName(mode);
        openedFirst().fill(0);
    }
    ~BusyScope()
    {
        rmState().Busy = false;
        rmState().BusyMode.clear();
        openedFirst().fill(0);
    }
};

// The bootloader pin's part of a connect or restart; 0 or the failure.
int16_t bootloaderRelays(bool hwBl, const QString& missingText, QString& err)
{
    RelayMatrixState& s = rmState();
    const int16_t bus = kiv::relaymatrix::busOfPin(s.HwBlPin);
    if (!hwBl) {
        // A normal start needs nothing here unless the product wants its bootloader pin held at
        // GND.
        if (s.HwBlPin == 0 || s.HwBlGnd == 0)
            return 0;
        // The supply relay may still be closed from an earlier bootloader start. Marking it first
        // lets the GND relay pass the guard in RelaisMatrix_Queue; the supply relay is then opened
        // with mode 1 before the queued GND relay is sent, so the two are not closed together on
        // this bus.
        markOpenedFirst(s.HwBlSupplyCom, bus);
        int16_t r = RelaisMatrix_Queue(1, bus, err);
        if (r != 0)
            return r;
        return RelaisMatrix_Set(1, s.HwBlSupplyCom, bus, err);
    }
    if (s.HwBlPin == 0) {
        err = missingText;
        return 3;
    }
    // The reverse case: the GND relay is marked and opened, and the supply is queued for the same
    // bus. Without the mark the guard would refuse the supply whenever GND was reported as closed.
    if (s.HwBlGnd != 0)
        markOpenedFirst(1, bus);
    int16_t r = RelaisMatrix_Queue(s.HwBlSupplyCom, bus, err);
    if (r != 0)
        return r;
    if (s.HwBlGnd != 0)
        return RelaisMatrix_Set(1, 1, bus, err);
    return 0;
}

int16_t connect(bool hwBl, QString& err)
{
    RelayMatrixState& s = rmState();
    for (int16_t com = 1; com <= 6; ++com) {
        const RELAISMATRIX_COM_STR& c = s.ComPins[size_t(com - 1)];
        for (int i = 0; i < c.Count && i < int(c.Pins.size()); ++i) {
            // A pin without a bus gives bus 0, which RelaisMatrix_Queue refuses.
            // RelaisMatrix_Init_Product_Pins checks just the number range, so an unwired pin is
            // found out here, before a relay has been switched.
            const int16_t r = RelaisMatrix_Queue(com, kiv::relaymatrix::busOfPin(c.Pins[size_t(i)]), err);
            if (r != 0)
                return r;
        }
    }
    int16_t r = bootloaderRelays(
        hwBl, QStringLiteral("Es wurde kein HW-Bootloader Pin definiert, dieser wird jedoch benötigt."), err);
    if (r != 0)
        return r;
    // Must come before the mask is sent, because for CAN types 1 and 2 it merely adds a bit to
    // that mask.
    r = RelaisMatrix_LED_Status(s.CanType, err);
    if (r != 0)
        return r;
    r = RelaisMatrix_Set_All(2, err);
    if (r != 0)
        return r;
    return RelaisMatrix_LED_Set(5, 2, err);
}

// Takes the supply away, optionally changes the baud rate meanwhile, and gives the supply back.
// Only COM 2 and 3 and the bootloader pin are queued, so the CAN relays keep their position.
int16_t restart(bool hwBl, int16_t baudNumber, QString& err)
{
    RelayMatrixState& s = rmState();
    RelayMatrixClock& clock = relayMatrixClock();
    for (int16_t com = 2; com <= 3; ++com) {
        const RELAISMATRIX_COM_STR& c = s.ComPins[size_t(com - 1)];
        for (int i = 0; i < c.Count && i < int(c.Pins.size()); ++i) {
            const int16_t r = RelaisMatrix_Queue(com, kiv::relaymatrix::busOfPin(c.Pins[size_t(i)]), err);
            if (r != 0)
                return r;
        }
    }
    int16_t r = bootloaderRelays(
        hwBl, QStringLiteral("Es wurde kein HW-Bootloader Pin definiert, dieser wird jedoch benötigt zum Neustarten."),
        err);
    if (r != 0)
        return r;
    // Opens the queued relays; the mask is kept, and the same one is sent with mode 2 further down
    // to close them.
    int16_t status = RelaisMatrix_Set_All(1, err);
    bool changed = false;
    if (status == 0 && baudNumber > 0) {
        clock.sleep(50);
        QVariant nr = QVariant::fromValue(int(baudNumber));
        QString convErr = QStringLiteral(" ");
        int16_t user = 0;
        gPeakBaudRate = Combobox_CAN_Get(CAN_BAUD_NR_TO_REG, nr, convErr, user).toInt();
        // Compared before the change call, while BaudCode still shows the rate in use beforehand.
        changed = gPeakBaudRate != gCanApiClients[0].BaudCode;
        int16_t onlyIfDifferent = 1;
        QString baudErr;
        const int16_t b = CAN_Interface_Baudrate_Change(gPeakBaudRate, onlyIfDifferent, 0, baudErr);
        if (b == 0) {
            Production_Ext_System_Refresh(baudNumber);
            QString text;
            CAN_Interface_Status_Reset(0, text);
        } else {
            status = b;
            err = baudErr;
        }
    }
    // Keeps the supply off for ten waits of 100 ms, one second in total. This also runs after a
    // failure.
    for (int i = 0; i < 10; ++i)
        clock.sleep(100);
    // If opening or the baud change failed, the supply relays are not closed again here; the
    // caller gets the status and has to start a new mode.
    if (status != 0)
        return status;
    status = RelaisMatrix_Set_All(2, err);
    if (changed) {
        clock.sleep(300);
        QString text;
        CAN_Interface_Status_Reset(0, text);
    }
    return status;
}

} // namespace

namespace kiv::relaymatrix {

QString modeName(int16_t mode)
{
    // The position in the list is the mode number, so the order must follow the RM_ constants.
    // Numbers outside 0 to 6 give an empty string.
    static const QStringList names = QStringLiteral(
                                         "RM_CONNECT_ALL,RM_CONNECT_ALL_HW_BL,RM_DISCONNECT_ALL,RM_RESTART,"
                                         "RM_RESTART_HW_BL,RM_LED_STAT_ON,RM_LED_STAT_OFF")
                                         .split(QLatin1Char(','));
    return mode >= 0 && mode < names.size() ? names[mode] : QString();
}

bool modeRunning() { return rmState().Busy; }

// Returns 0 for no adapter, a pin out of range or a pin without wiring. No bus has the number 0,
// so RelaisMatrix_Relay_Index rejects it later on.
int16_t busOfPin(int16_t pin)
{
    const RelayMatrixState& s = rmState();
    if (s.AdapterIndex < 0 || s.AdapterIndex > 5)
        return 0;
    const RELAISMATRIX_CFG_STR& cfg = s.AdapterCfg[size_t(s.AdapterIndex)];
    if (pin < 1 || size_t(pin) >= cfg.Pin.size())
        return 0;
    return cfg.Pin[size_t(pin)].Bus;
}

int16_t initCurrentProduct(QString& errText)
{
    if (RelaisMatrix_Init_Adapter_Cfg() != 0) {
        errText = QStringLiteral("Es trat ein Fehler beim Initialisieren der RelaisMatrix-Adapter Konfiguration auf.");
        return 5;
    }
    // The position decides the COM number: GND is COM 1, 12 V COM 2, 24 V COM 3, followed by the
    // three CAN lines.
    const QStringList lists{gFA.RelMatrix_P_GND,   gFA.RelMatrix_P_12V,   gFA.RelMatrix_P_24V,
                            gFA.RelMatrix_P_CAN_H, gFA.RelMatrix_P_CAN_L, gFA.RelMatrix_P_CAN_GND};
    return RelaisMatrix_Init_Product_Pins(gFA.RelMatrix_Adapter, gFA.RelMatrix_CAN_Type, gFA.RelMatrix_P_HW_BL,
                                          gFA.RelMatrix_P_HW_BL_GND, lists, errText);
}

} // namespace kiv::relaymatrix

int16_t RelaisMatrix_Init_Product_Pins(const QString& adapter, const QString& canType, const QString& hwBlPin,
                                       int16_t hwBlGnd, const QStringList& pinLists, QString& errText)
{
    RelayMatrixState& s = rmState();
    int16_t status = 0;
    // Withdrawn at the start and given back at the end on success, so RelaisMatrix_Mode refuses to
    // work with a product that was only partly read.
    s.ProductReady = 0;
    s.AdapterIndex = -1;
    for (size_t i = 0; i < s.AdapterNames.size(); ++i) {
        if (!adapter.isEmpty() && s.AdapterNames[i] == adapter) {
            s.AdapterIndex = int16_t(i);
            break;
        }
    }
    if (s.AdapterIndex < 0) {
        errText = QStringLiteral("Matrix Adapter ") + adapter + QStringLiteral(" nicht gefunden!");
        status = 3;
    }
    double v = 0;
    const bool num = numeric(canType, v);
    // Takes the name or the number: "CAN_LS" and "1" both give 1, "CAN_SW" and "2" both give 2.
    // Anything else, an empty text included, becomes 0 and is not an error.
    if (canType == QLatin1String("CAN_LS") || (num && v == 1.0))
        s.CanType = 1;
    else if (canType == QLatin1String("CAN_SW") || (num && v == 2.0))
        s.CanType = 2;
    else
        s.CanType = 0;
    s.ComPins.fill(RELAISMATRIX_COM_STR{});
    if (status == 0 && pinLists.size() != 6) {
        errText = QStringLiteral("Feld der Matrix-Pins entspricht nicht der übergebenen Feldgröße Str_Pins()");
        status = 3;
    }
    if (status == 0) {
        const int16_t pins = s.AdapterCfg[size_t(s.AdapterIndex)].Pins;
        const QString range = QStringLiteral(": Pin-Nr muss zwischen 1 - ") + QString::number(pins) + QStringLiteral(" liegen!");
        for (int com = 0; com < 6 && status == 0; ++com) {
            const QString& list = pinLists[com];
            if (list.isEmpty())
                continue;
            RELAISMATRIX_COM_STR& c = s.ComPins[size_t(com)];
            // An empty list was skipped above, but an empty item is an error: in "5,,7" the middle
            // part is not numeric, and the remaining lists are then not read.
            for (const QString& item : list.split(QLatin1Char(','))) {
                double p = 0;
                if (!numeric(item, p)) {
                    errText = QStringLiteral("Fehler im String ") + list + QStringLiteral(": Wert ") + item
                              + QStringLiteral(" ist nicht numerisch!");
                    status = 3;
                    break;
                }
                // Rounds before the range test, so "3.4" counts as pin 3. The range is tested on
                // the double, so an oversized number is refused before the cast to int16_t.
                const double r = std::nearbyint(p);
                if (r < 1 || r > pins) {
                    errText = QStringLiteral("Fehler im String ") + list + range;
                    status = 3;
                    break;
                }
                c.Pins.push_back(int16_t(r));
                ++c.Count;
            }
        }
        // The bootloader pin, checked even after a failed list.
        const QString head = QStringLiteral("Fehler im String HW-BL ") + hwBlPin;
        double p = 0;
        if (hwBlPin.isEmpty()) {
            s.HwBlPin = 0;
            s.HwBlSupplyCom = 2;
        } else if (!numeric(hwBlPin, p)) {
            errText = head + QStringLiteral(": Wert ") + hwBlPin + QStringLiteral(" ist nicht numerisch!");
            status = 3;
        } else if (std::nearbyint(p) < 1 || std::nearbyint(p) > pins) {
            errText = head + range;
            status = 3;
        } else {
            s.HwBlPin = int16_t(std::nearbyint(p));
            s.HwBlGnd = hwBlGnd;
            // The bootloader pin gets the voltage the product itself uses, with 24 V taken first
            // if both lists have pins. With neither there is nothing to feed it, and the product
            // is refused.
            if (s.ComPins[2].Count > 0) {
                s.HwBlSupplyCom = 3;
            } else if (s.ComPins[1].Count > 0) {
                s.HwBlSupplyCom = 2;
            } else {
                errText = QStringLiteral("Fehler beim HW-BL ") + hwBlPin
                          + QStringLiteral(": Es sind weder Pins für 12V- noch für 24V-Spannung vorhanden.");
                status = 3;
            }
        }
    }
    for (int16_t com = 1; com <= 6; ++com) {
        int16_t k = 0;
        RelaisMatrix_Relay_Index(com, 1, k);
        // Relay numbers run in rows of nine, so the relay of bus 1 divided by 9 is the row: COM 1
        // has relay 9 and row 1, COM 4 relay 0 and row 0.
        s.ComRow[size_t(com - 1)] = int16_t(k / 9);
    }
    RelaisMatrix_Clear_State();
    if (status == 0)
        s.ProductReady = 1;
    return status;
}

// Adds one relay to the mask if nothing conflicts and sends nothing itself. For COM 2, bus 5 the
// relay is 3 * 9 + 4 = 31, so byte 3 gains 128. A refusal returns 3 and leaves the mask as it was.
int16_t RelaisMatrix_Queue(int16_t com, int16_t bus, QString& errText)
{
    int16_t relay = 0;
    if (RelaisMatrix_Relay_Index(com, bus, relay) != 0) {
        errText = QStringLiteral("COM-Nr ") + QString::number(com) + QStringLiteral(" (1-6) oder Bus-Nr ")
                  + QString::number(bus) + QStringLiteral(" (1-9) sind ungültig / RelaisMatrix_Queue()");
        return 3;
    }
    if (com == 2 || com == 3) {
        const int16_t self = com == 2 ? 12 : 24, other = com == 2 ? 24 : 12, otherCom = com == 2 ? 3 : 2;
        // The two voltages exclude each other on the whole matrix, not just on the same bus. After
        // a connection with 12 V, a 24 V product is refused until the matrix reports the 12 V
        // relays as open, for instance after RM_DISCONNECT_ALL.
        for (int16_t b = 1; b <= 9; ++b) {
            if (relayOn(otherCom, b)) {
                errText = QStringLiteral("Achtung: ") + QString::number(self) + QStringLiteral("V Spannung an COM-Nr ")
                          + QString::number(com) + QStringLiteral(", Bus-Nr ") + QString::number(bus)
                          + QStringLiteral(" nicht erlaubt, da bereits ") + QString::number(other)
                          + QStringLiteral("V Spannung genutzt wird.");
                return 3;
            }
        }
        if (relayOn(1, bus)) {
            errText = shortCircuit(bus, target(com), QStringLiteral("GND"));
            return 3;
        }
        // A supply must not meet GND or one of the CAN lines on the same bus; the GND and CAN
        // branches below make the same test from their side.
        for (int16_t can = 4; can <= 6; ++can) {
            if (relayOn(can, bus)) {
                errText = shortCircuit(bus, target(com), target(can));
                return 3;
            }
        }
    } else if (com == 1) {
        for (int16_t supply = 2; supply <= 3; ++supply) {
            if (relayOn(supply, bus)) {
                errText = shortCircuit(bus, target(com), QString::fromLatin1(kComNames[supply - 1]));
                return 3;
            }
        }
    } else {
        for (int16_t supply = 2; supply <= 3; ++supply) {
            if (relayOn(supply, bus)) {
                errText = shortCircuit(bus, target(com), QString::fromLatin1(kComNames[supply - 1]));
                return 3;
            }
        }
    }
    rmState().RelayState[size_t(relay / 8)] |= int16_t(1 << (relay % 8));
    return 0;
}

// For types 1 and 2 the sign goes into bits 6 and 7 of mask byte 6, above the last relay, number
// 53, in bit 5. It takes effect with the next RelaisMatrix_Set_All. Type 0 sends an LED frame of
// its own straight away.
int16_t RelaisMatrix_LED_Status(int16_t canType, QString& errText)
{
    if (canType == 1) {
        rmState().RelayState[6] |= 64;
        return 0;
    }
    if (canType == 2) {
        rmState().RelayState[6] |= 128;
        return 0;
    }
    return RelaisMatrix_LED_Set(4, 8, errText);
}

int16_t RelaisMatrix_Mode(int16_t mode, int16_t baudNumber, QString& errText)
{
    using kiv::relaymatrix::modeName;
    RelayMatrixState& s = rmState();
    const bool known = mode >= 0 && mode <= 6;
    // Adds the mode's name to a failure: after the text for status 1, the timeout, and in front of
    // it for other codes. Success and unknown modes pass the text unchanged.
    auto decorate = [&](int16_t status, const QString& text) {
        if (status == 0 || !known) {
            errText = text;
            return status;
        }
        errText = status == 1 ? text + QStringLiteral(" bei Funktion ") + modeName(mode)
                              : QStringLiteral("Fehler bei ") + modeName(mode) + QStringLiteral(": ") + text;
        return status;
    };
    // One mode at a time: a second one would share the state being built.
    if (s.Busy)
        return decorate(6, QStringLiteral("Die Relaismatrix führt noch ") + s.BusyMode
                               + QStringLiteral(" aus. Der Befehl wurde nicht ausgeführt."));
    // Both refusals come before the mask is cleared, so a call made while a mode is running cannot
    // wipe the relays that mode has queued.
    if (s.ProductReady != 1)
        return decorate(3, QStringLiteral("Relaismatrix-DB noch nicht initialisiert. Ist ein Produkt für Relaismatrix ausgewählt?"));
    RelaisMatrix_Clear_State();
    if (!known) {
        errText = QStringLiteral("Modus unbekannt: ") + QString::number(mode);
        return 6;
    }
    BusyScope busy(mode);
    QString text;
    int16_t status = 0;
    switch (mode) {
    case RM_CONNECT_ALL:
    case RM_CONNECT_ALL_HW_BL:
        status = connect(mode == RM_CONNECT_ALL_HW_BL, text);
        break;
    case RM_DISCONNECT_ALL:
        // The mask is empty at this point, and RelaisMatrix_Check_Reply demands seven zero bytes
        // for mode 0. KnownMask is then zero too, which frees the guard for another voltage or
        // wiring.
        status = RelaisMatrix_Set_All(0, text);
        // 14 is 2 + 4 + 8, so it covers the LED that RM_LED_STAT_ON switches and the one
        // RelaisMatrix_LED_Status lights for type 0.
        if (status == 0)
            status = RelaisMatrix_LED_Set(5, 14, text);
        break;
    case RM_RESTART:
    case RM_RESTART_HW_BL:
        status = restart(mode == RM_RESTART_HW_BL, baudNumber, text);
        break;
    case RM_LED_STAT_ON:
        status = RelaisMatrix_LED_Set(4, 2, text);
        break;
    case RM_LED_STAT_OFF:
        status = RelaisMatrix_LED_Set(5, 2, text);
        break;
    }
    return decorate(status, text);
}
