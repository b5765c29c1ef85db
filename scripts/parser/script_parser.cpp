// The script parser: sources, line collection, comments, keywords and the result.
#include "scripts/script_parser.h"

#include "flasher/download/download_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "platform/codepage/codepage.h"
#include "scripts/parser/script_numbers.h"
#include "scripts/parser/script_parse_context.h"
#include "scripts/script_log.h"
#include "scripts/script_window_services.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <functional>
#include <QRegularExpression>

namespace kiv::scripts {

// Reads a script from a passed text, a script file or the S0 records of an S19 file and turns its
// lines into Script_Command entries. Read_Script_File first builds the data-type table, then
// collects the lines in a local table, and then cuts the comment from each line, splits off the
// keyword and calls parseKeyword. All steps share one ParseContext, whose error flag ends the
// loop. The finished table is moved into gScript_Commands, which the display and look-ahead
// functions read. The result is 0 for success, 6 for an error and 7 for an empty script.
const char* const kDTypesText =
    "INT8  , 1, -128       , 127         , 1, "
    "UINT8 , 1, 0          , 255         , 0, "
    "INT16 , 2, -32768     , 32767       , 1, "
    "UINT16, 2, 0          , 65535       , 0, "
    "INT32 , 4, -2147483648#, 2147483647  , 1, "
    "UINT32, 4, 0          , 4294967295# , 0, ";

bool buildDTypes(const QString& text, std::vector<DType>& table, QString& errText)
{
    table.clear();
    // Trimming has to come first, because the built-in text ends in a comma and a blank. Without
    // dropping that comma the split would give 31 fields instead of 30, and the test for rows of
    // five would fail.
    QString t = text.trimmed();
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    QStringList fields = t.split(QLatin1Char(','));
    for (QString& f : fields)
        f = f.trimmed();
    if (fields.size() % 5 != 0) {
        errText = LNG_Get_Text(3053) + kCrLf;
        return false;
    }
    for (int row = 0; row < fields.size() / 5; ++row) {
        DType d;
        d.name = fields[row * 5];
        double values[4] = {};
        for (int col = 1; col <= 4; ++col) {
            QString v = fields[row * 5 + col];
            // The "#" after large constants is no part of the number; "4294967295#" would fail
            // isNumber with it.
            v.remove(QLatin1Char('#'));
            const auto n = isNumber(v) ? numberValue(v) : std::nullopt;
            if (!n) {
                errText = LNG_Get_Text(3046) + QString::number(col) + LNG_Get_Text(3047) + QString::number(row) +
                          LNG_Get_Text(3048) + v + kCrLf;
                return false;
            }
            values[col - 1] = *n;
        }
        d.bytes = int(values[0]);
        d.min = values[1];
        d.max = values[2];
        d.isSigned = int(values[3]);
        if (d.bytes != 1 && d.bytes != 2 && d.bytes != 4) {
            errText = LNG_Get_Text(3049) + QString::number(row) + LNG_Get_Text(3050) + fields[row * 5 + 1] + kCrLf;
            return false;
        }
        if (d.isSigned != 0 && d.isSigned != 1) {
            errText = LNG_Get_Text(3051) + QString::number(row) + LNG_Get_Text(3052) + fields[row * 5 + 4] + kCrLf;
            return false;
        }
        // Rows are added as they pass, so a false result can leave the earlier rows in the table.
        table.push_back(d);
    }
    return true;
}

void ParseContext::fail(const QString& text)
{
    Script_Write_Log(text, kScriptRed, true, errorText);
    // The flag stays set for the whole parse; only a new ParseContext starts without it.
    error = true;
}

void ParseContext::fault(const QString& description)
{
    fail(QStringLiteral("ERROR: ") + description + kCrLf);
}

void ParseContext::note(const QString& text, bool bold)
{
    QString scratch;
    Script_Write_Log(text, kScriptBlack, bold, scratch);
}

const DType* ParseContext::dtype(const QString& name) const
{
    // The name must match exactly, in upper case as in the table. The returned pointer is valid
    // only while dtypes is unchanged.
    for (const DType& d : dtypes)
        if (d.name == name)
            return &d;
    return nullptr;
}

QString trimCtrl(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    while (a < b && text[a].unicode() <= 32)
        ++a;
    while (b > a && text[b - 1].unicode() <= 32)
        --b;
    return text.mid(a, b - a);
}

QString trimBlank(const QString& text)
{
    qsizetype a = 0;
    qsizetype b = text.size();
    // Only the space character is removed; a tab stays, unlike in trimCtrl.
    while (a < b && text[a] == QLatin1Char(' '))
        ++a;
    while (b > a && text[b - 1] == QLatin1Char(' '))
        --b;
    return text.mid(a, b - a);
}

double leadingValue(const QString& text)
{
    // Matches at the start only: "12abc" gives 12, "1e5x" gives 100000 and "abc" gives 0. Callers
    // cannot tell a written 0 from a missing number.
    static const QRegularExpression rx(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?"));
    const auto m = rx.match(text);
    return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
}

namespace {

// A file's lines, handed to take one by one with their length in the file: a line ends at
// CR LF, CR or LF; each line is trimmed of control characters and blanks. A line longer
// than maxLength is handed over empty. Stops when take returns false.
void fileLines(const QByteArray& bytes, qsizetype maxLength,
               const std::function<bool(const QString&, qsizetype)>& take)
{
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    auto line = [&](qsizetype from, qsizetype to) {
        // The length is tested before decoding, so an overlong line is never converted. Its real
        // length is still handed over, which lets the receiver refuse it.
        if (to - from > maxLength)
            return take(QString(), to - from);
        return take(trimCtrl(kiv::codepage::fromCp1252(QByteArray::fromRawData(d + from, to - from))), to - from);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != '\r' && d[i] != '\n')
            continue;
        if (!line(start, i))
            return;
        // Skips the LF of a CR LF pair, which would otherwise count as an extra empty line.
        if (d[i] == '\r' && i + 1 < n && d[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Covers a last line without a line end. A file that ends with a line end gives no further
    // line.
    if (start < n)
        line(start, n);
}

// A handed-over text's lines: a line ends at CR LF or at a lone LF.
QStringList textLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\n'))
            continue;
        // The test i > start keeps the look back inside the current line, so only a CR belonging
        // to this line is dropped.
        const qsizetype end = i > start && text[i - 1] == QLatin1Char('\r') ? i - 1 : i;
        lines.append(text.mid(start, end - start));
        start = i + 1;
    }
    // Added even when empty: a text ending in LF gives a final empty line, and the list is never
    // empty.
    lines.append(text.mid(start));
    return lines;
}

// Column (0-based) of the first "#" not inside quotes, -1 when none. A "#" is inside quotes
// when a double quote stands anywhere before it and another anywhere after it.
qsizetype commentColumn(const QString& line)
{
    const qsizetype firstQuote = line.indexOf(QLatin1Char('"'));
    const qsizetype lastQuote = line.lastIndexOf(QLatin1Char('"'));
    qsizetype pos = line.indexOf(QLatin1Char('#'));
    // In SHOW_MESSAGE "a#b" # note the quotes stand at 13 and 17, so the "#" at 15 is skipped and
    // the one at 19 is returned. With a single quote both positions are equal and nothing counts
    // as quoted.
    while (pos >= 0 && firstQuote >= 0 && firstQuote < pos && pos < lastQuote)
        pos = line.indexOf(QLatin1Char('#'), pos + 1);
    return pos;
}

constexpr qsizetype kLineMax = 64 * 1024;   // characters of one script line
constexpr size_t kLinesMax = 32767;         // entries a signed 16-bit index counts

} // namespace
} // namespace kiv::scripts

using namespace kiv::scripts;

int16_t Script_Get_Command_Code(const QString& keyword)
{
    static const char* const words[] = {
        "BL_ID", "BAUD", "SCAN_ALL", "MODULE_SELECT", "MODULE_STOP", "MODULE_START", "MODULE_KIV_STOP",
        "MODULE_KIV_START", "WAIT", "SHOW_MESSAGE", "DOWNLOAD", "CAN_WRITE", "CAN_READ", "CAN_READ_CF",
        "CAN_RESET", "WRITE_BL_ID", "WRITE_BAUD", "WRITE_MODULE_NAME", "WRITE_HW_BL", "RESET_SETTINGS",
        "EEPROM_WRITE", "EEPROM_READ", "FACTORYDATA_WRITE", "SET_MCU_TYPE",
    };
    // The code is the position in the list plus one, so the order of the words must match the SC_
    // constants and the bound of 24 the number of words. The keyword has to be upper-case already.
    for (int i = 0; i < 24; ++i)
        if (keyword == QLatin1String(words[i]))
            return int16_t(i + 1);
    return -1;
}

bool Script_Next_Is_Not_CAN_READ()
{
    // Starts at the entry after the current step, or at 0 if the step is negative, and passes over
    // comment entries with code 0. The end of the script counts as "not CAN_READ", as does
    // CAN_READ_CF.
    for (size_t i = size_t(std::max<int>(gScript_Step + 1, 0)); i < gScript_Commands.size(); ++i) {
        const int16_t code = gScript_Commands[i].Code;
        if (code != 0)
            return code != SC_CAN_READ;
    }
    return true;
}

void Script_Show_Lines()
{
    if (gScriptsVisible == 0)
        return;
    QString scratch;
    Script_Write_Log(kCrLf + LNG_Get_Text(2957) + kCrLf + kCrLf, kScriptBlack, false, scratch);
    for (const Script_Command& c : gScript_Commands)
        if (c.Code != 0)
            Script_Write_Log(quoted(c.Line) + kCrLf, kScriptBlack, false, scratch);
    kiv::scripts::scriptWindowShowTable();
}

int16_t Read_Script_File(QString& fileName, int16_t& silent, QString& scriptText, int16_t& fromS19,
                         QString& errorText)
{
    ParseContext ctx(errorText);
    {
        QString dtErr;
        if (!buildDTypes(QString::fromLatin1(kDTypesText), ctx.dtypes, dtErr)) {
            ctx.fail(dtErr);
            return 6;
        }
    }
    ScriptCommandTable table;
    table.reserve(51);
    // Cleared before the sources are read, so an early return does not leave the commands of a
    // previous script behind.
    gScript_Commands.clear();

    if (!File_Exists(fileName) && scriptText.isEmpty()) {
        // an empty path names nothing that could be missing: say what to give
        ctx.fail((fileName.trimmed().isEmpty() ? LNG_Get_Text(4571) : LNG_Get_Text(2956) + fileName) + kCrLf);
        return 6;
    }
    // silent holds back the progress notes and the table display; errors reported through ctx.fail
    // are still logged.
    if (silent == 0) {
        ctx.note(LNG_Get_Text(2972));
        ctx.note(scriptText.isEmpty() ? Get_Path_Name(fileName) : QStringLiteral("Textbox"));
        ctx.note(LNG_Get_Text(2973) + kCrLf);
    }

    // A line longer than kLineMax or an entry beyond what a 16-bit index counts stops the
    // collection with a parse error; the table then stays empty.
    QString collectError;
    // A passed text takes precedence over the file, whatever the file name ends in.
    const bool fromFile = scriptText.isEmpty() && fileName.right(4).toUpper() != QLatin1String(".S19");
    size_t emptyBeyond = 0;   // empty file lines past the last entry a 16-bit index counts
    auto collect = [&](const QString& line, qsizetype length) -> bool {
        // Counts the empty lines that were not stored as well, so messages name the real line.
        const size_t lineNo = table.size() + emptyBeyond + 1;
        if (length > kLineMax) {
            collectError = LNG_Get_Text(3670).arg(lineNo).arg(kLineMax);
            return false;
        }
        if (table.size() >= kLinesMax) {
            // Past the limit, empty file lines are counted but not stored, because empty lines at
            // the end are dropped anyway. If text follows them, it is refused with its true line
            // number.
            if (fromFile && line.isEmpty()) {
                ++emptyBeyond;
                return true;
            }
            collectError = LNG_Get_Text(3671).arg(kLinesMax).arg(lineNo);
            return false;
        }
        // Doubles the space from 51 entries upwards, but never asks for more than kLinesMax.
        if (table.size() == table.capacity())
            table.reserve(std::min(table.capacity() * 2, kLinesMax));
        Script_Command c;
        c.Line = line;
        table.push_back(std::move(c));
        return true;
    };
    if (!scriptText.isEmpty()) {
        // The length handed over is the one before trimming, so blanks count towards kLineMax.
        for (const QString& chunk : textLines(scriptText))
            if (!collect(trimBlank(chunk), chunk.size()))
                break;
    } else if (fromFile) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            ctx.fault(file.errorString() + QStringLiteral(": ") + quoted(fileName));
            return 6;
        }
        fileLines(file.readAll(), kLineMax, collect);
        // empty lines at the end of a file are not entries
        while (!table.empty() && table.back().Line.isEmpty())
            table.pop_back();
    } else {
        // Also tells the caller that the script came out of an S19 file.
        fromS19 = 1;
        QStringList records;
        if (s19_Read_S0(fileName, records) != 0) {
            ctx.fail(LNG_Get_Text(2931) + records.value(0) + kCrLf);
        } else {
            bool going = true;
            for (QString record : records) {
                QString decoded;
                if (s19_Check_Line(record, decoded, QStringLiteral("S0"), 0) != 0) {
                    ctx.fail(LNG_Get_Text(2932) + decoded + kCrLf);
                    break;
                }
                const QString marker = QString::fromLatin1(kS0MarkerScript);
                // S0 records without the script marker are passed over. The text after the marker
                // is split at ";", so "WAIT 100;SCAN_ALL" gives two entries.
                if (!decoded.startsWith(marker))
                    continue;
                // The result is kept in going, because the break leaves only this inner loop and
                // the loop over the records has to stop too.
                for (const QString& chunk : decoded.mid(marker.size()).split(QLatin1Char(';')))
                    if (!(going = collect(trimBlank(chunk), chunk.size())))
                        break;
                if (!going)
                    break;
            }
        }
    }
    if (!collectError.isEmpty()) {
        ctx.fail(collectError + kCrLf);
        gScript_Commands.clear();
        return 6;
    }
    ctx.fromS19 = fromS19 == 1;
    ctx.fileName = fileName;

    if (!table.empty() && !ctx.error) {
        // Parsing ends after the first entry with an error. Later entries stay in the table with
        // their line but without a code from this loop.
        for (size_t i = 0; i < table.size() && !ctx.error; ++i) {
            Script_Command& cmd = table[i];
            ctx.index = int(i);
            if (cmd.Line.isEmpty() || cmd.Line.startsWith(QLatin1Char('#'))) {
                // Comments and empty lines remain entries with code 0, so the table index keeps
                // matching the line order.
                cmd.Code = 0;
                cmd.CommentPos = 1;
                continue;
            }
            QString line = cmd.Line;
            const qsizetype hash = commentColumn(line);
            if (hash >= 0) {
                line = trimCtrl(line.left(hash));
                // The column is stored counting from 1 and capped, since a line may hold up to
                // 65536 characters and the field has 16 bits.
                cmd.CommentPos = int16_t(std::min<qsizetype>(hash + 1, 32767));
            }
            cmd.Text = line;
            // Happens when only blanks or control characters stand before the "#", for example a
            // tab in a passed text.
            if (line.isEmpty()) {
                ctx.fail(LNG_Get_Text(2933) + QString::number(i) + LNG_Get_Text(2934) + kCrLf);
                gScript_Commands = std::move(table);
                return 6;
            }
            // Only a space ends the keyword. "wait 500" gives the keyword "WAIT" and "500" as both
            // raw and pt.
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            const QString keyword = (blank < 0 ? line : line.left(blank)).toUpper();
            const QString raw = blank < 0 ? QString() : line.mid(blank + 1);
            const QString pt = trimBlank(raw.toUpper());
            cmd.Code = Script_Get_Command_Code(keyword);
            if (cmd.Code == -1)
                ctx.fail(LNG_Get_Text(2952) + quoted(cmd.Text) + kCrLf);
            else
                parseKeyword(ctx, cmd, pt, raw);
        }
    }

    // Moved even after an error, so the entries read so far can be shown.
    gScript_Commands = std::move(table);
    if (gScript_Commands.empty()) {
        if (silent == 0) {
            QString scratch;
            // Logged with a scratch string, so the caller's errorText does not receive this
            // message; the result 7 reports the empty script.
            Script_Write_Log(LNG_Get_Text(2953) + fileName + LNG_Get_Text(2954) + kCrLf, kScriptRed, true, scratch);
        }
        return 7;
    }
    if (silent == 0) {
        if (!ctx.error)
            ctx.note(LNG_Get_Text(2955) + kCrLf);
        // The lines are shown after a failed parse too; only the success note depends on the error
        // flag.
        Script_Show_Lines();
    }
    return ctx.error ? 6 : 0;
}
