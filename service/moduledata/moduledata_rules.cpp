/*
 * Turns control texts and stored numbers into the forms the module data window shows, checks and
 * writes, keeping no state between calls. ModuleDataService asks gateRefusal before an access,
 * runs box texts through checkTextboxNumber and packs the results with portBitByte, guardedWord or
 * canIdBlock before sending them. Refusals come back as text ids or messages; showing them is left
 * to the caller.
 */
#include "service/moduledata/moduledata_rules.h"

#include "flasher/selection/digit_box.h"
#include "shell/helpers/general_helpers.h"
#include "shell/texts/lng.h"

#include <QCryptographicHash>
#include <cmath>

namespace kiv::moduledata {

// The first failing condition decides the text, so the order ranks the refusals: with the channel
// closed and no module selected the answer is 1362, not 1364.
int16_t gateRefusal(const Gate& g)
{
    if (!g.channelOpen)
        return 1362;
    if (g.busy)
        return 1361;
    if (g.productionDownload)
        return 1363;
    // noScanNeeded waives only the selection and readOnly only the earlier data read; the three
    // checks above hold for both.
    if (!g.noScanNeeded && !g.moduleSelected)
        return 1364;
    if (!g.readOnly && !g.dataRead)
        return 1365;
    return 0;
}

// Only the low byte of v is kept. For 2 the result is 253 * 256 + 2 = 64770, which is above the
// int16_t range, hence the 32-bit type.
int32_t guardedWord(int32_t v)
{
    const int32_t b = v & 0xFF;
    return (255 - b) * 256 + b;
}

// Port 5 and bit 3 give 5 * 16 + 3 = 83. Larger numbers are cut to four bits, so port 16 would
// become 0; check the range before calling.
int32_t portBitByte(int32_t port, int32_t bit) { return (port & 15) * 16 + (bit & 15); }

int32_t maxPortNumber(int16_t family) { return family == 3 ? 15 : 7; }

QString ucTypeText(int16_t ucType)
{
    switch (ucType) {
    case 1: return QStringLiteral("HCS08");
    case 2: return QStringLiteral("HCS12XE / XD");
    default: return QStringLiteral("n/a");
    }
}

QString canActiveText(int16_t ucType, int16_t mask)
{
    if (ucType == 1)
        return QStringLiteral("CAN0");
    // Mask 5 has bits 0 and 2 set and gives "CAN0, CAN2". Bits above 4 are ignored, and a mask
    // without any of the five bits gives an empty text.
    if (ucType == 2) {
        QStringList names;
        for (int i = 0; i <= 4; ++i)
            if (mask & (1 << i))
                names << QStringLiteral("CAN%1").arg(i);
        return names.join(QStringLiteral(", "));
    }
    return QString::number(mask);
}

QString infoExtendedText(const WERKSDATEN_STR& r)
{
    // the order and test date line holds what is set; with neither it is left out
    QStringList order;
    for (const QString& part : {r.Fertigungsauftrag, r.Pruefdatum})
        if (!part.isEmpty())
            order << part;
    const QString orderLine = order.isEmpty() ? QString() : order.join(QStringLiteral(", ")) + QStringLiteral("\r\n");
    return QStringLiteral("S/N: ") + QString::number(r.Seriennummer) + QStringLiteral(" / ")
           + QString::number(r.Geraetetypnummer) + QStringLiteral(" / ") + r.Teilenummer + QStringLiteral(" (")
           + r.HW_Version + QStringLiteral(")\r\n") + orderLine + QStringLiteral("ZNR: ") + r.Zeichnungsnummer;
}

int copEntry(int32_t cop) { return cop >= 0 && cop <= 7 ? int(cop) : 0; }
int blCanBusEntry(int32_t bus) { return bus >= 0 && bus <= 4 ? int(bus) : 0; }

QStringList copEntries()
{
    return {QStringLiteral("0 (disabled)"),    QStringLiteral("1 (unallowed)"),   QStringLiteral("2 (S08 256ms)"),
            QStringLiteral("3 (S08 1024ms)"),  QStringLiteral("4 (S12 131ms)"),   QStringLiteral("5 (S12 524ms)"),
            QStringLiteral("6 (S12 1049ms)"),  QStringLiteral("7 (S12 2097ms)")};
}

QStringList blCanBusEntries()
{
    return {QStringLiteral("CAN0"), QStringLiteral("CAN1"), QStringLiteral("CAN2"), QStringLiteral("CAN3"),
            QStringLiteral("CAN4")};
}

int16_t statusTextId(int kind, bool error)
{
    switch (kind) {
    case 1: return error ? 1372 : 1369;
    case 2: return error ? 1373 : 1370;
    default: return error ? 1374 : 1371;
    }
}

NumberCheck checkTextboxNumber(const QString& text, const QString& name, int32_t maximum)
{
    NumberCheck c;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) {
        c.result = 6;
        c.message = name + LNG_Get_Text(1368);
        return c;
    }
    // The range is tested before rounding: with a maximum of 7, an input of 7.4 is refused
    // although it would round to 7. Within the range a half is rounded up, 2.5 to 3.
    if (v < 0 || v > double(maximum)) {
        c.result = 6;
        c.message = name + LNG_Get_Text(1366) + QString::number(maximum) + LNG_Get_Text(1367);
        return c;
    }
    c.value = int32_t(std::lround(v));
    return c;
}

QString canIdBoxText(const QString& text, int index, bool extended)
{
    return kiv::flasher::digitBoxText(text, index, extended);
}

QString storedModuleName(const QString& text) { return text.left(30).leftJustified(30, QLatin1Char(' ')); }

bool baudNeedsVersionCheck(int16_t family, int16_t baudNumber)
{
    return (family == 2 || family == 6) && (baudNumber == 1 || baudNumber == 2);
}

QString baudVersionMessage(int version)
{
    return QStringLiteral("Sie können eine Bootloader-Baudrate von 800kbit/s oder 1Mbit/s erst ab "
                          "Bootloaderversion 20 einstellen. Aktuell haben Sie ")
           + QString::number(version) + QStringLiteral(".");
}

std::array<uint8_t, 6> canIdBlock(int32_t id, int32_t extended, int32_t nibble)
{
    std::array<uint8_t, 6> b{};
    Build_Module_Address_Bytes(id, extended > 0 ? 1 : 0, nibble, b);
    return b;
}

QString expertCodeHash(const QString& code)
{
    return QString::fromLatin1(QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool expertCodeMatches(const QString& typed, const QString& storedHash)
{
    // The computed hash is lower-case hex, so the stored one is brought to that form. The typed
    // code is hashed as it is, blanks and case included. An empty setting matches no code.
    const QString stored = storedHash.trimmed().toLower();
    return !stored.isEmpty() && expertCodeHash(typed) == stored;
}

} // namespace kiv::moduledata
