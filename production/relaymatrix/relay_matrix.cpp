/*
 * Builds the table of the box's adapters and exchanges request and reply frames with the relay
 * matrix on the box's CAN channel. The table text is parsed once into rmState(), where pin checks,
 * the overview text and the mode code look up which bus a pin is wired to. A relay is addressed by
 * COM and bus, turned into one bit of seven mask bytes, framed by requestFrame and sent through
 * RelaisMatrix_Request. That call waits for the reply, resends on silence, checks the answer and
 * keeps the reported relay bytes for the guard in RelaisMatrix_Queue. The table has to be built
 * before adapter or pin lookups can succeed.
 */
#include "production/relaymatrix/relay_matrix.h"

#include "platform/state/port.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "production/relay_matrix_rules.h"
#include "shell/prompt/prompt.h"
#include "platform/state/reset_registry.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>

namespace {

const QString kTab = QStringLiteral("\t");
const QString kCrLf = QStringLiteral("\r\n");

// Counts from the first call and wraps after 2^32 ms, about 49.7 days. Callers should compare by
// unsigned subtraction, as RelaisMatrix_Request does, which stays right across the wrap.
uint32_t steadyMs()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return uint32_t(t.elapsed());
}

RelayMatrixClock defaultClock()
{
    RelayMatrixClock c;
    c.now = steadyMs;
    c.sleep = [](int ms) {
        // A negative wait converted to ulong would become a huge one, so zero and below return at
        // once.
        if (ms > 0)
            QThread::msleep(ulong(ms));
    };
    c.idle = [](int ms) { CAN_Interface_Wait(kRmChannel, ms); };
    return c;
}

bool numericCell(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && !text.trimmed().isEmpty() && std::isfinite(value);
}

void brokenRow(const QString& text)
{
    kiv::prompt::msgBox(text, kiv::prompt::Critical, QStringLiteral("RelaisMatrix_Init_Adapter_Cfg"));
}

} // namespace

RelayMatrixState& rmState()
{
    static RelayMatrixState s;
    return s;
}

namespace {
using ClockSlot = kiv::state::PortSlot<RelayMatrixClock, defaultClock>;
} // namespace

RelayMatrixClock& relayMatrixClock() { return ClockSlot::get(); }

void setRelayMatrixClock(RelayMatrixClock clock) { ClockSlot::set(std::move(clock)); }

void resetRelayMatrixClock() { ClockSlot::reset(); }

