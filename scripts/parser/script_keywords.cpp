// The keyword handlers of the parser: parameter checks and what each keyword stores.
#include "can/can_baud_table.h"
#include "scripts/parser/script_numbers.h"
#include "scripts/parser/script_parse_context.h"
#include "scripts/script_factory_data_port.h"
#include "scripts/script_log.h"
#include "scripts/script_parser.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/general_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>

namespace kiv::scripts {
namespace {

// Checks the parameter text of one script keyword and stores the result in the fields of its
// Script_Command. parseKeyword picks the handler by cmd.Code; the upper-cased text pt serves
// comparisons and numbers, the unchanged text raw is used where letter case must survive, as in
// messages and file paths. Handlers return nothing: a problem is logged and sets ctx.error,
// usually through ParseContext::fail, and the parser's loop stops after that entry. Numbers stay
// text in Param1 to Param3. The factory data handler also loads the shared gScript_FactoryData
// while parsing.
QString T(int16_t id) { return LNG_Get_Text(id); }

void parseBlId(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    if (pt.isEmpty()) {
        ctx.fail(T(2938) + quoted(cmd.Text) + kCrLf);
        return;
    }
    const QStringList fields = pt.split(QLatin1Char(','));
    QString idText = fields[0];
    QString hex;
    int32_t extended = 0;
    int32_t nibble = 0;
    const int32_t r = Parse_BL_ID_Text(idText, hex, extended, nibble);
    if (r != 0) {
        ctx.fail(T(2936) + quoted(cmd.Text) + QStringLiteral(" => ") + QString::number(r) + kCrLf + T(2937) + kCrLf);
        return;
    }
    cmd.Param1 = hex;
    if (fields.size() < 2) {
        cmd.Param2 = QString::number(extended);
    } else {
        // Only the leading number counts, so "1ABC" gives 1 and a field without a number gives 0.
        // That 0 is refused when the ID text itself already yielded a non-zero extended value.
        const double v = leadingValue(fields[1]);
        if (v == 0 && extended != 0) {
            ctx.fail(T(2935) + quoted(cmd.Text) + kCrLf);
            return;
        }
        cmd.Param2 = QString::number(v, 'g', 15);
    }
    cmd.Param3 = QString::number(nibble);
}

void parseBaud(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    QVariant value = pt;
    // Preset to a non-empty text, so the lookup counts as successful only if the call clears it.
    QString err = QStringLiteral("?");
    int16_t user = 0;
    const QVariant nr = Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, value, err, user);
    if (!err.isEmpty()) {
        ctx.fail(T(2939) + quoted(cmd.Text) + kCrLf);
        return;
    }
    cmd.Param1 = QString::number(nr.toInt());
}

void parseModuleSelect(ParseContext& ctx, Script_Command& cmd, const QString& pt, const QString& raw)
{
    const qsizetype eq = pt.indexOf(QLatin1Char('='));
    if (eq < 0) {
        ctx.fail(T(2947) + quoted(cmd.Text) + kCrLf);
        return;
    }
    // The values come from raw to keep their letter case, while the criterion is compared in pt.
    // pt is raw upper-cased and trimmed, so the "=" found there exists in raw too.
    const QString after = raw.mid(raw.indexOf(QLatin1Char('=')) + 1);
    cmd.Values.clear();
    // Splitting an empty text would give one empty value; with this test "MODULNAME=" leaves
    // Values empty.
    if (!after.isEmpty()) {
        for (const QString& v : after.split(QLatin1Char(','))) {
            // Trimming comes before the quotes are removed, so blanks inside quotes survive: the
            // value " Ab " in quotes keeps both blanks, unquoted it becomes "Ab".
            QString value = trimCtrl(v);
            value.remove(QLatin1Char('"'));
            cmd.Values.append(value);
        }
    }
    const QString criterion = pt.left(eq).trimmed();
    if (criterion == QLatin1String("GTN")) {
        cmd.Param1 = QStringLiteral("0");
        // Each bad value is reported by itself. "GTN=5,,7" fails once, because the empty middle
        // value is no number.
        for (const QString& v : cmd.Values)
            if (!isNumber(v))
                ctx.fail(T(2943) + quoted(cmd.Text) + T(2944) + kCrLf);
    } else if (criterion == QLatin1String("BEZEICHNUNG")) {
        cmd.Param1 = QStringLiteral("1");
    } else if (criterion == QLatin1String("MODULNAME")) {
        cmd.Param1 = QStringLiteral("2");
    } else {
        ctx.fail(T(2945) + quoted(cmd.Text) + kCrLf);
    }
}

void parseWait(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    if (!isNumber(pt)) {
        ctx.fail(T(2941) + quoted(cmd.Text) + T(2942) + kCrLf);
        return;
    }
    const auto v = numberValue(pt);
    // The limits are those of a signed 32-bit integer and apply after rounding: 2147483647.4 still
    // fits, 2147483647.5 rounds up and is a fault. "&HFFFFFFFF" reads as 4294967295 and is a fault
    // as well.
    if (!v || roundEven(*v) > 2147483647.0 || roundEven(*v) < -2147483648.0) {
        ctx.fault(QStringLiteral("Overflow: ") + quoted(cmd.Text));
        return;
    }
    cmd.Param1 = wholeText(*v);
    // A warning only: ctx.error stays unset and the value is kept. Exactly 10000 gives no warning.
    if (*v > 10000)
        ctx.note(T(2940) + quoted(cmd.Text) + kCrLf, true);
}

// The path with "\" read as a folder separator; when it does not exist as written, the
// same path matched component by component without regard to case. "" when none exists.
QString findFile(const QString& written)
{
    QString path = written;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The spelling as written is tried first, so an exact match wins over a name that differs only
    // in case.
    if (File_Exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A relative path is searched from the current directory, and found then starts empty so that
    // the result stays relative.
    QDir dir = absolute ? QDir::root() : QDir::current();
    QString found = absolute ? QStringLiteral("/") : QString();
    for (int i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        QString match;
        // The directory listing below leaves these two out, so they are taken over without a
        // search.
        if (parts[i] == QLatin1String(".") || parts[i] == QLatin1String("..")) {
            match = parts[i];
        } else {
            // Only the last component may be a file; the ones before it must be directories. The
            // first entry that matches without regard to case is taken.
            const QStringList entries =
                dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString& e : entries)
                if (e.compare(parts[i], Qt::CaseInsensitive) == 0) {
                    match = e;
                    break;
                }
        }
        if (match.isEmpty())
            return {};
        // With a folder "data" holding "fw.s19", the text "Data\FW.S19" grows from "data" to
        // "data/fw.s19". No separator is added at the start or after the root "/".
        found += (found.isEmpty() || found.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + match;
        if (!last && !dir.cd(match))
            return {};
    }
    return File_Exists(found) ? found : QString();
}

void parseDownload(ParseContext& ctx, Script_Command& cmd, const QString& raw)
{
    QString written = raw;
    written.remove(QLatin1Char('"'));
    const QStringList fields = trimBlank(written).split(QLatin1Char(','));
    QString file = fields[0].trimmed();
    bool carrier = false;
    // A script carried by an S19 file may leave the name out or repeat that file's own name; both
    // mean the carrying file. A bare name is placed in the carrying file's folder, and a name with
    // a separator is kept.
    if (ctx.fromS19) {
        const QString s = ctx.fileName;
        if (file.isEmpty()) {
            file = s;
            carrier = true;
        } else if (file.toUpper() == s.toUpper()) {
            file = s;
            carrier = true;
        } else if (!file.contains(QLatin1Char('\\')) && !file.contains(QLatin1Char('/'))) {
            const QString folder = Get_Path_Folder(s);
            const QChar sep = s.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
            file = folder.isEmpty() ? file : folder + sep + file;
        }
        const bool all = fields.size() > 1 && fields[1].trimmed().toUpper() == QLatin1String("ALL");
        // The command text is rebuilt with the resolved name before the checks below, so the
        // stored line and later messages quote the resolved file instead of an empty or bare name.
        cmd.Line = QStringLiteral("DOWNLOAD \"") + file + QLatin1Char('"') + (all ? QStringLiteral(",ALL") : QString());
        cmd.Text = cmd.Line;
    }
    if (!carrier) {
        const QString found = findFile(file);
        if (found.isEmpty())
            ctx.fail(T(2950) + trimBlank(written) + kCrLf);
        else
            file = found;
    }
    // Runs even when the file was not found, so one line can report both problems.
    if (!file.toUpper().endsWith(QLatin1String(".S19")))
        ctx.fail(T(2948) + quoted(cmd.Text) + T(2949) + kCrLf);
    cmd.Param1 = file;
    // Param2 is written only if a second field exists: "ALL" in any case gives "ALL", anything
    // else "0".
    if (fields.size() > 1)
        cmd.Param2 = fields[1].trimmed().toUpper() == QLatin1String("ALL") ? QStringLiteral("ALL") : QStringLiteral("0");
}

void parseCanRead(ParseContext& ctx, Script_Command& cmd, const QString& pt, bool cf)
{
    const qsizetype comma = pt.indexOf(QLatin1Char(','));
    if (comma < 0) {
        ctx.fail(T(cf ? 3076 : 2951) + quoted(cmd.Text) + kCrLf);
        return;
    }
    // The first comma splits the parameters: the number before it goes to Param1, everything after
    // it is handed on as one CAN message. A bad number does not stop the message from being
    // checked.
    cmd.Param1 = pt.left(comma);
    if (!isNumber(cmd.Param1))
        ctx.fail(T(cf ? 3074 : 2996) + quoted(cmd.Text) + kCrLf + T(cf ? 3075 : 2995));
    QString rest = pt.mid(comma + 1);
    // The called function receives ctx.errorText itself, so only the flag has to be set here.
    if (Script_Parse_CAN_Message(rest, cmd, ctx.errorText, cf ? -1 : 0) != 0)
        ctx.error = true;
}

void parseHwBl(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    const QStringList fields = pt.split(QLatin1Char(','));
    if (pt.isEmpty() || fields.size() != 2) {
        ctx.fail(T(2977) + quoted(cmd.Text) + kCrLf + T(2978) + kCrLf);
        return;
    }
    if (!isNumber(fields[0]) || !isNumber(fields[1])) {
        ctx.fail(T(2976) + quoted(cmd.Text) + kCrLf);
        return;
    }
    // A text can pass isNumber and still have no value, for example nine significant "&H" digits.
    // The -1 makes it fail the range tests of 0 to 19 and 0 to 7.
    const double port = numberValue(fields[0]).value_or(-1);
    const double bit = numberValue(fields[1]).value_or(-1);
    if (port < 0 || port > 19)
        ctx.fail(T(2974) + quoted(cmd.Text) + kCrLf);
    if (bit < 0 || bit > 7)
        ctx.fail(T(2975) + quoted(cmd.Text) + kCrLf);
    cmd.Param1 = fields[0];
    cmd.Param2 = fields[1];
}

void parseFactoryData(ParseContext& ctx, Script_Command& cmd, const QString& pt)
{
    if (pt.isEmpty()) {
        ctx.fail(T(3010) + quoted(cmd.Text) + kCrLf);
        return;
    }
    const QStringList fields = pt.split(QLatin1Char(','));
    if (fields.size() != 3) {
        ctx.fail(T(3009) + quoted(cmd.Text) + kCrLf);
        return;
    }
    ScriptFactoryDataPort& port = scriptFactoryDataPort();
    QString dbErr;
    if (port.readPartList(gScript_FactoryData, dbErr) != 0) {
        ctx.fail(T(3008) + quoted(cmd.Text) + kCrLf);
        return;
    }
    const QString partNumber = fields[0].trimmed();
    int found = -1;
    for (size_t i = 0; i < gScript_FactoryData.Liste.size(); ++i)
        if (gScript_FactoryData.Liste[i].Teilenummer.toUpper() == partNumber) {
            found = int(i);
            break;
        }
    if (found < 0) {
        ctx.fail(QStringLiteral("Teilenummer nicht gefunden: ") + quoted(cmd.Text) + kCrLf);
        return;
    }
    // An index into gScript_FactoryData.Liste, valid only while that list keeps its order.
    cmd.Param1 = QString::number(found);
    cmd.Param2 = fields[1].trimmed();
    cmd.Param3 = fields[2].trimmed();
    const QString tnr = gScript_FactoryData.Liste[size_t(found)].Teilenummer;
    // readRecord is handed the whole structure, so the list is copied before the call and put back
    // after it. The index in Param1 then still points at the same part.
    const auto list = gScript_FactoryData.Liste;
    const bool recordRead = port.readRecord(tnr, gScript_FactoryData, dbErr) == 0;
    gScript_FactoryData.Liste = list;
    const bool quantityOk = isNumber(cmd.Param3);
    // No return yet: the reads below still run, so a database problem is reported along with the
    // bad quantity.
    if (!quantityOk)
        ctx.fail(T(3007) + quoted(cmd.Text) + kCrLf);
    // Set after readRecord and before readLogData, since both calls work on this same structure
    // and the order number has to be in place for the second.
    gScript_FactoryData.Fertigungsauftrag = cmd.Param2;
    const bool logRead = recordRead && port.readLogData(tnr, gScript_FactoryData, dbErr) == 0;
    if (!recordRead || !logRead) {
        ctx.fail(T(3006) + quoted(cmd.Text) + kCrLf);
        return;
    }
    if (!quantityOk)
        return;
    const double quantity = numberValue(cmd.Param3).value_or(0);
    const int logged = gScript_FactoryData.Stueck_Geloggt;
    // With 50 pieces logged a quantity of 49 is refused and 50 passes. A quantity whose value
    // cannot be held became 0 above and is refused too.
    if (quantity <= 0 || quantity < logged) {
        ctx.fail(T(3005) + quoted(cmd.Text) + kCrLf + QStringLiteral("Auftrag ist bereits voll: ") + QString::number(logged) +
                 QStringLiteral(" / ") + cmd.Param3);
        return;
    }
    // The note appears once per parse, however many such commands the script holds.
    if (!ctx.factoryDataSeen) {
        ctx.factoryDataSeen = true;
        ctx.note(T(3027) + kCrLf);
    }
    Script_Write_Log(QStringLiteral("Z") + QString::number(ctx.index) + QStringLiteral(" TNR:") + tnr +
                         QStringLiteral(" FA: ") + cmd.Param2 + QStringLiteral(" S/N: ") +
                         QString::number(gScript_FactoryData.Seriennummer) + QStringLiteral(" (") +
                         QString::number(logged) + QStringLiteral(" / ") + cmd.Param3 + QStringLiteral(")") + kCrLf,
                     kScriptBlack, true, ctx.errorText);
}

} // namespace

void parseKeyword(ParseContext& ctx, Script_Command& cmd, const QString& pt, const QString& raw)
{
    switch (cmd.Code) {
    case SC_BL_ID:
    case SC_WRITE_BL_ID: parseBlId(ctx, cmd, pt); break;
    case SC_BAUD:
    case SC_WRITE_BAUD: parseBaud(ctx, cmd, pt); break;
    case SC_MODULE_SELECT: parseModuleSelect(ctx, cmd, pt, raw); break;
    case SC_WAIT: parseWait(ctx, cmd, pt); break;
    case SC_SHOW_MESSAGE:
    case SC_WRITE_MODULE_NAME:
        cmd.Param1 = raw;
        cmd.Param1.remove(QLatin1Char('"'));
        break;
    case SC_DOWNLOAD: parseDownload(ctx, cmd, raw); break;
    case SC_CAN_WRITE: {
        // pt is const, so the call gets a copy of its own.
        QString text = pt;
        if (Script_Parse_CAN_Message(text, cmd, ctx.errorText, 0) != 0)
            ctx.error = true;
        break;
    }
    case SC_CAN_READ: parseCanRead(ctx, cmd, pt, false); break;
    case SC_CAN_READ_CF: parseCanRead(ctx, cmd, pt, true); break;
    case SC_WRITE_HW_BL: parseHwBl(ctx, cmd, pt); break;
    case SC_EEPROM_WRITE: parseEepromWrite(ctx, cmd, pt); break;
    case SC_EEPROM_READ: parseEepromRead(ctx, cmd, pt, raw); break;
    case SC_FACTORYDATA_WRITE: parseFactoryData(ctx, cmd, pt); break;
    case SC_SET_MCU_TYPE: parseSetMcuType(ctx, cmd, pt); break;
    default: break; // keywords without parameters
    }
}

} // namespace kiv::scripts
