/*
 * Writes fields and parameter sets into an EEPROM image at fixed offsets. All writers change the
 * caller's array in place and skip bytes beyond its end, so the image must already have its full
 * size.
 */
#include "sim/sim_eeprom_fill.h"

namespace kiv::sim {

namespace {
void putText(QByteArray& e, int at, int width, const QString& text)
{
    // Text is cut or padded with spaces to the full width, so nothing of a longer earlier value
    // remains.
    const QByteArray b = text.left(width).toLatin1().leftJustified(width, ' ');
    for (int i = 0; i < width && at + i < e.size(); ++i)
        e[at + i] = b[i];
}
void putByte(QByteArray& e, int at, uint8_t v)
{
    if (at < e.size())
        e[at] = char(v);
}
} // namespace

void writeWords(QByteArray& e, int at, const std::vector<uint16_t>& words)
{
    for (size_t i = 0; i < words.size(); ++i) {
        putByte(e, at + int(2 * i), uint8_t(words[i] >> 8));
        putByte(e, at + int(2 * i) + 1, uint8_t(words[i] & 0xFF));
    }
}

void writeIdentityFields(QByteArray& e, const IdentityFields& f)
{
    putText(e, 20, 12, f.drawingNumber);
    putText(e, 52, 8, f.productionOrder);
    putText(e, 60, 8, f.testDate);
    putText(e, 68, 2, f.hwVersion);
    putByte(e, 70, f.resetCounter);
    writeWords(e, 71, {f.libraryVersion});
    for (int i = 0; i < 5; ++i)
        putByte(e, 73 + i, f.resetReasons[size_t(i)]);
    putByte(e, 79, f.canMask);
    writeWords(e, 85, {f.programState});
    putByte(e, 157, f.blCanBus);
    // The byte is stored after its complement, so the pair adds up to 255: a value of 5 is written
    // as 250, 5.
    putByte(e, 158, uint8_t(255 - f.copTimeout));
    putByte(e, 159, f.copTimeout);
}

void writeVelkImage(QByteArray& e, uint16_t layout, const std::array<uint16_t, 6>& p)
{
    writeWords(e, 0x200, {layout, p[0], p[1], p[2], p[3], p[4], p[5]});
}

void writeOrnImage(QByteArray& e, const std::vector<int16_t>& values)
{
    std::vector<uint16_t> words{5115, 0};
    // Negative values keep their two's complement bits: -2 becomes FFFEh, stored as FFh, FEh.
    for (int16_t v : values)
        words.push_back(uint16_t(v));
    writeWords(e, 0x200, words);
}

void eraseUserArea(QByteArray& e, int count)
{
    for (int i = 0; i < count && 0x200 + i < e.size(); ++i)
        e[0x200 + i] = char(0xFF);
}

} // namespace kiv::sim
