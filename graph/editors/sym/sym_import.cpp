// The symbol-file reader: one pass over the lines into private tables, copied to the shared
// CAN tables only at a complete end.
#include "graph/editors/sym/sym_import.h"

#include "graph/editors/sym/sym_globals.h"
#include "graph/editors/sym/sym_lines.h"
#include "graph/editors/sym/sym_number.h"
#include "graph/graph_globals.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/helpers/textfile.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <limits>
#include <map>
#include <optional>
#include <set>

namespace P = kiv::prompt;
using kiv::sym::trimBlanks;

namespace {

const QString kProc = QStringLiteral("readSymFileProc");

// The mask of a range: every bit up to the highest bit in which the bounds differ.
uint32_t rangeMask(uint32_t lo, uint32_t hi)
{
    // An equal or reversed range gives 0, the same mask a single identifier gets.
    if (hi <= lo)
        return 0;
    int k = 31;
    const uint32_t d = lo ^ hi;
    // The bounds differ here, so d has a set bit and the search ends on it. For 0x100 to 0x10F, d
    // is 0xF, k stops at 3 and the mask is 0xF.
    while (k > 0 && !(d & (1u << k)))
        --k;
    // Bit 31 needs its own case because shifting a 32-bit value by 32 is undefined.
    return k == 31 ? 0xFFFFFFFFu : (1u << (k + 1)) - 1;
}

// The identifier digits of an identifier text (the last character is the suffix).
QString idDigits(const QString& text) { return text.left(std::max<qsizetype>(0, text.size() - 1)); }

// A "Mux" value with the Motorola flag "-m" after the multiplexer's name.
bool motorolaMux(const QString& value)
{
    // The comment and the name are cut off first, so that a "-m" inside either of them is not
    // taken for the flag. A quoted name may hold blanks and is skipped up to its closing quote.
    QString v = value.section(QStringLiteral("//"), 0, 0);
    if (v.startsWith(u'"'))
        v = v.mid(std::max<qsizetype>(1, v.indexOf(u'"', 1) + 1));
    else
        v = v.section(u' ', 1);
    return v.split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts).contains(QStringLiteral("-m"));
}

// The Intel start of a Motorola multiplexer field (its start names the most significant bit,
// counted from the top of byte 0 downward). Within one byte both orders read the same bits;
// a field across a byte boundary has no Intel form: nullopt.
std::optional<QString> intelStartOfMotorola(const QString& start, const QString& length)
{
    // Start 2 with length 3 covers bits 5, 4 and 3 of byte 0, so the Intel start is 8 - 2 - 3 = 3.
    // Start 6 with length 4 would run into the next byte (6 + 4 > 8) and gives nullopt.
    const int n = kiv::sym::roundToInt32(kiv::sym::symVal(length));
    if (n <= 0)
        return start; // no multiplexer field
    const int p = kiv::sym::roundToInt32(kiv::sym::symVal(start));
    if (p < 0 || p % 8 + n > 8)
        return std::nullopt;
    return QString::number(8 * (p / 8) + 8 - p % 8 - n);
}

// Reads one file line by line. section_ and cur_ say where the reading stands, pictureActive_
// whether letter lines are accepted, and stop_ ends the loop with status 4. An object serves a
// single run: the fields are not reset at its start and the tables are moved out at its end.
class SymReader {
public:
    explicit SymReader(bool noFilter) : noFilter_(noFilter) {}

    // Returns 0 with out filled, or 4 with out untouched. skipped is set in both cases and counts
    // the blocks left out by the project filter.
    int16_t run(const QString& path, int32_t& skipped, kiv::sym::SymTables& out);

private:
    enum class Section { None, Send, Receive, Enums };

    // index is a reference because an enumeration may continue over several lines, which enumLine
    // consumes.
    void readLine(const QString& line, const QStringList& lines, int& index);
    void blockHeader(const QString& line);
    void identifierLine(const QString& line, const QString& value);
    void multiplexer(const QString& muxName, const QString& start, const QString& length, const QString& valueText);
    void letterLine(const QString& key, const QString& line, const QString& value);
    void enumLine(const QString& line, const QStringList& lines, int& index);
    void fillDataPoint(CAN_DP_STR& d, const QString& line) const;
    void flushPending();
    void dropBlockData();
    void refuseMotorolaMux(const QString& line);
    void tellPagesApart();
    bool formatRefused(const QString& line);
    bool fitsTheTables() const;
    bool controlCharRefused(const QString& name);
    // Valid only while cur_ is 0 or more. readLine returns before the block keys when no header
    // has been read.
    CAN_BLOCK_STR& block() { return blocks_[size_t(cur_)]; }

