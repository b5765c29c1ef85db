// The symbol-file writer: header, the send and the receive section, one block per row.
#include "graph/editors/sym/sym_export.h"

#include "graph/editors/sym/sym_files.h"
#include "graph/editors/sym/sym_lines.h"
#include "graph/editors/sym/sym_number.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace P = kiv::prompt;

namespace {

const QString kProc = QStringLiteral("ExportSymFile");

using MessageKey = std::tuple<QString, QString, QString, QString>; // send, bus, id, extended

MessageKey keyOf(const CAN_BLOCK_STR& b) { return {b.send, b.can_bus, b.can_id, b.can_id_extended}; }

double number(const QString& text) { return kiv::sym::symVal(text); }

QChar letterOf(int slot, bool multiplexed)
{
    if (slot < 26)
        return QChar((multiplexed ? 96 : 97) + slot);
    return QChar(39 + slot);
}

// " -h -m /u: /f: /o: /p: /d:", each only where it applies.
QString flagsAndOptions(const CAN_DP_STR& d)
{
    QString s;
    if (d.output_format == QLatin1String("HEX"))
        s += QStringLiteral(" -h");
    if (d.dataformat == 1)
        s += QStringLiteral(" -m");
    const QString unit = d.unit.trimmed();
    if (!unit.isEmpty())
        s += QStringLiteral(" /u:") + unit;
    if (d.factor != 1)
        s += QStringLiteral(" /f:") + kiv::sym::shortestDecimal(d.factor);
    if (d.offset != 0)
        s += QStringLiteral(" /o:") + kiv::sym::shortestDecimal(d.offset);
    // Also "/p:0" where the reader would otherwise take the factor's decimal places.
    if (d.decimal_point != 0 || kiv::sym::decimalPlaces(d.factor) != 0)
        s += QStringLiteral(" /p:") + QString::number(d.decimal_point);
    if (d.default_value != 0)
        s += QStringLiteral(" /d:") + kiv::sym::shortestDecimal(d.default_value);
    return s;
}

class SymWriter {
public:
    SymWriter(const QString& path, int16_t format) : path_(path), v50_(format == 1) {}
    bool write(QStringList& out);

private:
    bool block(int row, QStringList& out);
    bool picture(const CAN_BLOCK_STR& b, bool multiplexed, const std::vector<const CAN_DP_STR*>& dps,
                 QString& pictureLine) const;

