#include "flasher/s19tools/s19_merge.h"

#include "flasher/s19/s19_given_bytes.h"
#include "flasher/s19/s19_line.h"
#include "shell/texts/lng.h"

#include <QHash>
#include <algorithm>

namespace kiv::s19tools {
namespace {

int nibble(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// The hex number of the characters [pos, pos + digits) that the text has; -1 when one of
// them is no hex digit or there are none.
int64_t plainHex(QStringView text, qsizetype pos, int digits)
{
    if (pos >= text.size())
        return -1;
    const qsizetype end = std::min(text.size(), pos + digits);
    uint32_t v = 0;
    for (qsizetype i = pos; i < end; ++i) {
        const int d = nibble(text[i].unicode());
        if (d < 0)
            return -1;
        v = v << 4 | uint32_t(d);
    }
    return v;
}

uint32_t hexAt(QStringView untrimmed, int pos, int digits)
{
    const QStringView line = kiv::s19::trimmedLine(untrimmed);
    const int64_t plain = plainHex(line, pos, digits);
    if (plain >= 0)
        return uint32_t(plain);
    bool ok = false;
    const uint32_t v = line.mid(pos, digits).toUInt(&ok, 16);
    return ok ? v : 0;
}

// Whether the line, white space at either end not counted, starts with the two characters of type.
bool isType(QStringView line, const char* type)
{
    line = kiv::s19::trimmedLine(line);
    return line.size() >= 2 && line[0] == QLatin1Char(type[0]) && line[1] == QLatin1Char(type[1]);
}

// One data record of the merge: where it came from and what it gives.
struct DataRecord {
    char type = '1';          // the digit of S1, S2 or S3
    uint32_t address = 0;
    qsizetype data = 0;       // into the merge's data bytes
    qsizetype size = 0;
    QString line;
    int origin = 0;           // index into the origins of the merge
};

struct Origin {
    bool bootloader = false;
    int line = 0;     // 1-based
};

// A line the merge type takes and the file line it comes from.
struct Picked {
    QString line;
    Origin origin;
};

int addressBytesOf(char type) { return type == '1' ? 2 : type == '2' ? 3 : 4; }

QString hexOf(uint32_t value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The record line of a run of data (count, address, data and checksum upper-case).
QString recordLine(char type, uint32_t address, const QByteArray& data)
{
    const int addressBytes = addressBytesOf(type);
    QString body = hexOf(uint32_t(addressBytes + data.size() + 1), 2) + hexOf(address, addressBytes * 2)
                   + QString::fromLatin1(data.toHex().toUpper());
    QString line = QStringLiteral("S");
    line += QLatin1Char(type);
    line += body;
    line += s19_Checksum(body);
    return line;
}

// Address and data of a record line that passed the line check (hex digits of either case):
// the address from the fifth character on, the data pairs up to the checksum.
void decodeRecord(QStringView line, char type, DataRecord& r, std::vector<char>& bytes)
{
    const int ab = addressBytesOf(type);
    r.type = type;
    r.address = uint32_t(std::max<int64_t>(0, plainHex(line, 4, ab * 2)));
    r.data = qsizetype(bytes.size());
    for (qsizetype pos = 4 + 2 * ab; pos + 2 < line.size(); pos += 2)
        bytes.push_back(char(nibble(line[pos].unicode()) << 4 | nibble(line[pos + 1].unicode())));
    r.size = qsizetype(bytes.size()) - r.data;
}

QString originText(const Origin& o)
{
    return LNG_Get_Text(o.bootloader ? 3675 : 3676).arg(o.line);
}

// The merged list as a file other readers take: the header records first (each file's once:
// the application's, then the bootloader's that say something else; an empty one when
// neither file has any), the data records by address without a byte given twice, one
// termination record last; count records are left out. False with errText when two records
// give one address different data or a data record is not a valid record.
bool orderedFile(const std::vector<Picked>& selected, const QStringList& appLines, QStringList& merged,
                 QString& errText)
{
    auto isTermination = [](QStringView l) {
        return isType(l, "S7") || isType(l, "S8") || isType(l, "S9");
    };

    QStringList headers, blHeaders, terminations, blTerminations;
    std::vector<Origin> origins;
    std::vector<DataRecord> data;
    std::vector<char> bytes;   // the data of every record
    data.reserve(selected.size());
    origins.reserve(selected.size());
    qsizetype chars = 0;
    for (const Picked& p : selected)
        chars += p.line.size();
    bytes.reserve(size_t(chars / 2));
    const QString filler = QString::fromLatin1(kMergeFillerRecord);
    bool fillerSelected = false;
    for (const Picked& p : selected) {
        // a record is taken and written without white space at either end
        const QString raw = kiv::s19::trimmedLine(p.line).toString();
        const QStringView l = raw;
        if (isType(l, "S0")) {
            QStringList& own = p.origin.bootloader ? blHeaders : headers;
            if (!own.contains(raw))
                own << raw;
            continue;
        }
        if (isTermination(l)) {
            (p.origin.bootloader ? blTerminations : terminations) << raw;
            continue;
        }
        const bool isData = isType(l, "S1") || isType(l, "S2") || isType(l, "S3");
        if (!isData)
            continue;   // count records, empty and foreign lines
        if (raw == filler) {
            fillerSelected = true;
            continue;
        }
        const Origin o = p.origin;
        DataRecord r;
        if (kiv::s19::recordLineValid(l)) {
            decodeRecord(l, char(l[1].unicode()), r, bytes);
        } else {
            // the line check in upper case judges the rest and gives the message
            QString check = l.toString().toUpper(), message;
            if (s19_Check_Line(check, message, QString(), 0) != 0) {
                errText = LNG_Get_Text(3677).arg(originText(o), message);
                return false;
            }
            decodeRecord(check, char(check[1].unicode()), r, bytes);
        }
        r.line = raw;
        r.origin = int(origins.size());
        origins.push_back(o);
        data.push_back(std::move(r));
    }
    // The filler only fills 4000h-401Fh where the application gives nothing.
    if (fillerSelected) {
        const bool covered = std::any_of(data.begin(), data.end(), [](const DataRecord& r) {
            return r.address <= 0x401F && r.address + uint32_t(r.size) > 0x4000;
        });
        if (!covered) {
            DataRecord r;
            decodeRecord(filler, '1', r, bytes);
            r.line = filler;
            r.origin = int(origins.size());
            origins.push_back(Origin{true, 0});
            data.push_back(std::move(r));
        }
    }
    const auto byAddress = [](const DataRecord& a, const DataRecord& b) { return a.address < b.address; };
    if (!std::is_sorted(data.begin(), data.end(), byAddress))
        std::stable_sort(data.begin(), data.end(), byAddress);

    merged.clear();
    for (const QString& h : blHeaders)
        if (!headers.contains(h)) // a header said twice is a redundant record
            headers << h;
    merged.reserve(qsizetype(data.size()) + headers.size() + 2);
    merged << (!headers.isEmpty() ? headers : QStringList{QStringLiteral("S0030000FC")});
    kiv::s19::GivenBytes given;
    QList<std::pair<uint32_t, QByteArray>> fresh;
    for (const DataRecord& r : data) {
        kiv::s19::GivenBytes::Conflict c;
        switch (given.add(r.address, bytes.data() + r.data, r.size, r.origin, fresh, c)) {
        case kiv::s19::GivenBytes::Added::Conflict:
            errText = LNG_Get_Text(3674).arg(QString::number(c.address, 16).toUpper(),
                                             originText(origins[size_t(c.firstLine)]),
                                             originText(origins[size_t(c.line)]));
            return false;
        case kiv::s19::GivenBytes::Added::Whole:
            merged << r.line;
            break;
        case kiv::s19::GivenBytes::Added::Parts:
            for (const auto& [at, run] : fresh)
                merged << recordLine(r.type, at, run);
            break;
        }
    }
    // the bootloader's termination record (its start address), else the application's
    QString end = !blTerminations.isEmpty() ? blTerminations.last()
                  : !terminations.isEmpty()  ? terminations.last()
                                             : QString();
    if (end.isEmpty())
        for (const QString& l : appLines)
            if (isTermination(l))
                end = kiv::s19::trimmedLine(l).toString();
    merged << (end.isEmpty() ? QStringLiteral("S9030000FC") : end);
    return true;
}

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

using kiv::s19tools::isType;
using kiv::s19tools::mergeBootloaderAddress;
using kiv::s19tools::mergeLineAddress;
using kiv::s19tools::orderedFile;
using kiv::s19tools::originText;
using kiv::s19tools::Origin;
using kiv::s19tools::Picked;

int16_t Merge_S19_Guess_Type(const QStringList& appLines)
{
    for (const QString& l : appLines)
        if (isType(l, "S2") || isType(l, "S3"))
            return MERGE_HCS12X;
    return appLines.size() <= 200 ? MERGE_AW8A : MERGE_HCS08;
}

namespace {

// The numbers (0-based) of the bootloader lines the type takes, in file order.
std::vector<int> bootloaderTaken(int16_t mergeType, const QStringList& blLines)
{
    std::vector<int> taken;
    bool from = false;
    for (int i = 0; i < int(blLines.size()); ++i) {
        const QString& l = blLines[i];
        const bool s0 = isType(l, "S0");
        const bool s9 = isType(l, "S9");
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
            taken.push_back(i);
    }
    return taken;
}

void addBootloader(int16_t mergeType, const QStringList& blLines, std::vector<Picked>& picked)
{
    for (int i : bootloaderTaken(mergeType, blLines))
        picked.push_back({blLines[i], Origin{true, i + 1}});
}

// The lines the merge type takes, in the tool's order, each with the file line it comes from.
void selectLines(int16_t mergeType, const QStringList& blLines, const QStringList& appLines, std::vector<Picked>& merged)
{
    auto app = [&](int i) { merged.push_back({appLines[i], Origin{false, i + 1}}); };
    if (mergeType == MERGE_HCS08 || mergeType == MERGE_AW8A) {
        const uint32_t limit = mergeType == MERGE_HCS08 ? 0xBE00 : 0xFA00;
        for (int i = 0; i < int(appLines.size()); ++i) {
            const QString& l = appLines[i];
            if (isType(l, "S9"))
                continue;
            if (!isType(l, "S0") && mergeLineAddress(l) >= limit)
                continue;
            app(i);
        }
        addBootloader(mergeType, blLines, merged);
        return;
    }
    bool bootloaderIn = false;
    bool fillerIn = false;
    for (int i = 0; i < int(appLines.size()); ++i) {
        const QString& l = appLines[i];
        if (isType(l, "S0")) {
            app(i);
            continue;
        }
        const uint32_t a = mergeLineAddress(l);
        if (!bootloaderIn && a >= 0xC000) {
            addBootloader(mergeType, blLines, merged);
            bootloaderIn = true;
        } else if (!fillerIn && a >= 0x4000) {
            merged.push_back({QString::fromLatin1(kMergeFillerRecord), Origin{true, 0}});
            fillerIn = true;
        }
        if (isType(l, "S9") || (a >= 0x4000 && a <= 0x7FFF) || a >= 0xE08000)
            app(i);
    }
    if (!bootloaderIn) {
        // as the tool always did: the application's last line follows the bootloader once more
        addBootloader(mergeType, blLines, merged);
        app(int(appLines.size()) - 1);
    }
}

} // namespace

void Merge_S19_Add_Bootloader(int16_t mergeType, const QStringList& blLines, QStringList& merged, int32_t& count)
{
    for (int i : bootloaderTaken(mergeType, blLines))
        merged << blLines[i];
    count = int32_t(merged.size());
}

int16_t Merge_S19_Lines(int16_t mergeType, const QStringList& blLines, const QStringList& appLines,
                        QStringList& merged, QString* errText)
{
    if (blLines.isEmpty() || appLines.isEmpty())
        return 0;
    // a line that is neither empty nor a record refuses the merge, wherever it stands
    for (const QStringList* lines : {&appLines, &blLines}) {
        for (int i = 0; i < int(lines->size()); ++i) {
            const QStringView l = kiv::s19::trimmedLine((*lines)[i]);
            if (kiv::s19::lineKind(l) != kiv::s19::LineKind::Other)
                continue;
            merged.clear();
            if (errText)
                *errText = LNG_Get_Text(3677).arg(kiv::s19tools::originText(Origin{lines == &blLines, i + 1}),
                                                  kiv::s19::noRecordText(l));
            return 1;
        }
    }
    // lines already in the list count as the application's
    std::vector<Picked> selected;
    for (const QString& l : merged)
        selected.push_back({l, Origin{false, 0}});
    selectLines(mergeType, blLines, appLines, selected);
    QString err;
    if (!orderedFile(selected, appLines, merged, err)) {
        merged.clear();
        if (errText)
            *errText = err;
        return 1;
    }
    return 0;
}