namespace kiv::relaymatrix {

// A pinning row holds the bus, the pin and one signal per variant in Name, in the same order. "2,
// 8, A8 B+/1, (OUT7)," wires bus 2 to pin 8, with "A8 B+/1" for the first variant and "(OUT7)" for
// the second. The position of an entry is the adapter index used elsewhere, and the number of
// entries must match the size of AdapterNames.
std::vector<RELAISMATRIX_ADAPTER_STR> builtInAdapters()
{
    return {
        {QStringLiteral("1,1,X,X,X,CAN2-H,"
                        "2,2,30,30,30,30,"
                        "3,3,C,C,C,CAN2-L,"
                        "4,4,15,15,15,15,"
                        "5,5,87a,B,M1,LIN,"
                        "6,6,31,31,31,31,"
                        "7,7,H,H,H,CAN1-H,"
                        "8,8,87,A,M2,AI1,"
                        "9,9,L,L,L,CAN1-L"),
         QStringLiteral("Rondel-C.,KEST-C.,CAN-QV,Quelt-Gateway"), QStringLiteral("RELAIS_9"), 9},
        {QStringLiteral("1, 1, GND,"
                        "2, 10, CAN-L,"
                        "3, 12, B+/30-1,"
                        "4, 13, (OUT_HSD0),"
                        "5, 2, (ANA5),"
                        "6, 20, (OUT_HSD6),"
                        "7, 7, ANA0 HW-BL,"
                        "8, 8, KL15,"
                        "9, 9, CAN-H"),
         QStringLiteral("Noxil"), QStringLiteral("MOLEX_22"), 22},
        {QStringLiteral("1, 1, GND,"
                        "2, 10, (-),"
                        "3, 12, KL30 (Pin10),"
                        "4, 13, Bootloader (Pin11),"
                        "5, 2, KL15,"
                        "6, 20, CAN-H (Pin18),"
                        "7, 7, (CAN2-H),"
                        "8, 8, (CAN1-H),"
                        "9, 9, CAN-L"),
         QStringLiteral("Lintro Interface"), QStringLiteral("MOLEX_18"), 22},
        {QStringLiteral("1, 1, GND,"
                        "2, 2, RFL,"
                        "3, 3, KL15,"
                        "4, 11, CAN-L,"
                        "5, 5, Flash-EN,"
                        "6, 13, CAN-H,"
                        "7, 7, Brems-Save,"
                        "8, 14, Bremslicht,"
                        "9, 9, B+"),
         QStringLiteral("CAN ZEB"), QStringLiteral("TYCO_14"), 14},
        {QStringLiteral("1, 15, B7 GND, (DI_VREF),"
                        "2, 8, A8 B+/1, (OUT7),"
                        "3, 14, B6 (AI_0), AGND,"
                        "4, 13, B5 KL15, (CAN-L/RS),"
                        "5, 21, C5 CAN-L, (A_IN2),"
                        "6, 12, B4 CAN-H, (CAN-H/RS),"
                        "7, 11, B3 Flash-EN, CAN-L,"
                        "8, 9, B1 (PWM_3), B+/30-1,"
                        "9, 10, B2 (RS485-B), CAN-H"),
         QStringLiteral("Noxil PRO WP,Noxil WP"), QStringLiteral("FCI_24"), 24},
        {QStringLiteral("1, 1, KL30_1, GND,"
                        "2, 33, GND, (RS_RXD),"
                        "3, 18, KL15, (RS_TXD),"
                        "4, 31, (OUT2), CAN1-H,"
                        "5, 17, (OUT1), CAN1-L,"
                        "6, 30, (OUT4), VDD_UE,"
                        "7, 16, (OUT3), KL15,"
                        "8, 8, CAN-H, (PWM02),"
                        "9, 9, CAN-L, (PWM01)"),
         QStringLiteral("JXL,V3800"), QStringLiteral("TYCO_42"), 42},
    };
}

int16_t initAdapterCfgFrom(const std::vector<RELAISMATRIX_ADAPTER_STR>& rows)
{
    RelayMatrixState& s = rmState();
    // Once the table is ready, the rows passed in are not looked at; resetRelayMatrix has to run
    // before other rows can take effect.
    if (s.AdapterCfgReady == 1)
        return 0;
    if (rows.size() != s.AdapterNames.size()) {
        brokenRow(QStringLiteral("Die Tabelle der Relaismatrix-Adapter muss genau %1 Zeilen enthalten!")
                      .arg(s.AdapterNames.size()));
        return 5;
    }
    for (size_t a = 0; a < rows.size(); ++a) {
        const RELAISMATRIX_ADAPTER_STR& row = rows[a];
        // The name is stored before the row is checked. After a failure the names and earlier
        // configurations stay in the state, but AdapterCfgReady is still 0, so the next call
        // builds everything again.
        s.AdapterNames[a] = row.Stecker;
        RELAISMATRIX_CFG_STR cfg;
        cfg.Pins = std::max<int16_t>(row.Pins, 0);
        // One slot more than there are pins, so that a pin number is its own index. Slots no row
        // mentions keep Bus 0, meaning not wired.
        cfg.Pin.assign(size_t(cfg.Pins) + 1, RELAISMATRIX_PIN_STR{});
        QStringList cells = row.Pinning.split(QLatin1Char(','));
        const QStringList variants = row.Name.split(QLatin1Char(','));
        const int k = int(variants.size());
        // Two leading columns plus one per variant. Four variants give 6 columns and so 54 cells;
        // a missing or extra comma anywhere changes the count and is refused below.
        const int columns = k + 2;
        if (cells.size() != 9 * columns) {
            brokenRow(QStringLiteral("Der Pinning-String der Relaismatrix für ") + row.Stecker
                      + QStringLiteral(" ist ungültig, da er nicht genau 9 Zeilen enthält!"));
            return 5;
        }
        for (QString& c : cells)
            c = c.trimmed();
        for (int r = 1; r <= 9; ++r) {
            // With 6 columns, row 3 starts at cell 12: bus in 12, pin in 13, signals in 14 to 17.
            const int first = (r - 1) * columns;
            double bus = 0, pin = 0;
            if (!numericCell(cells[first], bus) || !numericCell(cells[first + 1], pin)) {
                brokenRow(QStringLiteral("Im Pinning-String der Relaismatrix für ") + row.Stecker
                          + QStringLiteral(" sind nicht numerische Werte in Zeile ") + QString::number(r)
                          + QStringLiteral("!"));
                return 5;
            }
            // The bus column carries no extra information, since the row number is what gets
            // stored; it guards against rows that are swapped or shifted.
            if (int(std::nearbyint(bus)) != r) {
                brokenRow(QStringLiteral("Im Pinning-String der Relaismatrix für ") + row.Stecker
                          + QStringLiteral(" ist die erste Spalte in Zeile ") + QString::number(r)
                          + QStringLiteral(" nicht aufsteigend!"));
                return 5;
            }
            // A pin outside the adapter's range would be written past its pin array.
            const int p = int(std::nearbyint(pin));
            if (p < 1 || p > cfg.Pins) {
                brokenRow(QStringLiteral("Im Pinning-String der Relaismatrix für ") + row.Stecker
                          + QStringLiteral(" liegt der Pin in Zeile ") + QString::number(r)
                          + QStringLiteral(" nicht zwischen 1 - ") + QString::number(cfg.Pins) + QStringLiteral("!"));
                return 5;
            }
            cfg.Variants = variants;
            // If two rows name the same pin, the later one replaces the earlier.
            RELAISMATRIX_PIN_STR& slot = cfg.Pin[size_t(p)];
            slot.Bus = int16_t(r);
            slot.Signals = cells.mid(first + 2, k);
        }
        // Reached after nine valid rows, so a half-parsed adapter does not get into the state.
        s.AdapterCfg[a] = std::move(cfg);
    }
    s.AdapterCfgReady = 1;
    return 0;
}

QStringList adapterComboEntries()
{
    // The leading empty entry stands for no adapter; RelaisMatrix_Get_Adapter_Index accepts it and
    // gives -1. Adapter i is therefore combo entry i + 1.
    QStringList out{QString()};
    for (const QString& n : rmState().AdapterNames)
        out << n;
    return out;
}

QStringList canTypeComboEntries() { return canTypeEntries(); }

CAN_Message requestFrame(int16_t swMode, const std::array<uint8_t, 7>& bytes)
{
    CAN_Message m;
    m.ID = kRmRequestId;
    m.MSGTYPE = MSGTYPE_STANDARD;
    m.LEN = 8;
    m.DATA[0] = uint8_t(swMode);
    for (int i = 0; i < 7; ++i)
        m.DATA[i + 1] = bytes[size_t(i)];
    return m;
}

void resetRelayMatrix()
{
    // Clears AdapterCfgReady and ProductReady as well, so the table and the product pins must be
    // set up again before a mode can run.
    rmState() = RelayMatrixState{};
    resetRelayMatrixClock();
}

KIV_REGISTER_RESET(Stores, resetRelayMatrix)

} // namespace kiv::relaymatrix