    const bool noFilter_;
    Section section_ = Section::None;
    int cur_ = -1;
    CanBlockList blocks_;
    CanDpList dps_;
    // Runs parallel to dps_: whatever appends to or shortens one must do the same to the other,
    // since tellPagesApart finds a data point's page by the shared index.
    std::vector<int> dpRow_; // per data point the block row it was read in
    // Per block row: whether it is a page of a multiplexed message, its header and multiplexer name.
    struct RowInfo {
        bool page = false;
        // The name from the brackets, kept because multiplexer extends the block's own name.
        QString header;
        QString mux;
    };
    std::vector<RowInfo> rows_;
    EnumList enums_;
    std::vector<CAN_DP_STR> pending_; // the runs of the last picture; variable_Name = present name
    QString pictureBits_;
    bool pictureActive_ = false;
    // While set, row cur_ does not count: the next header overwrites it, and run cuts it off at
    // the end of the file.
    bool blockSkipped_ = false;
    bool reversed_ = false;
    // Set by an ID line and cleared by the next multiplexer, which tells a message's first page
    // from its continuation pages.
    bool expectFirstMux_ = false;
    // The row from which continuation pages copy their identifier fields.
    int firstMux_ = 0;
    bool messageSkipped_ = false;  // the filter decision of the message's identifier line
    bool messageReversed_ = false;
    size_t dpAtBlockStart_ = 0;
    bool format50_ = false;
    bool stop_ = false;
    bool warnedOrphan_ = false;
    int32_t skipped_ = 0;
    // Stays on the opening line while enumLine joins further ones, so a refused enumeration is
    // reported where it begins.
    int lineNo_ = 0;          // 1-based number of the line being read
    int blockHeaders_ = 0;    // block header lines read, skipped blocks included
    int enumLines_ = 0;       // enumeration lines in a section, read or not
    QStringList renamed_;     // one line per signal renamed by its pages
};

int16_t SymReader::run(const QString& path, int32_t& skipped, kiv::sym::SymTables& out)
{
    skipped = 0;
    const QFileInfo fi(path);
    // A missing or unreadable file gives 4 without a box, whereas the refusals further down show
    // one before they return.
    if (path.isEmpty() || !fi.isFile())
        return 4;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 4;
    const QStringList lines = kiv::textfile::splitLines(kiv::codepage::fromCp1252(f.readAll()));
    f.close();
    for (int i = 0; i < lines.size() && !stop_; ++i) {
        lineNo_ = i + 1;
        readLine(lines[i], lines, i);
    }
    // Handed over before the stop test, so the count is also valid when the reading was broken
    // off.
    skipped = skipped_;
    if (stop_)
        return 4;
    // an empty file, or one of another kind (binary, UTF-16, S19), holds no message (the
    // enumeration files the converter writes hold enumerations only)
    if (blockHeaders_ == 0 && enumLines_ == 0) {
        P::msgBox(LNG_Get_Text(4244).arg(path), P::OkOnly | P::Critical, kProc);
        return 4;
    }
    // The last block has no following header that would store its picture signals.
    flushPending();
    // A skipped last block still occupies row cur_. With cur_ at 3 the table keeps rows 0 to 2 if
    // that block was skipped, otherwise 0 to 3.
    const int count = blockSkipped_ ? cur_ : cur_ + 1;
    blocks_.resize(size_t(std::max(0, count)));
    // Must come before the row numbers are narrowed to int16_t for firstRow.
    if (!fitsTheTables())
        return 4;
    // Renames blocks and their data points, so it has to run before block names are looked up for
    // block_index.
    tellPagesApart();
    // Going from the last row to the first lets a lower row replace a higher one of the same name,
    // so duplicates resolve to the first block.
    QHash<QString, int16_t> firstRow;
    for (size_t j = blocks_.size(); j-- > 0;)
        firstRow.insert(blocks_[j].name, int16_t(j));
    for (CAN_DP_STR& d : dps_) {
        // A data point whose block name is not in the table gets -1.
        d.block_index = firstRow.value(d.CAN_Block_Name, -1);
        d.default_num = kiv::sym::roundToInt32(d.default_value);
        d.default_text = QString::number(d.default_num);
    }
    // out is first touched here, after the last possible refusal, so a failed reading leaves the
    // caller's tables alone.
    out.blocks = std::move(blocks_);
    out.dps = std::move(dps_);
    out.enums = std::move(enums_);
    out.changeDate = fi.lastModified().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    out.format50 = format50_ ? 1 : 0;
    out.renamed = renamed_;
    return 0;
}

// A name that holds a control character (a NUL byte, a tab, ...) stops the reading, naming
// the line.
bool SymReader::controlCharRefused(const QString& name)
{
    // The category covers the codes below 0x20 as well as 0x7F to 0x9F.
    const auto control = [](QChar c) { return c.category() == QChar::Other_Control; };
    const auto it = std::find_if(name.begin(), name.end(), control);
    if (it == name.end())
        return false;
    QString shown = name;
    std::replace_if(shown.begin(), shown.end(), control, QChar(u'?'));
    // Name and code go in with one arg call, so a percent sign and digit inside the name cannot
    // act as a placeholder. toUpper also raises the prefix, hence the replace: a tab is shown as
    // 0x09.
    P::msgBox(LNG_Get_Text(4245)
                  .arg(lineNo_)
                  .arg(shown, QStringLiteral("0x%1").arg(it->unicode(), 2, 16, QLatin1Char('0')).toUpper().replace(u'X', u'x')),
              P::OkOnly | P::Critical, kProc);
    stop_ = true;
    return true;
}

