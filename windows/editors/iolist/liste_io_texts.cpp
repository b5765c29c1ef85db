/*
 * Builds the texts of the name lists from the global project tables, which must be loaded first.
 * The three detailText functions hand twoForms a table, a visibility test and a function for the
 * end of each line; twoForms measures the names through the caller's WidthMeasure, and padToWidth
 * aligns what follows them. shownForm then chooses between the two forms and proposes a window
 * width. Table counts are capped at the size of their vectors, so a count that is too large cannot
 * read past the end.
 */
#include "windows/editors/iolist/liste_io_texts.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/texts/lng.h"

#include <QHash>
#include <QSet>

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kiv::iolist {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The numeric value of a text's leading number, as the toolkit's Val reads it.
double leadingNumber(const QString& text)
{
    // Decimals are accepted, also without a leading zero: "2.5mV" gives 2.5, ".5" gives 0.5 and
    // "mV" gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+(\\.\\d*)?|\\.\\d+)"));
    const auto m = number.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

QString dashes(int n) { return QString(n, u'-'); }

// Without the clamp a line wider than 32767 twips would turn negative and fail the width test in
// shownForm.
int16_t clampWidth(int w) { return int16_t(std::clamp(w, 0, 32767)); }

// The text (textWidth wide) padded with blanks to at least width: as many blanks as the
// blank's width says are missing, then checked by measuring and corrected blank by blank.
QString padToWidth(const QString& text, int textWidth, int width, int blank, const WidthMeasure& measure)
{
    if (textWidth >= width)
        return text;
    // Rounded up: 150 twips missing at 60 per blank give (150 + 59) / 60 = 3 blanks. blank must be
    // at least 1, which both callers ensure.
    int n = std::max(1, (width - textWidth + blank - 1) / blank);
    QString out = text + QString(n, u' ');
    int w = measure(out);
    // Measured widths need not add up exactly, so the estimate is corrected in either direction.
    // The measure has to grow with added blanks for this loop to end; the other branch keeps at
    // least one blank.
    if (w < width) {
        while (w < width) {
            out += u' ';
            w = measure(out);
        }
    } else {
        while (out.size() > text.size() + 1 && measure(out.left(out.size() - 1)) >= width)
            out.chop(1);
    }
    return out;
}

// Works in two passes, because the widest visible name of a section must be known before its first
// line can be padded. With headings, the row named OS_PORT_INPUT_PIN_MAX starts the second
// section, and each section is aligned on its own.
template <class Row, class Visible, class Line>
TwoFormList twoForms(const std::vector<Row>& rows, int last, const WidthMeasure& measure, Visible visible,
                     Line detailTail, bool withHeadings, bool details)
{
    static const QString kInputsEnd = QStringLiteral("OS_PORT_INPUT_PIN_MAX");
    TwoFormList out;
    const int n = std::min<int>(last, int(rows.size()));
    int widest[2] = {0, 0};
    // Callers pass count - 1, so an empty table makes n negative; the loops then do nothing, and
    // the vector must not be sized with it.
    std::vector<int> nameWidth(size_t(std::max(n, 0)), 0);
    int section = 0;
    for (int i = 0; i < n; ++i) {
        if (withHeadings && rows[size_t(i)].name == kInputsEnd)
            section = 1;
        if (visible(rows[size_t(i)])) {
            nameWidth[size_t(i)] = measure(rows[size_t(i)].name);
            widest[section] = std::max(widest[section], nameWidth[size_t(i)]);
        }
    }
    const int blank = std::max(1, measure(QStringLiteral(" ")));
    QString shortText, detailText;
    if (withHeadings) {
        shortText = detailText = LNG_Get_Text(1299) + kCrLf + dashes(30) + kCrLf;
    }
    int widestLine = 0;
    section = 0;
    for (int i = 0; i < n; ++i) {
        const Row& r = rows[size_t(i)];
        // The heading is written even when the marker row itself is not visible, so this test
        // comes before the visibility test.
        if (withHeadings && r.name == kInputsEnd) {
            const QString head = kCrLf + LNG_Get_Text(1300) + kCrLf + dashes(30) + kCrLf;
            shortText += head;
            detailText += head;
            section = 1;
        }
        if (!visible(r))
            continue;
        shortText += r.name + kCrLf;
        // With a widest name of 900 twips every name of the section is padded to at least 1000, so
        // the tabs that follow start from nearly the same place.
        QString line = padToWidth(r.name, nameWidth[size_t(i)], widest[section] + 100, blank, measure);
        // Without details the second text holds only padded names, and its width stays 0.
        if (details) {
            line += u'\t' + QStringLiteral("=> ") + detailTail(r);
            widestLine = std::max(widestLine, measure(line));
        }
        detailText += line + kCrLf;
    }
    out.entry[0].text = shortText;
    out.entry[1].text = detailText;
    out.entry[1].width = clampWidth(widestLine);
    return out;
}

} // namespace

int ioListVersion() { return int(leadingNumber(gMCU_HW_DEF.DB_Version)); }

QString canDpListText()
{
    QString text;
    const int dpCount = std::min<int>(gCAN_DP_Count, int(gCAN_DP.size()));
    const int blockCount = std::min<int>(gCAN_Block_Count, int(gCAN_Block.size()));
    // the direction of a block name: the send value of the last block of that name
    QHash<QString, int32_t> direction;
    for (int b = 0; b < blockCount; ++b)
        direction[gCAN_Block[size_t(b)].name] = gCAN_Block[size_t(b)].send_num;
    for (int k = 0; k < 2; ++k) {
        if (k == 0)
            text = LNG_Get_Text(1308) + kCrLf + dashes(40) + kCrLf;
        else
            text += kCrLf + LNG_Get_Text(1309) + kCrLf + dashes(40) + kCrLf;
        for (int i = 0; i < dpCount; ++i) {
            const CAN_DP_STR& dp = gCAN_DP[size_t(i)];
            // A data point whose block name is unknown counts as direction 0 and lands in the
            // first list. A send value other than 0 or 1 matches neither pass, so its data points
            // are not listed.
            if (direction.value(dp.CAN_Block_Name, 0) == k && dp.hide == 0)
                text += dp.variable_Name + kCrLf;
        }
    }
    return text;
}

QString make_Text_len_3rd(const QString& text, int width, const WidthMeasure& measure)
{
    return padToWidth(text, measure(text), width, std::max(1, measure(QStringLiteral(" "))), measure);
}

TwoFormList detailTextDigIO(const WidthMeasure& measure)
{
    // The count less one leaves out the table's last row here and in the analog list; the PWM list
    // passes the full count and drops its end row by name.
    const bool details = ioListVersion() >= 2;
    return twoForms(
        gPORT_PIN_DEF, gPORT_PIN_DEF_Count - 1, measure, [](const PORT_PIN_DEF_STR& r) { return r.visible != 0; },
        [](const PORT_PIN_DEF_STR& r) { return r.comment; }, true, details);
}

TwoFormList detailTextAlg(const WidthMeasure& measure)
{
    const bool details = ioListVersion() >= 2;
    return twoForms(
        gANALOG_PIN_DEF, gANALOG_PIN_DEF_Count - 1, measure, [](const ANALOG_PIN_DEF_STR& r) { return r.visible != 0; },
        [](const ANALOG_PIN_DEF_STR& r) {
            QString range;
            // With adc_max 1000, unit "mV" gives "1digit = 1mV, range 0 - 1000 digits", and unit
            // "5mV" keeps its own number. Without a unit 1mV is assumed, and without a positive
            // adc_max only the range 0 - 4095 is given.
            if (r.adc_max > 0 && !r.adc_unit.isEmpty())
                range = QStringLiteral(", 1digit = ") + (leadingNumber(r.adc_unit) == 0 ? QStringLiteral("1") : QString())
                    + r.adc_unit + QStringLiteral(", range 0 - ") + QString::number(r.adc_max) + QStringLiteral(" digits");
            else if (r.adc_max > 0)
                range = QStringLiteral(", 1digit = 1mV, range 0 - ") + QString::number(r.adc_max) + QStringLiteral(" digits");
            else
                range = QStringLiteral(", range 0 - 4095 digits");
            return r.comment + range;
        },
        false, details);
}

TwoFormList detailTextPWM(const WidthMeasure& measure)
{
    static const QString kSeparator = QStringLiteral("OS_PWM_PIN_MAX");
    const bool details = ioListVersion() >= 23;
    return twoForms(
        gPWM_PIN_DEF, gPWM_PIN_DEF_Count, measure, [](const PWM_PIN_DEF_STR& r) { return r.name != kSeparator; },
        [](const PWM_PIN_DEF_STR& r) { return r.comment; }, false, details);
}

// A clash is an exact, case-sensitive match with a data point's variable name; hidden data points
// count as well. A clashing name that occurs twice is reported twice.
IndexListText indexListText(const NameList& names, int16_t count)
{
    IndexListText out;
    const int n = std::min<int>(count, int(names.size()));
    const int dpCount = std::min<int>(gCAN_DP_Count, int(gCAN_DP.size()));
    QSet<QString> dpNames;
    for (int i = 0; i < dpCount; ++i)
        dpNames.insert(gCAN_DP[size_t(i)].variable_Name);
    for (int i = 0; i < n; ++i) {
        const QString& name = names[size_t(i)];
        out.text += name + kCrLf;
        if (dpNames.contains(name))
            out.clashes << name;
    }
    return out;
}

// A windowWidth left at 0 means no resizing. The detailed form only widens the window beyond the
// short form's 4575: a line of 2975 twips plus 1600 is exactly that, so it changes nothing, while
// 3000 asks for 4600.
ShownForm shownForm(const TwoFormList& list, int16_t mode, int version, int gate, bool normalState)
{
    ShownForm f;
    if (mode == 1 && version >= gate) {
        f.detailed = true;
        if (list.entry[1].width > 2975 && normalState)
            f.windowWidth = list.entry[1].width + 1600;
    } else if (normalState) {
        f.windowWidth = 4575;
    }
    return f;
}

} // namespace kiv::iolist