int16_t RelaisMatrix_Init_Adapter_Cfg()
{
    return kiv::relaymatrix::initAdapterCfgFrom(kiv::relaymatrix::builtInAdapters());
}

void RelaisMatrix_Fill_Adapter_Combo(QComboBox* box)
{
    box->clear();
    box->addItems(kiv::relaymatrix::adapterComboEntries());
}

void RelaisMatrix_Fill_CAN_Type_Combo(QComboBox* box)
{
    box->clear();
    box->addItems(kiv::relaymatrix::canTypeComboEntries());
}

int16_t RelaisMatrix_Get_Adapter_Index(const QString& name, int16_t& index)
{
    // No adapter is a valid answer here: 0 is returned with index -1. Callers that need a real
    // adapter must test the index too, as RelaisMatrix_Pin_Overview does. For an unknown name the
    // result is 3 and index keeps its old value.
    if (name.isEmpty()) {
        index = -1;
        return 0;
    }
    const RelayMatrixState& s = rmState();
    for (size_t i = 0; i < s.AdapterNames.size(); ++i) {
        if (!s.AdapterNames[i].isEmpty() && s.AdapterNames[i] == name) {
            index = int16_t(i);
            return 0;
        }
    }
    return 3;
}

// Returns 0 when the pin exists and is wired to a bus. For adapter index 1, pin 10 is on bus 2 and
// passes, while pin 3 is within the 22 pins but in no row and gives 3. Before the table is built
// Pins is 0, so no pin passes.
int16_t RelaisMatrix_Check_Pin(int16_t pin, int16_t adapterIndex)
{
    const RelayMatrixState& s = rmState();
    if (adapterIndex < 0 || adapterIndex > 5)
        return 3;
    const RELAISMATRIX_CFG_STR& cfg = s.AdapterCfg[size_t(adapterIndex)];
    if (pin < 1 || pin > cfg.Pins || size_t(pin) >= cfg.Pin.size())
        return 3;
    return cfg.Pin[size_t(pin)].Bus >= 1 ? 0 : 3;
}