// The shared tables count their rows in 16 bits: a reading that holds more is refused.
bool SymReader::fitsTheTables() const
{
    // 32767 rows still pass in each table, 32768 do not. takeSymTables relies on this limit when
    // it narrows the sizes to int16_t.
    constexpr size_t kMaxRows = size_t(std::numeric_limits<int16_t>::max());
    if (blocks_.size() <= kMaxRows && dps_.size() <= kMaxRows && enums_.size() <= kMaxRows)
        return true;
    P::msgBox(LNG_Get_Text(3720) + QString::number(blocks_.size()) + LNG_Get_Text(3721) +
                  QString::number(dps_.size()) + LNG_Get_Text(3722) + QString::number(enums_.size()) +
                  LNG_Get_Text(3723),
              P::OkOnly | P::Critical, kProc);
    return false;
}

// Tested on each line read, in whatever section. The trailing comment is cut first, so "5.0 // Do
// not edit!" counts as 5 and passes, while 6.0 is refused.
bool SymReader::formatRefused(const QString& line)
{
    if (getSymKey(line).trimmed() != QLatin1String("FormatVersion"))
        return false;
    const QString version = getSymValue(line).section(QStringLiteral("//"), 0, 0).trimmed();
    if (kiv::sym::symVal(version) < 6)
        return false;
    P::msgBox(LNG_Get_Text(3124) + version + LNG_Get_Text(3125), P::OkOnly | P::Critical, kProc);
    return true;
}

void SymReader::readLine(const QString& line, const QStringList& lines, int& index)
{
    // The mark is only passed on to the caller. Parsing does not depend on it: Var and Picture
    // lines are accepted whatever version the file states.
    if (!format50_ && line.contains(QLatin1String("FormatVersion=5.0")))
        format50_ = true;
    if (formatRefused(line)) {
        stop_ = true;
        return;
    }
    // A new section ends the picture but not the block. Signals still pending are stored at the
    // next header or at the end of the file.
    if (line.startsWith(u'{')) {
        pictureActive_ = false;
        const QString name = getSymSection(line);
        if (name == QLatin1String("SEND"))
            section_ = Section::Send;
        else if (name == QLatin1String("RECEIVE") || name == QLatin1String("SENDRECEIVE"))
            section_ = Section::Receive;
        else if (name == QLatin1String("ENUMS"))
            section_ = Section::Enums;
        else
            section_ = Section::None;
        return;
    }
    if (line.startsWith(u'[')) {
        // Headers are handled before the section test, so a file with blocks outside the known
        // sections is not reported as one of another kind.
        ++blockHeaders_;
        const qsizetype end = line.indexOf(u']');
        if (controlCharRefused(end < 0 ? QString() : line.mid(1, end - 1)))
            return;
        blockHeader(line);
        return;
    }
    if (section_ == Section::None)
        return;
    const QString key = getSymKey(line);
    const QString value = getSymValue(line);
    if (key == QLatin1String("enum")) {
        // Counted even when enumerations are not wanted, since run would otherwise refuse a file
        // that holds nothing else.
        ++enumLines_;
        if (gCANDP_Enum_Read_Active == 1)
            enumLine(line, lines, index);
        return;
    }
    static const QStringList blockKeys = {"ID", "Type", "DLC", "Period", "CycleTime", "Mux", "Picture", "Var"};
    // Block data before the first header has no row to go to. The first such line with a known key
    // is reported, later ones are passed over silently.
    if (cur_ < 0) {
        if (blockKeys.contains(key) && !warnedOrphan_) {
            warnedOrphan_ = true;
            P::msgBox(LNG_Get_Text(3126) + line, P::OkOnly | P::Exclamation, kProc);
        }
        return;
    }
    if (key == QLatin1String("ID")) {
        identifierLine(line, value);
    } else if (key == QLatin1String("Type")) {
        // Works when the Type line stands below the ID line, because identifierLine sets this
        // field anew from the length of the identifier.
        if (value.trimmed().compare(QLatin1String("Extended"), Qt::CaseInsensitive) == 0)
            block().can_id_extended = QStringLiteral("1");
    } else if (key == QLatin1String("DLC")) {
        block().data_length = trimBlanks(value);
    } else if (key == QLatin1String("Period")) {
        block().send_Period_ms_max = trimBlanks(value);
        // The minimum is the smaller of the period and 50: a period of 20 gives 20, a period of
        // 100 gives 50.
        block().send_Period_ms_min =
            kiv::sym::symVal(block().send_Period_ms_max) < 50 ? block().send_Period_ms_max : QStringLiteral("50");
    } else if (key == QLatin1String("CycleTime")) {
        block().send_Period_ms_max = trimBlanks(value);
        block().send_Period_ms_min = QStringLiteral("50");
    } else if (key == QLatin1String("Mux")) {
        // The first page is used up even though it is skipped. The next page without an ID line
        // then counts as a continuation and is skipped through messageSkipped_.
        if (blockSkipped_) {
            expectFirstMux_ = false;
            return;
        }
        QString start = getSymMuxToken(value, 2);
        // mux_start is kept in Intel counting whichever order the file uses, so a Motorola start
        // is converted before it is stored.
        if (motorolaMux(value)) {
            const std::optional<QString> intel = intelStartOfMotorola(start, getSymMuxToken(value, 3));
            if (!intel) {
                refuseMotorolaMux(line);
                return;
            }
            start = *intel;
        }
        if (controlCharRefused(getSymMuxToken(value, 1)))
            return;
        multiplexer(getSymMuxToken(value, 1), start, getSymMuxToken(value, 3), getSymMuxToken(value, 4));
    } else if (key == QLatin1String("Picture")) {
        if (blockSkipped_) {
            if (value.contains(u'*')) // the skipped block is its message's first multiplexed one
                expectFirstMux_ = false;
            return;
        }
        pictureActive_ = true;
        pictureBits_ = getSymPictureBits(value);
        const QString p = trimBlanks(value);
        // Blanks only group the bits: two groups of eight with one blank between are 17
        // characters, less 1 is 16, which makes 2 bytes.
        block().data_length = QString::number((p.size() - p.count(u' ')) / 8);
        int16_t n = 0;
        // The runs carry their picture letter as name until letterLine replaces it with the
        // signal's data.
        pending_ = getSymPictureSignals(pictureBits_, n);
    } else if (key == QLatin1String("Var")) {
        if (blockSkipped_)
            return;
        CAN_DP_STR d;
        d.variable_Name = getSymVarToken(value, 0);
        if (controlCharRefused(d.variable_Name))
            return;
        d.bit_start = getSymVarToken(value, 2);
        d.bit_length = getSymVarToken(value, 3);
        // A type word other than "signed", compared without regard to case, is stored as unsigned.
        const bool isSigned = getSymVarToken(value, 1).compare(QLatin1String("signed"), Qt::CaseInsensitive) == 0;
        d.datatype = isSigned ? QStringLiteral("SIGNED") : QStringLiteral("UNSIGNED");
        d.is_signed = isSigned ? 1 : 0;
        fillDataPoint(d, line);
        dps_.push_back(d);
        dpRow_.push_back(cur_);
    } else if (pictureActive_) {
        letterLine(key, line, value);
    }
}