    const QString path_;
    const bool v50_;
    int blockCount_ = 0;
    int dpCount_ = 0;
    std::set<MessageKey> written_; // multiplexed messages whose identifier line is out
    std::map<MessageKey, std::vector<int>> rowsByKey_;
    QHash<QString, std::vector<int>> dpsByBlock_;
};

bool SymWriter::write(QStringList& out)
{
    blockCount_ = std::min<int>(gCAN_Block_Count, int(gCAN_Block.size()));
    dpCount_ = std::min<int>(gCAN_DP_Count, int(gCAN_DP.size()));
    for (int i = 0; i < blockCount_; ++i)
        rowsByKey_[keyOf(gCAN_Block[size_t(i)])].push_back(i);
    for (int k = 0; k < dpCount_; ++k)
        dpsByBlock_[gCAN_DP[size_t(k)].CAN_Block_Name].push_back(k);
    const QString fileName = QFileInfo(path_).fileName();
    if (v50_)
        out << QStringLiteral("FormatVersion=5.0 // Do not edit!") << QStringLiteral("UniqueVariables=True")
            << QStringLiteral("Title=\"") + fileName.left(std::max<qsizetype>(0, fileName.size() - 4)) + u'"'
            << QString();
    else
        out << QStringLiteral("FormatVersion=3.1 // Do not edit!") << QStringLiteral("MuxChar=*")
            << QStringLiteral("DecimalSeparator=.") << QStringLiteral("UniqueVariables=True") << QString();
    // The pages of one multiplexed message go out together, under the first page's
    // identifier line, wherever the later pages stand in the table.
    std::set<int> done;
    for (int direction : {1, 0}) {
        out << (direction == 1 ? QStringLiteral("{SEND}") : QStringLiteral("{RECEIVE}")) << QString();
        for (int i = 0; i < blockCount_; ++i) {
            const CAN_BLOCK_STR& b = gCAN_Block[size_t(i)];
            if (number(b.send) != direction || b.hide != 0 || done.count(i))
                continue;
            if (!block(i, out))
                return false;
            done.insert(i);
            if (number(b.mux_length) <= 0)
                continue;
            for (int j : rowsByKey_[keyOf(b)]) {
                const CAN_BLOCK_STR& page = gCAN_Block[size_t(j)];
                if (done.count(j) || page.hide != 0 || number(page.mux_length) <= 0)
                    continue;
                if (!block(j, out))
                    return false;
                done.insert(j);
            }
        }
    }
    return true;
}

bool SymWriter::block(int row, QStringList& out)
{
    const CAN_BLOCK_STR& b = gCAN_Block[size_t(row)];
    const bool multiplexed = number(b.mux_length) > 0;
    QString title = b.name;
    QString muxName;
    bool continuation = false;
    if (multiplexed) {
        QString common = b.name;
        for (int j : rowsByKey_[keyOf(b)]) {
            const CAN_BLOCK_STR& o = gCAN_Block[size_t(j)];
            if (j == row)
                continue;
            int n = 0;
            while (n < common.size() && n < o.name.size() && common[n] == o.name[n])
                ++n;
            common.truncate(n);
        }
        const int sep = int(common.lastIndexOf(u'_'));
        if (sep < 0) {
            P::msgBox(LNG_Get_Text(3117) + b.name + LNG_Get_Text(3118), P::OkOnly | P::Critical, kProc);
            return false;
        }
        title = b.name.left(sep);
        muxName = b.name.mid(sep + 1);
        continuation = !written_.insert(keyOf(b)).second;
    }
    std::vector<const CAN_DP_STR*> dps;
    for (int k : dpsByBlock_.value(b.name)) {
        const CAN_DP_STR& d = gCAN_DP[size_t(k)];
        if (d.hide == 0)
            dps.push_back(&d);
    }
    QString pictureLine;
    if (!v50_) {
        // Letters go by start bit, as the picture is drawn.
        std::stable_sort(dps.begin(), dps.end(), [](const CAN_DP_STR* x, const CAN_DP_STR* y) {
            return number(x->bit_start) < number(y->bit_start);
        });
        if (!picture(b, multiplexed, dps, pictureLine)) {
            P::msgBox(LNG_Get_Text(3127) + b.name + LNG_Get_Text(3128), P::OkOnly | P::Critical, kProc);
            return false;
        }
    }

    out << u'[' + title + u']';
    if (!continuation) {
        QString digits = b.can_id.toUpper().remove(QStringLiteral("0X"));
        const bool extended = number(b.can_id_extended) > 0;
        if (!v50_ && extended && digits.size() < 4)
            digits = digits.rightJustified(8, u'0'); // the reader marks extended by length
        QString id = QStringLiteral("ID=") + digits + u'h';
        if (gMcuFamilyIndex == 4 || gMcuFamilyIndex == 5)
            id += QStringLiteral("\t// CAN") + b.can_bus.right(1);
        out << id;
        if (v50_ && extended)
            out << QStringLiteral("Type=Extended");
    }
    if (v50_)
        out << QStringLiteral("DLC=") + b.data_length;
    if (number(b.send_Period_ms_max) > 0)
        out << (v50_ ? QStringLiteral("CycleTime=") : QStringLiteral("Period=")) + b.send_Period_ms_max;
    QStringList letterLines;
    if (multiplexed) {
        const QString valueText = b.mux_val.contains(QLatin1String("0x"), Qt::CaseInsensitive)
                                      ? b.mux_val.mid(2) + u'h'
                                      : b.mux_val;
        if (v50_)
            out << QStringLiteral("Mux=") + muxName + u' ' + b.mux_start + u',' + b.mux_length + u' ' + valueText;
        else
            letterLines << QStringLiteral("*=") + muxName + u'\t' + valueText + u' ';
    }
    int slot = multiplexed ? 1 : 0;
    for (const CAN_DP_STR* d : dps) {
        const QString type = d->is_signed == 1 ? QStringLiteral("signed") : QStringLiteral("unsigned");
        if (v50_) {
            out << QStringLiteral("Var=") + d->variable_Name + u' ' + type + u' ' + d->bit_start + u',' + d->bit_length +
                       flagsAndOptions(*d);
        } else {
            letterLines << letterOf(slot, multiplexed) + QStringLiteral("=") + d->variable_Name + u'\t' + type + u' ' +
                               flagsAndOptions(*d);
            ++slot;
        }
    }
    if (!v50_)
        out << pictureLine << letterLines;
    out << QString();
    return true;
}

// The 3.1 picture; false when the data points overlap, leave the data length or are more
// than the letters can name.
bool SymWriter::picture(const CAN_BLOCK_STR& b, bool multiplexed, const std::vector<const CAN_DP_STR*>& dps,
                        QString& pictureLine) const
{
    if (int(dps.size()) > (multiplexed ? 51 : 52))
        return false;
    const int bytes = std::max(0, kiv::sym::roundToInt32(number(b.data_length)));
    QString bits(bytes * 8, u'-');
    auto put = [&bits](int bit, QChar c) {
        if (bit < 0 || bit >= bits.size() || bits[bit] != u'-')
            return false;
        bits[bit] = c;
        return true;
    };
    if (multiplexed) {
        const int s = kiv::sym::roundToInt32(number(b.mux_start));
        const int n = kiv::sym::roundToInt32(number(b.mux_length));
        for (int i = s; i < s + n; ++i)
            if (!put(i, u'*'))
                return false;
    }
    int slot = multiplexed ? 1 : 0;
    for (const CAN_DP_STR* d : dps) {
        const QChar c = letterOf(slot++, multiplexed);
        const int s = kiv::sym::roundToInt32(number(d->bit_start));
        const int n = kiv::sym::roundToInt32(number(d->bit_length));
        if (n <= 0)
            return false;
        for (int i = s; i < s + n; ++i)
            if (!put(d->dataformat == 1 ? (i < 0 ? -1 : kiv::sym::pictureBit(i)) : i, c))
                return false;
    }
    pictureLine = QStringLiteral("Picture=");
    for (int g = 0; g < bytes; ++g) {
        for (int j = 7; j >= 0; --j)
            pictureLine += bits[8 * g + j];
        pictureLine += u' ';
    }
    return true;
}

} // namespace

int16_t ExportSymFile(const QString& path, int16_t format)
{
    QStringList lines;
    SymWriter writer(path, format);
    if (!writer.write(lines))
        return 4;
    return kiv::sym::writeTextLines(path, lines, kProc) ? 0 : 4;
}