int16_t RelaisMatrix_Pin_Overview(const QString& adapter, QString& text)
{
    int16_t index = -1;
    if (adapter.isEmpty() || RelaisMatrix_Get_Adapter_Index(adapter, index) != 0 || index < 0)
        return 3;
    const RELAISMATRIX_CFG_STR& cfg = rmState().AdapterCfg[size_t(index)];
    QString out = QStringLiteral("Übersicht der verfügbaren Pins des Adapters ") + adapter + QStringLiteral(":") + kCrLf
                  + kCrLf + QStringLiteral("Pin-Nr") + kTab + QStringLiteral("Bus");
    for (const QString& v : cfg.Variants)
        out += kTab + v;
    out += kCrLf;
    for (int p = 1; p <= cfg.Pins; ++p) {
        const RELAISMATRIX_PIN_STR& pin = cfg.Pin[size_t(p)];
        out += QString::number(p) + kTab;
        if (pin.Bus == 0) {
            out += QStringLiteral("-");
        } else {
            out += QString::number(pin.Bus);
            for (qsizetype j = 0; j < pin.Signals.size(); ++j) {
                // Adds a second tab after a signal of fewer than 10 characters under a variant
                // name of more than 7, so that the next signal moves on with the wider heading.
                const bool wide = j > 0 && pin.Signals[j - 1].size() < 10 && j - 1 < cfg.Variants.size()
                                  && cfg.Variants[j - 1].size() > 7;
                out += (wide ? kTab + kTab : kTab) + pin.Signals[j];
            }
        }
        out += kCrLf;
    }
    text = out;
    return 0;
}

int16_t RelaisMatrix_Relay_Index(int16_t com, int16_t bus, int16_t& relay)
{
    // The matrix numbers its relays in rows of nine, and the rows are not in COM order. COM 4, bus
    // 1 is relay 0; COM 1, bus 1 is relay 9; COM 3, bus 9 is the highest, 5 * 9 + 8 = 53. Relays
    // thus fill bits 0 to 5 of mask byte 6, and RelaisMatrix_LED_Status uses the two bits above
    // them.
    static const int16_t rows[6] = {1, 3, 5, 0, 2, 4};
    if (com < 1 || com > 6 || bus < 1 || bus > 9)
        return 3;
    relay = int16_t(rows[com - 1] * 9 + (bus - 1));
    return 0;
}

// Empties the mask being built, not KnownMask: what the matrix last reported stays in force for
// the guard.
void RelaisMatrix_Clear_State() { rmState().RelayState.fill(0); }

namespace {

QString invalidMode(int16_t mode)
{
    return QStringLiteral("RelaisMatrix - Modus ungültig: ") + QString::number(mode) + QStringLiteral(" / RelaisMatrix_Set()");
}

// Bytes 1..7 of the state being built.
std::array<uint8_t, 7> stateBytes()
{
    std::array<uint8_t, 7> b{};
    for (int i = 0; i < 7; ++i)
        b[size_t(i)] = uint8_t(rmState().RelayState[size_t(i)] & 0xFF);
    return b;
}

} // namespace

// Sends one relay at once, past RelayState and past the short-circuit checks of
// RelaisMatrix_Queue. An invalid COM or bus gives 3 and leaves errText as it was.
int16_t RelaisMatrix_Set(int16_t mode, int16_t com, int16_t bus, QString& errText)
{
    int16_t relay = 0;
    if (RelaisMatrix_Relay_Index(com, bus, relay) != 0)
        return 3;
    if (mode >= 6 || mode < 0) {
        errText = invalidMode(mode);
        return 6;
    }
    std::array<uint8_t, 7> b{};
    // COM 1, bus 3 is relay 11, so byte 1 gets the value 8; in the frame that is DATA[2], because
    // DATA[0] holds the mode.
    b[size_t(relay / 8)] = uint8_t(1 << (relay % 8));
    CAN_Message m = kiv::relaymatrix::requestFrame(mode, b);
    return RelaisMatrix_Request(m, 1, errText);
}