void SymReader::blockHeader(const QString& line)
{
    pictureActive_ = false;
    // Must run before cur_ moves on, because the stored data points are tied to the row in cur_.
    flushPending();
    // If row 2 was skipped, cur_ stays at 2 and the new block takes its place, so skipped blocks
    // leave no gaps.
    if (!blockSkipped_)
        ++cur_;
    if (blocks_.size() <= size_t(cur_))
        blocks_.resize(size_t(cur_) + 1);
    CAN_BLOCK_STR b;
    b.name = getSymBlockName(line);
    b.send_num = section_ == Section::Send ? 1 : 0;
    b.send = QString::number(b.send_num);
    b.send_Period_ms_max = QStringLiteral("0");
    b.send_Period_ms_min = QStringLiteral("0");
    b.can_bus_gw = QStringLiteral("NONE");
    block() = b;
    if (rows_.size() <= size_t(cur_))
        rows_.resize(size_t(cur_) + 1);
    // Set completely, since a reused row may still carry the page mark and multiplexer name of the
    // skipped block.
    rows_[size_t(cur_)] = RowInfo{false, b.name, QString()};
    // The message's filter decision is kept separately in messageSkipped_, because a continuation
    // page has no ID line to decide by.
    blockSkipped_ = false;
    dpAtBlockStart_ = dps_.size();
}

// Takes back the data points read since the block's header. The block row itself stays and is
// overwritten or cut off later.
void SymReader::dropBlockData()
{
    dps_.resize(dpAtBlockStart_);
    dpRow_.resize(dpAtBlockStart_);
    pending_.clear();
    pictureActive_ = false;
}

