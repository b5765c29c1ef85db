// S19 readers of the controller families and the opening of a file for a download.
#include "flasher/s19/s19_readers.h"

#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s0_bytes.h"
#include "flasher/s19/s19_given_bytes.h"
#include "flasher/s19/s19_line.h"
#include "shell/helpers/textfile.h"
#include "shell/helpers/line_split.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>


// Turns a firmware file into the download blocks of gS19Blocks, with one reader per controller
// family. openS19File is the full path: it reads the file, parses the S0 header, may hand an
// embedded script to gScriptReader instead, checks the records and then runs the family's reader.
// The Read_ functions at the end run a reader alone. Each reader empties the list through
// startReader and, at the end record, appends an end block and sets gS19BlockCount to its index.
// The S-record readers filter by address and pass kept data through GivenBytes, so that repeated
// addresses are sent once or refuse the file.
KIV_DEFINE_GLOBALS(KIV_S19_GLOBALS)

namespace kiv::s19 {

namespace {

// Set through setScriptReader and called by openS19File with the path and an error text; 0 means
// the script was taken, 7 that the file goes on as a plain S19 file.
std::function<int(const QString&, QString&)> gScriptReader;

// The flasher's status line, and in command-line flashing, which has none, standard error.
void status(const QString& text)
{
    Flasher_Status_Text(text);
    if (gFlashCmdMode == 1 && !text.isEmpty()) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

QString hexText(uint32_t value)
{
    return QString::number(value, 16).toUpper();
}

// A line of the file without its line end, as it stands in the file's bytes.
struct Line {
    // Points into FileLines::all and owns nothing, so it is valid only while those bytes stay in
    // place unchanged.
    const char* d = nullptr;
    qsizetype n = 0;
};

// The file's bytes and its lines (line ends CR LF, LF or a lone CR).
struct FileLines {
    QByteArray all;
    std::vector<Line> lines;
};

bool isSpace(char c) { return isLineBlank(uchar(c)); }

Line trimmed(Line l)
{
    while (l.n > 0 && isSpace(l.d[0])) {
        ++l.d;
        --l.n;
    }
    while (l.n > 0 && isSpace(l.d[l.n - 1]))
        --l.n;
    return l;
}

// The record type of a line (first two characters, upper case) as two letters in one
// number; 0 for a shorter line or one that starts with other than ASCII.
constexpr unsigned kindOf(char a, char b) { return (unsigned(uchar(a)) << 8) | uchar(b); }
constexpr unsigned kS0 = kindOf('S', '0'), kS1 = kindOf('S', '1'), kS2 = kindOf('S', '2'), kS3 = kindOf('S', '3'),
                   kS8 = kindOf('S', '8'), kS9 = kindOf('S', '9');

char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

unsigned typeOf(Line l)
{
    if (l.n < 2 || uchar(l.d[0]) >= 0x80 || uchar(l.d[1]) >= 0x80)
        return 0;
    return kindOf(upper(l.d[0]), upper(l.d[1]));
}

int addressDigits(unsigned kind)
{
    switch (kind & 0xFF) {
    case '2': case '8': case '6': return 6;
    case '3': case '7': return 8;
    default: return 4;
    }
}

int hexNibble(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

int hexByte(Line l, qsizetype pos)
{
    if (pos < 0 || pos + 1 >= l.n)
        return -1;
    const int hi = hexNibble(l.d[pos]), lo = hexNibble(l.d[pos + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// One record line: type, address and data length; its bytes are decoded only for a block.
struct Record {
    unsigned kind = 0;
    Line line;   // trimmed
    uint32_t address = 0;
    int dataLength = 0;

    // The address of the last data byte: 16 bytes at 0x4020 end at 0x402F. With no data it lies
    // one below address, so a record without data at the very start of a window fails inWindow.
    uint32_t last() const { return address + uint32_t(dataLength) - 1; }
    // count, address, data, checksum
    qsizetype byteCount() const { return std::max<qsizetype>(0, (line.n - 2) / 2); }
};

// Takes address and length without checking the sum; openS19File has recordsValid do that
// beforehand. The length is the stated count less address and checksum: an S1 record with count 13
// hex has 19 - 2 - 1 = 16 data bytes. A count too small for its type gives a negative length,
// which appendKept and readVanto clamp to 0.
Record parseRecord(Line raw, unsigned kind)
{
    Record r;
    r.kind = kind;
    r.line = trimmed(raw);
    const int digits = addressDigits(kind);
    // The count byte and the whole address must be there: an S1 record needs 3 bytes after its
    // type. Short or non-hex fields leave the address at 0.
    bool ok = digits / 2 + 1 <= r.byteCount();
    uint32_t address = 0;
    for (int i = 0; ok && i < digits / 2; ++i) {
        const int b = hexByte(r.line, 4 + 2 * i);
        ok = b >= 0;
        address = (address << 8) | uint32_t(b);
    }
    r.address = ok ? address : 0;
    const int count = hexByte(r.line, 2);
    r.dataLength = (count < 0 ? 0 : count) - digits / 2 - 1;
    return r;
}

// The block of a record: the type letters and each pair from the count on as one byte
// (a pair that is not hex as 0).
QByteArray block(const Record& r)
{
    // Binary after the two letters: S9030000FC becomes the 6 bytes S, 9, 03, 00, 00, FC.
    const qsizetype n = r.byteCount();
    QByteArray b(2 + n, Qt::Uninitialized);
    char* out = b.data();
    out[0] = char(r.kind >> 8);
    out[1] = char(r.kind);
    const char* in = r.line.d + 2;
    for (qsizetype k = 0; k < n; ++k, in += 2) {
        const int hi = hexNibble(in[0]), lo = hexNibble(in[1]);
        out[2 + k] = char(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
    }
    return b;
}

QByteArray block(unsigned kind, const QByteArray& bytes)
{
    QByteArray b;
    b.reserve(2 + bytes.size());
    b.append(char(kind >> 8)).append(char(kind)).append(bytes);
    return b;
}

// The ignored range of one reader run: consecutive ignored records are merged, a range
// that starts at address 0 is never reported.
class IgnoredRange {
public:
    explicit IgnoredRange(QString allowed) : m_allowed(std::move(allowed)) {}
    void kept() { flush(); }
    void ignored(const Record& r)
    {
        // Joins only a record that starts right behind the last one: 100-10F followed by 110-11F
        // gives one message for 100-11F.
        if (m_have && r.address == m_end + 1) {
            m_end = r.last();
            return;
        }
        flush();
        m_have = true;
        m_start = r.address;
        m_end = r.last();
    }
    void flush()
    {
        // The second argument is last minus first address, not a byte count;
        // S19_Ignored_Range_Text adds it to the start to show the end: 100 + 1F = 11F.
        if (m_have && m_start != 0)
            status(S19_Ignored_Range_Text(m_start, m_end - m_start, m_allowed));
        m_have = false;
    }

private:
    QString m_allowed;
    bool m_have = false;
    uint32_t m_start = 0;
    uint32_t m_end = 0;
};

// The refusal of a file that gives one address twice with different data.
QString conflictText(const QString& path, const GivenBytes::Conflict& c)
{
    return LNG_Get_Text(3673).arg(path, hexText(c.address)).arg(c.firstLine).arg(c.line);
}

// The record's bytes (count, address, data, checksum) for a run of its data.
QByteArray recordBytes(unsigned kind, uint32_t address, const QByteArray& data)
{
    const int addressBytes = addressDigits(kind) / 2;
    QByteArray b;
    // The run is only a part of its record, so count and checksum are computed anew. AA BB at
    // 0x4020 as S1 gives the count 2 + 2 + 1 = 5, the sum 1CA hex and the checksum 35: 05 40 20 AA
    // BB 35.
    b.append(char(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        b.append(char((address >> (8 * i)) & 0xFF));
    b.append(data);
    unsigned sum = 0;
    for (char c : b)
        sum += uchar(c);
    b.append(char(~sum & 0xFF));
    return b;
}

// Appends the blocks of a kept record: the record as it is, or only the runs of its data
// that no earlier record gave. False with errText when it contradicts an earlier record.
bool appendKept(GivenBytes& given, const Record& r, int line, const QString& path, QString& errText)
{
    const int addressBytes = addressDigits(r.kind) / 2;
    QByteArray b = block(r);
    // the data as the record's bytes hold them (count, address, data, checksum)
    const qsizetype from = std::min<qsizetype>(1 + addressBytes, b.size() - 2);
    const qsizetype n = std::min<qsizetype>(std::max(0, r.dataLength), b.size() - 2 - from);
    QList<std::pair<uint32_t, QByteArray>> fresh;
    GivenBytes::Conflict c;
    // given copies the data it stores, so b can be moved into the list afterwards. A record that
    // repeats earlier data in full comes back as Parts with fresh empty and adds no block.
    switch (given.add(r.address, b.constData() + 2 + from, n, line, fresh, c)) {
    case GivenBytes::Added::Conflict:
        errText = conflictText(path, c);
        return false;
    case GivenBytes::Added::Whole:
        gS19Blocks.append(std::move(b));
        return true;
    case GivenBytes::Added::Parts:
        break;
    }
    for (const auto& [at, bytes] : fresh)
        gS19Blocks.append(block(r.kind, recordBytes(r.kind, at, bytes)));
    return true;
}

// Every reader starts here, so that blocks of the file read before do not stay in the list; the
// empty text clears the status line.
void startReader()
{
    gS19Blocks.clear();
    gS19Blocks.reserve(1001);
    gS19BlockCount = 0;
    status(QString());
}

// The file's lines; false when it is missing.
bool readLines(const QString& path, FileLines& f)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    f.all = file.readAll();
    f.lines.clear();
    f.lines.reserve(size_t(f.all.size() / 40 + 1));
    kiv::textfile::forEachLine(f.all.constData(), f.all.size(),
                               [&](const char* d, qsizetype n) { f.lines.push_back({d, n}); });
    return true;
}

// A stored path as this file system has it (the shell's path helpers find it).
QString resolveStoredPath(const QString& path) { return kiv::helpers::resolveStoredPath(path); }

bool inWindow(uint32_t first, uint32_t last, uint32_t lo, uint32_t hi)
{
    // Both ends must lie inside: 16 bytes at 0x13F8 end at 0x1407 and fail for 0x1080 to 0x13FF.
    // Such a record is left out whole, not cut at the edge.
    return first >= lo && first <= hi && last >= lo && last <= hi;
}

// The refusal of a file with a line that is neither empty nor a record: its number and text.
QString otherLineText(const QString& path, int lineNo, Line line)
{
    return LNG_Get_Text(2601) + path + QLatin1Char(':') + QString::number(lineNo) + QStringLiteral(": ")
           + noRecordText(QString::fromLatin1(line.d, line.n));
}

// The line of the file at lineNo (1-based) under the line rule: trimmed, with its record type
// (0 for an empty line). False with errText for a line that is no record.
bool ruledLine(const FileLines& f, int lineNo, const QString& path, Line& line, unsigned& type, QString& errText)
{
    line = trimmed(f.lines[size_t(lineNo - 1)]);
    switch (lineKind(line.d, line.n)) {
    case LineKind::Empty:
        type = 0;
        return true;
    case LineKind::Record:
        type = typeOf(line);
        return true;
    case LineKind::Other:
        break;
    }
    errText = otherLineText(path, lineNo, line);
    return false;
}

// Checks every line up to the end record before anything is sent: a bad record, or a line
// that is no record, gives its line number and the check's message. Lower-case hex digits
// are accepted.
bool recordsValid(const FileLines& f, const QString& path, QString& errText)
{
    for (size_t i = 0; i < f.lines.size(); ++i) {
        const Line line = trimmed(f.lines[i]);
        const LineKind lk = lineKind(line.d, line.n);
        if (lk == LineKind::Other) {
            errText = otherLineText(path, int(i + 1), line);
            return false;
        }
        if (lk == LineKind::Empty)
            continue;
        const char kind = line.d[1];
        // Only S1 to S3 and S7 to S9 are checked; S0 and S4 to S6 records pass unread here.
        if (!((kind >= '1' && kind <= '3') || (kind >= '7' && kind <= '9')))
            continue;
        if (recordLineValid(line.d, line.n)) {
            // The first valid S7, S8 or S9 ends the check, so what follows it is not judged.
            if (kind >= '7' && kind <= '9')
                break;
            continue;
        }
        QString text = QString::fromLatin1(line.d, line.n).toUpper();
        QString message;
        if (s19_Check_Line(text, message, QString(), 0) != 0) {
            errText = LNG_Get_Text(2601) + path + QLatin1Char(':') + QString::number(i + 1)
                      + QStringLiteral(": ") + message;
            return false;
        }
        if (kind >= '7' && kind <= '9')
            break;
    }
    return true;
}

// The refusal of a file that gives the family no data block, in the family's own words.
bool dataBlocksFound(int family, const QString& path, QString& errText)
{
    // gS19BlockCount is the index of the last block, so an HCS08 list with its end block alone
    // gives 0 and one data block gives 1. VANTO and ARM files are not judged here.
    switch (family) {
    case S19_FAMILY_HCS08:
        if (gS19BlockCount > 0)
            return true;
        errText = LNG_Get_Text(2552) + path + LNG_Get_Text(2553);
        return false;
    case S19_FAMILY_HCS08DZ128:
        if (gS19BlockCount > 0)
            return true;
        errText = LNG_Get_Text(2679) + path + LNG_Get_Text(2680);
        return false;
    case S19_FAMILY_HCS12:
        // the count record and the end block alone carry nothing
        if (gS19BlockCount > 1)
            return true;
        errText = LNG_Get_Text(2575) + path + LNG_Get_Text(2586);
        return false;
    default:
        return true;
    }
}


// Keeps S1 records lying wholly in 0x1080-0x13FF or 0x1900-0xBDFF and stops at the first S8 or S9.
// An S2 or S3 before it refuses the file, and so does a missing end record. Returns 0, or 4 with
// errText; the list may then hold part of the file.
int readHcs08(const FileLines* f, const QString& path, QString& errText)
{
    startReader();
    if (!f) {
        errText = LNG_Get_Text(2465) + path + LNG_Get_Text(2466);
        return 4;
    }
    IgnoredRange range(LNG_Get_Text(2621));
    GivenBytes given;
    // Two hex digits make one byte, so half the file's size is room enough for its data.
    given.reserve(f->all.size() / 2);
    bool incompatible = false, ended = false;
    for (int lineNo = 1; lineNo <= int(f->lines.size()); ++lineNo) {
        Line line;
        unsigned type = 0;
        if (!ruledLine(*f, lineNo, path, line, type, errText))
            return 4;
        if (type == kS2 || type == kS3) {
            incompatible = true;
            break;
        }
        if (type == kS8 || type == kS9) {
            // The end block is the four characters S900 as text, not the bytes of the file's own
            // end record; gS19BlockCount leaves it out.
            gS19Blocks.append(QByteArrayLiteral("S900"));
            gS19BlockCount = int(gS19Blocks.size()) - 1;
            ended = true;
            break;
        }
        if (type != kS1)
            continue;
        const Record r = parseRecord(line, type);
        const uint32_t last = r.last();
        if (inWindow(r.address, last, 0x1080, 0x13FF) || inWindow(r.address, last, 0x1900, 0xBDFF)) {
            range.kept();
            if (!appendKept(given, r, lineNo, path, errText))
                return 4;
            if (last <= 0x13FF && r.address >= 0x1080)
                gS19LowFlash = 1;
        } else {
            range.ignored(r);
        }
    }
    range.flush();
    // Tested before ended, since leaving the loop at an S2 or S3 also leaves ended false.
    if (incompatible) {
        errText = LNG_Get_Text(2552) + path + LNG_Get_Text(2553);
        return 4;
    }
    if (!ended) {
        errText = LNG_Get_Text(2554) + path + LNG_Get_Text(2555);
        return 4;
    }
    return 0;
}

// Works like readHcs08 with other windows: S1 records in three ranges of 16-bit addresses, S2
// records in pages. Without one S2 record the file is refused, even when S1 data was kept; an S2
// record that is ignored for its address is enough.
int readHcs08Dz128(const FileLines* f, const QString& path, QString& errText)
{
    startReader();
    if (!f) {
        errText = LNG_Get_Text(2703) + path + LNG_Get_Text(2675);
        return 4;
    }
    IgnoredRange range(LNG_Get_Text(2676));
    GivenBytes given;
    given.reserve(f->all.size() / 2);
    bool incompatible = false, ended = false, anyS2 = false;
    for (int lineNo = 1; lineNo <= int(f->lines.size()); ++lineNo) {
        Line line;
        unsigned type = 0;
        if (!ruledLine(*f, lineNo, path, line, type, errText))
            return 4;
        if (type == kS0)
            continue;
        if (type == kS8 || type == kS9) {
            gS19Blocks.append(QByteArrayLiteral("S900"));
            gS19BlockCount = int(gS19Blocks.size()) - 1;
            ended = true;
            break;
        }
        bool keep = false;
        if (type == kS1) {
            const Record r = parseRecord(line, type);
            const uint32_t last = r.last();
            keep = inWindow(r.address, last, 0x2180, 0x3BFF) || inWindow(r.address, last, 0x4000, 0xA17F)
                || inWindow(r.address, last, 0xBC00, 0xBFFF);
            if (keep) {
                range.kept();
                if (!appendKept(given, r, lineNo, path, errText))
                    return 4;
            } else {
                range.ignored(r);
            }
        } else if (type == kS2) {
            anyS2 = true;
            const Record r = parseRecord(line, type);
            // both ends in the paged window of one allowed page
            const auto paged = [](uint32_t a) {
                // The upper part of the address is the page, the lower 16 bits the place in it:
                // 0x05A000 is page 5, offset A000, and is kept; 0x03A000 is page 3 and is ignored.
                const uint32_t page = a / 0x10000, offset = a % 0x10000;
                return (page == 0 || (page >= 4 && page <= 7)) && offset >= 0x8000 && offset <= 0xBFFF;
            };
            const uint32_t last = r.last();
            keep = paged(r.address) && paged(last) && r.address / 0x10000 == last / 0x10000;
            if (keep) {
                range.kept();
                if (!appendKept(given, r, lineNo, path, errText))
                    return 4;
            } else {
                range.ignored(r);
            }
        } else {
            incompatible = true;
            break;
        }
    }
    range.flush();
    if (incompatible) {
        errText = LNG_Get_Text(2679) + path + LNG_Get_Text(2680);
        return 4;
    }
    if (!ended) {
        errText = LNG_Get_Text(2681) + path + LNG_Get_Text(2682);
        return 4;
    }
    if (!anyS2) {
        errText = LNG_Get_Text(2683);
        return 4;
    }
    return 0;
}

// Accepts S1, S2 and S3 alike by address, but wants at least one S2 record, tested before the
// missing end record. At S8 or S9 it appends a count record and then the file's own end record.
int readHcs12x(const FileLines* f, const QString& path, QString& errText)
{
    startReader();
    if (!f) {
        errText = LNG_Get_Text(2465) + path + LNG_Get_Text(2466);
        return 4;
    }
    // about one block a line
    gS19Blocks.reserve(qsizetype(f->lines.size()) + 2);
    IgnoredRange range(LNG_Get_Text(2624));
    GivenBytes given;
    given.reserve(f->all.size() / 2);
    bool ended = false, anyS2 = false;
    for (int lineNo = 1; lineNo <= int(f->lines.size()); ++lineNo) {
        Line line;
        unsigned type = 0;
        if (!ruledLine(*f, lineNo, path, line, type, errText))
            return 4;
        if (type == kS8 || type == kS9) {
            const Record r = parseRecord(line, type);
            // The count record and the end block count themselves: 3 data blocks give 5. The
            // record is an S1 at 0x4000 with 6 data bytes, the total in the first two, high byte
            // first: 09 40 00 00 05 00 00 00 00 and checksum B1. Its address lies below 0x4020, so
            // no kept record can claim it.
            const int total = int(gS19Blocks.size()) + 2;
            QByteArray count;
            count.append(char(0x09)).append(char(0x40)).append(char(0x00));
            count.append(char((total >> 8) & 0xFF)).append(char(total & 0xFF));
            count.append(4, char(0));
            unsigned sum = 0;
            for (char c : count)
                sum += uchar(c);
            count.append(char(~sum & 0xFF));
            gS19Blocks.append(block(kS1, count));
            gS19Blocks.append(block(r));
            gS19BlockCount = int(gS19Blocks.size()) - 1;
            ended = true;
            break;
        }
        if (type != kS1 && type != kS2 && type != kS3)
            continue;
        if (type == kS2)
            anyS2 = true;
        const Record r = parseRecord(line, type);
        if (inWindow(r.address, r.last(), 0x4020, 0x7FFF) || inWindow(r.address, r.last(), 0xC08000, 0xFCBFFF)) {
            range.kept();
            if (!appendKept(given, r, lineNo, path, errText))
                return 4;
        } else {
            range.ignored(r);
        }
    }
    range.flush();
    if (!anyS2) {
        errText = LNG_Get_Text(2575) + path + LNG_Get_Text(2586);
        return 4;
    }
    if (!ended) {
        errText = LNG_Get_Text(2576) + path + LNG_Get_Text(2577);
        return 4;
    }
    return 0;
}

// Emits lines of hex text, not binary blocks, for S1 records that start in the chosen window:
// 0x1000-0xDFFF for downloadKind 2, otherwise 0xE000-0xEFFF. errText may be null; a refused file
// still gives 4.
int readVanto(const FileLines* f, int downloadKind, const QString& path, QString* errText)
{
    startReader();
    if (!f)
        return 0;
    const uint32_t lo = downloadKind == 2 ? 0x1000 : 0xE000;
    const uint32_t hi = downloadKind == 2 ? 0xDFFF : 0xEFFF;
    GivenBytes given;
    given.reserve(f->all.size() / 2);
    for (int lineNo = 1; lineNo <= int(f->lines.size()); ++lineNo) {
        Line line;
        unsigned type = 0;
        QString refused;
        if (!ruledLine(*f, lineNo, path, line, type, refused)) {
            if (errText)
                *errText = refused;
            return 4;
        }
        if (type == kS8 || type == kS9) {
            gS19Blocks.append(QByteArrayLiteral("0326"));
            gS19BlockCount = int(gS19Blocks.size()) - 1;
            break;
        }
        if (type != kS1)
            continue;
        const Record r = parseRecord(line, type);
        if (r.address < lo || r.address > hi) {
            status(LNG_Get_Text(2467) + hexText(r.address) + LNG_Get_Text(2468) + hexText(lo)
                   + QStringLiteral("....") + hexText(hi) + QStringLiteral(") "));
            continue;
        }
        const QByteArray bytes = block(r).mid(2);
        // Skips the count and two address bytes, S1 being the type that gets here. The clamp
        // matters because mid takes a length of -1 as everything to the end.
        const QByteArray data = bytes.mid(3, std::max(0, r.dataLength));
        QList<std::pair<uint32_t, QByteArray>> fresh;
        GivenBytes::Conflict c;
        if (!given.add(r.address, data, lineNo, fresh, c)) {
            if (errText)
                *errText = conflictText(path, c);
            return 4;
        }
        for (const auto& [start, run] : fresh) {
            // At most 5 bytes go into a line, each line with its own address: 12 bytes at E000
            // become 03E000 with 5 bytes, 03E005 with 5 and 03E00A with 2.
            for (int off = 0; off < run.size(); off += 5) {
                const QByteArray piece = run.mid(off, 5);
                const QString address = QStringLiteral("%1").arg(start + uint32_t(off), 4, 16, QLatin1Char('0')).toUpper();
                gS19Blocks.append(QByteArrayLiteral("03") + address.toLatin1() + piece.toHex().toUpper());
            }
        }
    }
    return 0;
}

// Reads Intel HEX lines, passing over those that do not start with a colon. :00000001FF becomes
// the colon and the bytes 00 00 00 01 FF.
int readArm(const FileLines* f)
{
    startReader();
    if (!f)
        return 0;
    for (const Line& raw : f->lines) {
        const Line line = trimmed(raw);
        if (line.n < 1 || line.d[0] != ':')
            continue;
        QByteArray b(":");
        b.reserve(1 + line.n / 2);
        for (qsizetype i = 1; i + 1 < line.n; i += 2) {
            const int v = hexByte(line, i);
            b.append(char(v < 0 ? 0 : v));
        }
        gS19Blocks.append(b);
        // Characters 7 and 8 are the record type behind length and address; 01 is the end-of-file
        // record. It is kept as the last block, and gS19BlockCount leaves it out.
        if (line.n >= 9 && line.d[7] == '0' && line.d[8] == '1') {
            gS19BlockCount = int(gS19Blocks.size()) - 1;
            break;
        }
    }
    return 0;
}

const FileLines* linesOf(const QString& path, FileLines& f) { return readLines(path, f) ? &f : nullptr; }

} // namespace

void setScriptReader(std::function<int(const QString&, QString&)> reader) { gScriptReader = std::move(reader); }

// Also drops the script reader, which the defaults check below does not look at; setScriptReader
// has to bind it again.
void resetS19Readers()
{
    KIV_RESET_GLOBALS(KIV_S19_GLOBALS)
    gScriptReader = nullptr;
}

namespace {
// the hands (status sink, file chooser, script reader and log) are bound by the wiring
bool s19ReadersAtDefaults() { return KIV_GLOBALS_AT_DEFAULTS(KIV_S19_GLOBALS); }
} // namespace
KIV_REGISTER_RESET(Stores, resetS19Readers, &s19ReadersAtDefaults)

int embeddedScriptFound(const QString& path, QString& errText)
{
    errText.clear();
    QStringList records;
    if (s19_Read_S0(path, records) != 0)
        return 7;
    // Copied because s19_Check_Line takes the line by a reference it may write to. The marker can
    // be matched at the start of the text since the check drops the zero bytes of the address.
    for (QString record : records) {
        QString text;
        if (s19_Check_Line(record, text, QStringLiteral("S0"), 0) == 0
            && text.startsWith(QLatin1String(kS0MarkerScript)))
            return 0;
    }
    return 7;
}

// Returns 0 on success, 4 for a file problem, 6 when the S0 header is refused, or the script
// reader's own code. path comes back resolved, and scriptFlag is set to 0 when a script was asked
// for but the file has none. After a failure gS19Blocks may hold an earlier file's blocks or part
// of this one, so look at the result first.
int openS19File(int family, int flashSector, QString& path, int& scriptFlag, QString& errText,
                int silent, QString& baudErrText)
{
    int result = 4;
    if (path.isEmpty())
        return 4;
    path = resolveStoredPath(path);
    // one read of the file serves the header, the check and the reader
    FileLines f;
    const FileLines* lines = nullptr;
    if (!QFileInfo(path).isFile()) {
        errText = LNG_Get_Text(2572) + path;
    } else if ((lines = linesOf(path, f)) ? parseS0Info(path, f.all, errText, baudErrText) != 0
                                          : s19_Parse_S0_Info(path, errText, baudErrText) != 0) {
        result = 6;
    } else {
        result = 0;
        if (scriptFlag == 1) {
            // only a file that carries script records is read as a script (and logged as one)
            QString scriptErr;
            int scriptResult = embeddedScriptFound(path, scriptErr);
            if (scriptResult == 0 && gScriptReader)
                scriptResult = gScriptReader(path, scriptErr);
            // A script takes the place of the download blocks: the family's reader does not run
            // and gS19Blocks is not refilled.
            if (scriptResult == 0) {
                // the flasher window's log starts anew with the script
                if (gFlasherVisible == 1)
                    kiv::download::flasherWindowPort().clearLog();
                Flasher_Write_Log(LNG_Get_Text(2585) + QStringLiteral("\r\n"));
                gS19FileName = path;
                return 0;
            }
            if (scriptResult == 7) {
                scriptFlag = 0;
            } else {
                errText = LNG_Get_Text(2643) + QStringLiteral("\r\n") + scriptErr;
                result = scriptResult;
            }
        }
        // Has to come before the readers, which turn a pair that is not hex into 0 and do not
        // compare checksums. ARM lines start with a colon, which the line rule would refuse.
        if (result == 0 && lines && family != S19_FAMILY_ARM && !recordsValid(*lines, path, errText))
            result = 4;
        if (result == 0) {
            // readHcs08 only ever sets this to 1 and startReader leaves it alone, so it is cleared
            // before the read.
            gS19LowFlash = 0;
            switch (family) {
            case S19_FAMILY_HCS08: result = readHcs08(lines, path, errText); break;
            case S19_FAMILY_HCS08DZ128: result = readHcs08Dz128(lines, path, errText); break;
            case S19_FAMILY_HCS12: result = readHcs12x(lines, path, errText); break;
            case S19_FAMILY_ARM: result = readArm(lines); break;
            default: result = readVanto(lines, flashSector, path, &errText); break;
            }
            if (result == 0 && !dataBlocksFound(family, path, errText))
                result = 4;
        }
    }
    if (result != 0 && silent == 0)
        kiv::prompt::msgBox(errText, kiv::prompt::Critical, QStringLiteral("Open_s19_File"));
    // A failed open keeps the name of the file opened before.
    if (result == 0)
        gS19FileName = path;
    return result;
}

} // namespace kiv::s19

using namespace kiv::s19;

QString S19_Ignored_Range_Text(uint32_t start, uint32_t length, const QString& allowedText)
{
    return LNG_Get_Text(2619) + hexText(start) + QStringLiteral("-") + hexText(start + length)
        + QStringLiteral(" ") + allowedText;
}


// Runs the reader alone: no header parse, record check or test for data blocks, and gS19FileName
// stays as it was. f can go away at the end because the blocks are copies.
int Read_S19_File_HCS08(const QString& path, int /*downloadKind*/, QString& errText)
{
    FileLines f;
    return readHcs08(linesOf(path, f), path, errText);
}

int Read_S19_File_HCS08DZ128(const QString& path, int /*downloadKind*/, QString& errText)
{
    FileLines f;
    return readHcs08Dz128(linesOf(path, f), path, errText);
}

int Read_S19_File_HCS12x(const QString& path, int /*downloadKind*/, QString& errText)
{
    FileLines f;
    return readHcs12x(linesOf(path, f), path, errText);
}

int Read_S19_File_VANTO(const QString& path, int downloadKind, QString* errText)
{
    FileLines f;
    return readVanto(linesOf(path, f), downloadKind, path, errText);
}

// Has no error text: a file that cannot be read leaves the list empty and the result 0.
int Read_Hex_File_ARM(const QString& path, int /*downloadKind*/)
{
    FileLines f;
    return readArm(linesOf(path, f));
}