// Sends the mask collected by RelaisMatrix_Queue without clearing it, so the same set can be
// opened and then closed again, as a restart does.
int16_t RelaisMatrix_Set_All(int16_t mode, QString& errText)
{
    if (mode >= 6 || mode < 0) {
        errText = invalidMode(mode);
        return 6;
    }
    CAN_Message m = kiv::relaymatrix::requestFrame(mode, stateBytes());
    return RelaisMatrix_Request(m, 1, errText);
}

int16_t RelaisMatrix_LED_Set(int16_t swMode, uint8_t ledMask, QString& errText)
{
    // Mode 4 switches the masked LEDs on and mode 5 off, as the reply check shows; other modes
    // would treat the mask as relays.
    if (swMode != 4 && swMode != 5) {
        errText = QStringLiteral("SW_Mode ungültig / RelaisMatrix_LED_Set()");
        return 6;
    }
    std::array<uint8_t, 7> b{};
    b[0] = ledMask;
    CAN_Message m = kiv::relaymatrix::requestFrame(swMode, b);
    return RelaisMatrix_Request(m, 1, errText);
}

// Returns 0 on a matching reply, 1 when none came in time and 6 when the reply contradicts the
// request. With one resend a silent box costs two waits of 500 ms plus the sending time. The
// results of reset and write are not evaluated, so a frame that could not be sent shows up as a
// timeout.
int16_t RelaisMatrix_Request(CAN_Message& request, int16_t resends, QString& errText)
{
    RelayMatrixClock& clock = relayMatrixClock();
    int16_t channel = kRmChannel;
    QString resetText;
    CAN_Interface_Reset(channel, resetText);
    int32_t sendTime = 0;
    CAN_Interface_Write(request, channel, sendTime);
    uint32_t start = clock.now();
    int16_t done = 0;
    CAN_Message reply;
    for (;;) {
        // The unsigned difference stays correct when the millisecond counter wraps.
        if (uint32_t(clock.now() - start) <= uint32_t(kRmReplyWaitMs)) {
            CAN_Message msg;
            const int32_t r = CAN_Interface_Read(msg, channel);
            // Replies carry the request's ID plus 256, here 998 + 256 = 1254. Other traffic on the
            // channel is read and dropped without restarting the wait.
            if (r == 0 && msg.LEN == 8 && msg.MSGTYPE == MSGTYPE_STANDARD && msg.ID == request.ID + 256) {
                reply = msg;
                break;
            }
            // Pauses briefly for this one result; after a foreign frame or another code the next
            // read follows at once, so waiting frames are worked off quickly.
            if (r == 32)
                clock.idle(1);
            continue;
        }
        if (done < resends) {
            ++done;
            int16_t budget = 1;
            CAN_Send_Wait(request, kRmChannel, budget);
            start = clock.now();
            continue;
        }
        errText = QStringLiteral("Ist die Programmierbox wirklich angeschlossen und eingeschaltet? Timeout / RelaisMatrix_Request()");
        return 1;
    }
    if (RelaisMatrix_Check_Reply(request, reply) != 0) {
        errText = QStringLiteral("Fehler beim Überprüfen der Rückantwort der RelaisMatrix");
        return 6;
    }
    // The relays the matrix reports on, for the guard of the next connection.
    if (request.DATA[0] <= 3)
        for (int i = 0; i < 7; ++i)
            rmState().KnownMask[size_t(i)] = reply.DATA[i + 1];
    return 0;
}

// Mode 0 wants seven zero bytes back. Modes 2 and 3 want the requested bits set and mode 1 wants
// them clear; bits outside the request are ignored. For mode 2 with request byte 0x08, a reply of
// 0x0A passes and 0x02 fails. LED modes 4 and 5 compare byte 1 alone.
int16_t RelaisMatrix_Check_Reply(const CAN_Message& request, const CAN_Message& reply)
{
    const uint8_t mode = request.DATA[0];
    if (reply.DATA[0] != mode)
        return 6;
    for (int i = 1; i <= 7; ++i) {
        const uint8_t q = request.DATA[i], a = reply.DATA[i];
        if (mode == 0) {
            if (a != 0)
                return 6;
        } else if (mode == 2 || mode == 3 || (mode == 4 && i == 1)) {
            if ((a & q) != q)
                return 6;
        } else if (mode == 1 || (mode == 5 && i == 1)) {
            if ((a & q) != 0)
                return 6;
        }
    }
    return 0;
}