void SymReader::identifierLine(const QString& line, const QString& value)
{
    // Each ID line decides afresh. The block starts as accepted and is dropped only if its comment
    // names projects and the current one is not among them.
    blockSkipped_ = false;
    reversed_ = false;
    QStringList entries;
    if (line.contains(QLatin1String("//")))
        entries = getSymComment(line).split(u';');
    QString mask;
    bool firstFilter = true;
    for (const QString& e : entries) {
        const bool filterEntry = !noFilter_ && (e.startsWith(QLatin1String("P:")) || e.startsWith(QLatin1String("PI:")));
        if (filterEntry) {
            // The first project entry turns the block off and a matching one turns it on again, so
            // the position of the match does not matter. With "P:A;P:B" and project B, the first
            // entry skips the block and the second restores it.
            if (firstFilter)
                blockSkipped_ = true;
            firstFilter = false;
            if (e == QStringLiteral("P:") + gProjectName) {
                blockSkipped_ = false;
            } else if (e == QStringLiteral("PI:") + gProjectName) {
                blockSkipped_ = false;
                // A PI: entry accepts the block with its direction turned round.
                reversed_ = true;
            }
        } else if (e.startsWith(QLatin1String("MASK:"))) {
            // Prefix and suffix are optional: "MASK:0x7F0h" and "MASK:7F0" both give 0x7F0. Digits
            // that are not hexadecimal stop the whole reading, even when the block would be
            // skipped.
            QString m = e.mid(5);
            m.remove(QStringLiteral("0x")).remove(u'h');
            if (!kiv::sym::hexDigitsValue(m)) {
                P::msgBox(LNG_Get_Text(3122) + line + u' ' + e + LNG_Get_Text(3123), P::OkOnly | P::Critical, kProc);
                stop_ = true;
                return;
            }
            mask = QStringLiteral("0x") + m;
        }
    }
    // Remembered for the message's further pages, which reach multiplexer without passing through
    // here.
    messageSkipped_ = blockSkipped_;
    messageReversed_ = reversed_;
    expectFirstMux_ = true;
    if (blockSkipped_) {
        ++skipped_;
        dropBlockData();
        return;
    }
    // Text behind a tab does not belong to the identifier. ExportSymFile writes its bus comment
    // there.
    const int tab = int(value.indexOf(u'\t'));
    const QString ident = tab < 0 ? value : value.left(tab);
    QString lower = ident;
    const int dash = int(ident.indexOf(u'-'));
    if (dash >= 0) {
        lower = ident.left(dash);
        const QString upper = ident.mid(dash + 1).section(u'-', 0, 0);
        // A MASK entry takes precedence over the mask worked out from the range. "100h-10Fh"
        // without one gives identifier 0x100 and mask 0xF.
        if (mask.isEmpty()) {
            const uint32_t m = rangeMask(kiv::sym::leadingHexValue(idDigits(lower)),
                                         kiv::sym::leadingHexValue(idDigits(upper)));
            mask = QStringLiteral("0x") + QString::number(m, 16).toUpper();
        }
    } else if (mask.isEmpty()) {
        mask = QStringLiteral("0");
    }
    CAN_BLOCK_STR& b = block();
    b.can_id_mask = mask;
    b.can_id = QStringLiteral("0x") + idDigits(lower);
    b.can_id_num = int32_t(kiv::sym::leadingHexValue(idDigits(lower)));
    b.can_bus = getSymCanBus(entries);
    // The length includes the suffix: "7FFh" has four characters and is standard, "0123h" has five
    // and is extended. That is why ExportSymFile pads short extended identifiers in format 3.1.
    b.can_id_extended = lower.size() >= 5 ? QStringLiteral("1") : QStringLiteral("0");
    // Clears the multiplexer fields, so the multiplexer has to be read after the ID line. A block
    // without one keeps length 0, which ExportSymFile treats as not multiplexed.
    b.mux_start = b.mux_length = b.mux_val = QStringLiteral("0");
    b.mux_val_num = 0;
    if (reversed_) {
        b.send_num = b.send_num == 0 ? 1 : 0;
        b.send = QString::number(b.send_num);
    }
}

void SymReader::multiplexer(const QString& muxName, const QString& start, const QString& length,
                            const QString& valueText)
{
    CAN_BLOCK_STR& b = block();
    // The suffix must be in place before the signals are read, because fillDataPoint copies the
    // block name into each of them.
    b.name += u'_' + muxName;
    rows_[size_t(cur_)].mux = muxName;
    rows_[size_t(cur_)].page = true;
    b.mux_start = start;
    b.mux_length = length;
    // A value ending in h is hexadecimal: "1Ah" is stored as 0x1A with the number 26, while "12"
    // stays decimal.
    if (valueText.endsWith(u'h')) {
        const QString digits = idDigits(valueText);
        b.mux_val = QStringLiteral("0x") + digits;
        b.mux_val_num = int32_t(kiv::sym::leadingHexValue(digits));
    } else {
        b.mux_val = valueText;
        b.mux_val_num = kiv::sym::roundToInt32(kiv::sym::symVal(valueText));
    }
    // The page right after an ID line already has its identifier and direction, so there is
    // nothing to copy.
    if (expectFirstMux_) {
        expectFirstMux_ = false;
        firstMux_ = cur_;
        return;
    }
    // A continuation block follows its message's first block.
    if (messageSkipped_) {
        // A continuation page shares the fate of its message, but is counted as a skipped block of
        // its own.
        blockSkipped_ = true;
        ++skipped_;
        dropBlockData();
        return;
    }
    if (messageReversed_) {
        // The header took the direction from the section, so a reversed message needs the same
        // turn on this page.
        b.send_num = b.send_num == 0 ? 1 : 0;
        b.send = QString::number(b.send_num);
    }
    // Without an ID line so far, firstMux_ is still 0. A multiplexed block in row 0 then refers to
    // itself and nothing is copied.
    if (firstMux_ >= 0 && size_t(firstMux_) < blocks_.size() && firstMux_ != cur_) {
        const CAN_BLOCK_STR& first = blocks_[size_t(firstMux_)];
        b.can_id_mask = first.can_id_mask;
        b.can_id = first.can_id;
        b.can_id_num = first.can_id_num;
        b.can_id_extended = first.can_id_extended;
        b.can_bus_gw = first.can_bus_gw;
        b.can_bus = first.can_bus;
    }
}

