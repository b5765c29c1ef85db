#include "flasher/s19tools/s19_merge.h"

namespace kiv::s19tools {
namespace {

uint32_t hexAt(const QString& line, int pos, int digits)
{
    bool ok = false;
    const uint32_t v = line.mid(pos, digits).toUInt(&ok, 16);
    return ok ? v : 0;
}

bool isType(const QString& line, const char* type) { return line.startsWith(QLatin1String(type)); }

} // namespace

uint32_t mergeLineAddress(const QString& line)
{
    if (isType(line, "S1"))
        return hexAt(line, 4, 4);
    if (isType(line, "S2"))
        return hexAt(line, 4, 6);
    if (isType(line, "S3"))
        return hexAt(line, 4, 8);
    return 0;
}

uint32_t mergeBootloaderAddress(const QString& line) { return hexAt(line, 4, 4); }

} // namespace kiv::s19tools

using kiv::s19tools::mergeBootloaderAddress;
using kiv::s19tools::mergeLineAddress;

int16_t Merge_S19_Guess_Type(const QStringList& appLines)
{
    for (const QString& l : appLines)
        if (l.startsWith(QLatin1String("S2")) || l.startsWith(QLatin1String("S3")))
            return MERGE_HCS12X;
    return appLines.size() <= 200 ? MERGE_AW8A : MERGE_HCS08;
}

void Merge_S19_Add_Bootloader(int16_t mergeType, const QStringList& blLines, QStringList& merged, int32_t& count)
{
    bool from = false;
    for (const QString& l : blLines) {
        const bool s0 = l.startsWith(QLatin1String("S0"));
        const bool s9 = l.startsWith(QLatin1String("S9"));
        const uint32_t a = mergeBootloaderAddress(l);
        bool take = false;
        switch (mergeType) {
        case MERGE_HCS08:
            take = s0 || s9 || a >= 0xBE00;
            break;
        case MERGE_AW8A:
            if (!from && !s0 && a >= 0xFA00)
                from = true;
            take = from || s0;
            break;
        default:   // HCS12X
            take = s0 || (!s9 && a >= 0xC000 && a <= 0xFFFF);
            break;
        }
        if (take)
            merged << l;
    }
    count = int32_t(merged.size());
}

int16_t Merge_S19_Lines(int16_t mergeType, const QStringList& blLines, const QStringList& appLines,
                        QStringList& merged)
{
    if (blLines.isEmpty() || appLines.isEmpty())
        return 0;
    int32_t count = int32_t(merged.size());
    if (mergeType == MERGE_HCS08 || mergeType == MERGE_AW8A) {
        const uint32_t limit = mergeType == MERGE_HCS08 ? 0xBE00 : 0xFA00;
        for (const QString& l : appLines) {
            if (l.startsWith(QLatin1String("S9")))
                continue;
            if (!l.startsWith(QLatin1String("S0")) && mergeLineAddress(l) >= limit)
                continue;
            merged << l;
        }
        Merge_S19_Add_Bootloader(mergeType, blLines, merged, count);
        return 0;
    }
    bool bootloaderIn = false;
    bool fillerIn = false;
    for (const QString& l : appLines) {
        if (l.startsWith(QLatin1String("S0"))) {
            merged << l;
            continue;
        }
        const uint32_t a = mergeLineAddress(l);
        if (!bootloaderIn && a >= 0xC000) {
            Merge_S19_Add_Bootloader(mergeType, blLines, merged, count);
            bootloaderIn = true;
        } else if (!fillerIn && a >= 0x4000) {
            merged << QString::fromLatin1(kMergeFillerRecord);
            fillerIn = true;
        }
        if (l.startsWith(QLatin1String("S9")) || (a >= 0x4000 && a <= 0x7FFF) || a >= 0xE08000)
            merged << l;
    }
    if (!bootloaderIn) {
        // as the tool always did: the application's last line follows the bootloader once more
        Merge_S19_Add_Bootloader(mergeType, blLines, merged, count);
        merged << appLines.last();
    }
    return 0;
}