// Sets what Var lines and letter lines have in common. Name, type and bit position are left to the
// caller, because the two formats state them differently.
void SymReader::fillDataPoint(CAN_DP_STR& d, const QString& line) const
{
    d.CAN_Block_Name = blocks_[size_t(cur_)].name;
    d.dataformat = getSymFlag(line, u'm');
    d.eeprom_init_id = QStringLiteral("CAN_NO_EEPROM_INIT");
    d.unit = getSymOption(line, u'u');
    d.factor = kiv::sym::symVal(getSymOption(line, u'f'));
    d.offset = kiv::sym::symVal(getSymOption(line, u'o'));
    d.decimal_point = kiv::sym::roundToInt16(kiv::sym::symVal(getSymOption(line, u'p')));
    d.default_value = kiv::sym::symVal(getSymOption(line, u'd'));
    d.output_format = getSymOutputFormat(line);
}

void SymReader::letterLine(const QString& key, const QString& line, const QString& value)
{
    // A letter can stand in several separate places of the picture, so one line may describe more
    // than one run. The indexes are collected in ascending order.
    std::vector<size_t> matched;
    for (size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i].variable_Name == key)
            matched.push_back(i);
    if (matched.empty())
        return;
    if (key == QLatin1String("*")) {
        const CAN_DP_STR& run = pending_[matched.front()];
        // A Motorola multiplexer within one byte reads the bits of its run; across bytes it has no run of its own.
        if (getSymFlag(line, u'm') == 1
            && (matched.size() > 1 || run.bit_start.toInt() % 8 + run.bit_length.toInt() > 8)) {
            refuseMotorolaMux(line);
            return;
        }
        if (controlCharRefused(getSymMuxToken(value, 1)))
            return;
        multiplexer(getSymMuxToken(value, 1), run.bit_start, run.bit_length, getSymMuxToken(value, 2));
        return;
    }
    const int tab = int(value.indexOf(u'\t'));
    QString name = trimBlanks(tab < 0 ? value : value.left(tab));
    // Quotes are dropped and inner blanks become underscores, before the length is checked: "Oil
    // Temp" in quotes becomes Oil_Temp.
    name.remove(u'"').replace(u' ', u'_');
    if (controlCharRefused(name))
        return;
    if (name.size() > 32) {
        P::msgBox(LNG_Get_Text(3109) + name + LNG_Get_Text(3110), P::OkOnly | P::Critical, kProc);
        // The method still runs to its end, but run discards the tables once stop_ is set.
        stop_ = true;
    }
    CAN_DP_STR d;
    d.variable_Name = name;
    // The tab is part of the search because "unsigned" also contains "signed".
    const bool isSigned = line.contains(QLatin1String("\tsigned"));
    d.datatype = isSigned ? QStringLiteral("SIGNED") : QStringLiteral("UNSIGNED");
    d.is_signed = isSigned ? 1 : 0;
    fillDataPoint(d, line);
    // In Intel order a run can be stored as it stands. Each matched run gets the full signal data
    // and keeps its place in pending_.
    if (d.dataformat != 1) {
        for (size_t i : matched) {
            d.bit_start = pending_[i].bit_start;
            d.bit_length = pending_[i].bit_length;
            pending_[i] = d;
        }
        return;
    }
    // Motorola: the field is its run from left to right in the picture.
    std::vector<bool> covered(size_t(pictureBits_.size()), false);
    // Marks the signal's bits by bit number first, since runs that are apart in that counting may
    // touch when the picture is read from left to right.
    for (size_t i : matched) {
        const int s = pending_[i].bit_start.toInt();
        const int n = pending_[i].bit_length.toInt();
        for (int b = s; b < s + n && b < int(covered.size()); ++b)
            covered[size_t(b)] = true;
    }
    std::vector<CAN_DP_STR> runs;
    // p counts picture positions from the left. A letter on "----aaaa aaaa----" covers bits 0 to 3
    // and 12 to 15, yet gives one field with start 4 and length 8.
    for (int p = 0; p < int(covered.size());) {
        if (!covered[size_t(kiv::sym::pictureBit(p))]) {
            ++p;
            continue;
        }
        int q = p;
        while (q < int(covered.size()) && covered[size_t(kiv::sym::pictureBit(q))])
            ++q;
        d.bit_start = QString::number(p);
        d.bit_length = QString::number(q - p);
        runs.push_back(d);
        p = q;
    }
    const size_t at = matched.front();
    // Erasing from the back keeps the smaller indexes valid. The new fields then go in where the
    // first old run stood, so the signal order is kept.
    for (auto it = matched.rbegin(); it != matched.rend(); ++it)
        pending_.erase(pending_.begin() + std::ptrdiff_t(*it));
    pending_.insert(pending_.begin() + std::ptrdiff_t(at), runs.begin(), runs.end());
}

void SymReader::enumLine(const QString& line, const QStringList& lines, int& index)
{
    QString joined = line;
    // A long enumeration is spread over several lines, as writeEnumeration does at 80 characters.
    // They are joined until the closing bracket, and index ends on the last line used.
    while (!joined.endsWith(u')') && !joined.contains(QLatin1String(")//"))) {
        if (index + 1 >= lines.size()) {
            joined += u')'; // open at the end of the file: what was read
            break;
        }
        joined += lines[++index];
    }
    ENUM_STR e;
    getSymEnum(joined, e, gCANDP_Enum_Prefix);
    if (controlCharRefused(e.enum_name))
        return;
    for (const QString& member : e.member_names)
        if (controlCharRefused(member))
            return;
    enums_.push_back(std::move(e));
}

// Moves the picture's runs to the data points of the current row. letterLine gives each signal a
// datatype, so a signal that is itself named "*" is told apart from the multiplexer run and kept.
void SymReader::flushPending()
{
    for (const CAN_DP_STR& f : pending_)
        if (f.variable_Name != QLatin1String("*") || !f.datatype.isEmpty()) { // the multiplexer run stays out
            dps_.push_back(f);
            dpRow_.push_back(cur_);
        }
    // Emptied so that the next block, or the final call in run, does not store the same signals
    // again.
    pending_.clear();
}

// Serves the Mux line and the "*" line alike. It only sets stop_, so the caller has to return by
// itself.
void SymReader::refuseMotorolaMux(const QString& line)
{
    P::msgBox(LNG_Get_Text(4112) + line + LNG_Get_Text(4113), P::OkOnly | P::Critical, kProc);
    stop_ = true;
}

// The pages of a multiplexed message get block and data point names of their own: a
// page whose name (header and multiplexer) another page of the message has gets its
// multiplexer value appended, and a signal that several pages carry under one name becomes
// one data point per page, its name followed by "_" and the page's multiplexer name.
void SymReader::tellPagesApart()
{
    // If the last block was skipped, rows_ still has an entry for it that blocks_ has lost.
    rows_.resize(blocks_.size());
    // A message's pages: one header and identifier, whether each page repeats the identifier
    // line or takes it from the first.
    std::map<std::vector<QString>, std::vector<size_t>> messages;
    for (size_t r = 0; r < blocks_.size(); ++r) {
        const CAN_BLOCK_STR& b = blocks_[r];
        if (rows_[r].page)
            messages[{rows_[r].header, b.can_id, b.can_id_extended, b.can_bus, b.send}].push_back(r);
    }
    for (const auto& [key, pages] : messages) {
        if (pages.size() < 2)
            continue;
        // Counted before the renaming starts, so that the last of several equal pages is changed
        // as well and does not keep the bare name.
        QHash<QString, int> blockNames;
        for (size_t r : pages)
            ++blockNames[blocks_[r].name];
        for (size_t r : pages) {
            CAN_BLOCK_STR& b = blocks_[r];
            if (blockNames.value(b.name) < 2)
                continue;
            // Pages "Msg_Mode" with values 1 and 2 become Msg_Mode1 and Msg_Mode2. The value is
            // added to the stored multiplexer name, so signal names built from it below differ
            // too.
            rows_[r].mux += QString::number(b.mux_val_num);
            const QString renamed = rows_[r].header + u'_' + rows_[r].mux;
            // The row decides which data points follow, as the equal pages still share the old
            // block name. This has to happen before b.name changes, because the old name is
            // compared.
            for (size_t k = 0; k < dps_.size(); ++k)
                if (dpRow_[k] == int(r) && dps_[k].CAN_Block_Name == b.name)
                    dps_[k].CAN_Block_Name = renamed;
            b.name = renamed;
        }
    }
    // The names a renamed signal must not take: every name of the file, and each new name.
    QSet<QString> taken;
    // Block names are reserved along with signal names, so a renamed signal cannot coincide with a
    // block either.
    for (const CAN_DP_STR& d : dps_)
        taken.insert(d.variable_Name);
    for (const CAN_BLOCK_STR& b : blocks_)
        taken.insert(b.name);
    for (const auto& [key, pages] : messages) {
        if (pages.size() < 2)
            continue;
        const std::set<size_t> inMessage(pages.begin(), pages.end());
        // Holds the set of rows per name, so a signal that appears twice on one page counts once
        // and is not renamed for that alone.
        QHash<QString, std::set<int>> pagesOf;
        for (size_t k = 0; k < dps_.size(); ++k)
            if (dpRow_[k] >= 0 && inMessage.count(size_t(dpRow_[k])))
                pagesOf[dps_[k].variable_Name].insert(dpRow_[k]);
        QStringList wasNames; // the names in the file, in file order
        QHash<QString, QStringList> newNames;
        for (size_t k = 0; k < dps_.size(); ++k) {
            if (dpRow_[k] < 0 || !inMessage.count(size_t(dpRow_[k])))
                continue;
            CAN_DP_STR& d = dps_[k];
            if (pagesOf.value(d.variable_Name).size() < 2)
                continue;
            // a name the file already has elsewhere gets a number of its own
            const QString wanted = d.variable_Name + u'_' + rows_[size_t(dpRow_[k])].mux;
            QString name = wanted;
            // Numbering starts at 2: if Speed_Mode1 is taken, Speed_Mode1_2 is tried next, then
            // Speed_Mode1_3.
            for (int n = 2; taken.contains(name); ++n)
                name = wanted + u'_' + QString::number(n);
            taken.insert(name);
            // The hash has no order of its own, so the old names are also listed as they are first
            // met, for a message in file order.
            if (!newNames.contains(d.variable_Name))
                wasNames << d.variable_Name;
            newNames[d.variable_Name] << name;
            d.variable_Name = name;
        }
        for (const QString& was : wasNames)
            renamed_ << LNG_Get_Text(4247).arg(rows_[pages.front()].header, was,
                                               newNames.value(was).join(QStringLiteral(", ")));
    }
}

} // namespace

namespace kiv::sym {

namespace {
// Says which signals the import gave other names than the file's.
void tellRenamed(const SymTables& t)
{
    if (!t.renamed.isEmpty())
        P::msgBox(LNG_Get_Text(4246) + QStringLiteral("\r\n") + t.renamed.join(QStringLiteral("\r\n")),
                  P::OkOnly | P::Information, kProc);
}
} // namespace

int16_t readSymTables(const QString& path, bool noFilter, int32_t& skipped, SymTables& out)
{
    // The names given out belong to one reading. Without clearing them, the second reading in
    // loadSymTables would still find those of the first.
    gSymEnumNames.clear();
    gSymEnumNameCount = 0;
    SymReader reader(noFilter);
    return reader.run(path, skipped, out);
}

int16_t loadSymTables(const QString& path, SymTables& out)
{
    int32_t skipped = 0;
    SymTables first;
    const int16_t status = readSymTables(path, false, skipped, first);
    if (status != 0)
        return status;
    // When the project filter has removed all messages, the file is read again without it. A file
    // that holds enumerations only has no skipped blocks and is not read twice.
    if (skipped > 0 && first.blocks.empty() && first.dps.empty()) {
        const int16_t again = readSymTables(path, true, skipped, out);
        if (again == 0)
            tellRenamed(out);
        return again;
    }
    out = std::move(first);
    // Reported here and not in readSymTables, so the box appears once and describes the reading
    // that is kept.
    tellRenamed(out);
    return 0;
}

// Replaces the shared tables as a whole, including their counts, so it must be given the result of
// a successful reading. The casts hold because fitsTheTables has limited the sizes.
void takeSymTables(SymTables&& tables)
{
    gCAN_Block = std::move(tables.blocks);
    gCAN_Block_Count = int16_t(gCAN_Block.size());
    gCAN_DP = std::move(tables.dps);
    gCAN_DP_Count = int16_t(gCAN_DP.size());
    gEnum_List = std::move(tables.enums);
    gEnum_List_Count = int16_t(gEnum_List.size());
    gCANDP_Sym_ChangeDate = tables.changeDate;
    gSymFormat50 = tables.format50;
}

} // namespace kiv::sym

// A single reading with the caller's filter choice, without the second attempt and the renaming
// message of loadSymFile. After a failure the shared tables keep their earlier content.
int16_t readSymFileProc(const QString& path, bool noFilter, int32_t& skipped)
{
    kiv::sym::SymTables t;
    const int16_t status = kiv::sym::readSymTables(path, noFilter, skipped, t);
    if (status == 0)
        kiv::sym::takeSymTables(std::move(t));
    return status;
}

int16_t loadSymFile(const QString& path)
{
    kiv::sym::SymTables t;
    const int16_t status = kiv::sym::loadSymTables(path, t);
    if (status == 0)
        kiv::sym::takeSymTables(std::move(t));
    return status;
}
