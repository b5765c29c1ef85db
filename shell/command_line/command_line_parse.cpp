/*
 * Reads the split arguments into the command-line globals and gives back an exit code with its
 * report text. The first argument alone picks the mode: a flashing run, an S0 stamping run or the
 * normal start, each with its own loop. Parse_Command_Line runs the parse, makes prompts follow
 * the batch modes and ends the process on a code other than 0, so a return to its caller means
 * success. Values stored before a refusal stay stored.
 */
#include "shell/command_line/command_line_parse.h"

#include "shell/command_line/command_line.h"
#include "shell/command_line/process_arguments.h"
#include "shell/helpers/batch_exit.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_port.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>
#include <cstdio>

namespace kiv::cmdline {

namespace {

// A number (any numeric text) within [low, high], rounded to an integer (halves to even).
bool numberIn(const QString& text, double low, double high, int& value)
{
    // The range is checked before rounding: with a high limit of 63, 63.4 is refused although it
    // would round to 63. Within the range 2.5 gives 2 and 3.5 gives 4.
    const std::optional<double> v = kiv::helpers::numericValue(text);
    if (!v || *v < low || *v > high)
        return false;
    value = kiv::helpers::roundHalfEven(*v);
    return true;
}

// A text of hex digits only (no sign, no "0x").
bool plainHex(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127)
            return false;
    return true;
}

// The bit-timing code of a baud-table name; false for a name the table lacks.
bool baudCode(const QString& name, int32_t& code)
{
    QVariant value = name;
    // The error text starts non-empty and only a lookup that clears it counts as success, so a
    // call that leaves it untouched is a failure.
    QString err = QStringLiteral("-");
    int16_t user = 0;
    const QVariant result = settingsPort().baudTextToCode(value, err, user);
    if (!err.isEmpty())
        return false;
    code = result.toInt();
    return true;
}

ParseOutcome fail(int code, const QString& text = {})
{
    return ParseOutcome{code, text};
}

ParseOutcome parseNormal(const QStringList& args)
{
    // Slashes are removed and case is ignored, so "/kiv" and "KIV" are the same word. Words that
    // match nothing are passed over without an error.
    for (const QString& arg : args) {
        const QString word = arg.toUpper().remove(u'/');
        if (word == QLatin1String("KIV")) {
            gKivMode = 1;
        } else if (word == QLatin1String("FLASHER")) {
            gStartMode = 1;
        } else if (word == QLatin1String("PRODUKTION")) {
            gStartMode = 2;
            gKivMode = 1;
            gProductionActive = 1;
            // The flag in memory is 1 for this run, while the value written to the settings is 0.
            Save_Config_INI(QStringLiteral("ProductionActive"), 0);
        }
    }
    return {};
}

ParseOutcome parseFlashing(const QStringList& args)
{
    // Lets /BL_ID_EXT win in either order: given later it overwrites the value derived from
    // /BL_ID, given earlier this flag keeps /BL_ID from replacing it.
    bool blIdExtGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString sw = arg.toUpper();
        // Moves the loop index onto the value, so the loop does not read it again as a switch.
        // Whatever follows is taken, even a text starting with a slash; at the end of the list the
        // value is empty.
        auto value = [&]() -> QString {
            ++i;
            return i < args.size() ? args[i] : QString();
        };
        if (sw == QLatin1String("/S19_FILE")) {
            gCmdS19File = value();
            if (!File_Exists(gCmdS19File))
                return fail(32, gCmdS19File);
        } else if (sw == QLatin1String("/MODULE")) {
            const QString v = value();
            if (v.toUpper() != QLatin1String("ALL"))
                return fail(38, v);
            gCmdModule = v;
        } else if (sw == QLatin1String("/IGNORE_MODULE_CHECK")) {
            gIgnoreModuleCheck = true;
        } else if (sw == QLatin1String("/BL_ID")) {
            QString text = value();
            QString valueText;
            int32_t extended = 0, nibble = 0;
            // A result other than 0 is used directly as the exit code.
            const int32_t r = Parse_BL_ID_Text(text, valueText, extended, nibble);
            if (r != 0)
                return fail(int(r));
            bool ok = false;
            // ok becomes true only through toUInt, so a text with other characters, or one beyond
            // 32 bits, ends in code 34.
            gCmdBlId = plainHex(valueText) ? int32_t(valueText.toUInt(&ok, 16)) : 0;
            if (!ok)
                return fail(34);
            gCmdBlIdNibble = nibble;
            if (!blIdExtGiven)
                gCmdBlIdExt = extended;
        } else if (sw == QLatin1String("/BL_ID_EXT")) {
            gCmdBlIdExt = 1;
            blIdExtGiven = true;
        } else if (sw == QLatin1String("/BAUDRATE")) {
            const QString v = value();
            int32_t code = 0;
            if (!baudCode(v, code))
                return fail(36, v.toUpper());
            gCmdBaudCode = code;
        } else if (sw == QLatin1String("/SCRIPT")) {
            gCmdScriptFile = value();
            if (!File_Exists(gCmdScriptFile))
                return fail(64, gCmdScriptFile);
        } else if (sw == QLatin1String("/LOG")) {
            gCmdLogFile = value();
            // a name the system's encoding does not read would be written as another file
            if (!argumentIsExact(i)) {
                ParseOutcome out = fail(69, LNG_Get_Text(2612) + QStringLiteral("\r\n") + LNG_Get_Text(5401).arg(gCmdLogFile));
                // Without this flag the report would go through Cmd_Exit_Report, whose case 69
                // ignores the text and would lose the file name.
                out.reportIsWhole = true;
                return out;
            }
            // Compares the last four characters: "run.Log" passes, "run.log1" does not.
            const QString ending = gCmdLogFile.right(4).toUpper();
            if (ending != QLatin1String(".LOG") && ending != QLatin1String(".TXT"))
                return fail(69, gCmdLogFile);
        } else if (sw == QLatin1String("/NOLOG")) {
            gCmdLogFile = QStringLiteral("NO");
        } else if (sw == QLatin1String("/LNGID")) {
            // The value has no effect here but must be consumed, or it would be taken as an
            // unknown argument and end the run with code 52.
            value();
        } else if (sw == QLatin1String("/INTERFACE")) {
            const std::optional<double> v = kiv::helpers::numericValue(value());
            int16_t n = -1;
            if (!v || !settingsPort().adapterNumberAccepted(*v, n))
                return fail(80);
            gCmdInterface = n;
        } else if (sw == QLatin1String("/DEVICENAME")) {
            gCmdDeviceName = value();
        } else if (sw == QLatin1String("/NETNAME")) {
            gCmdNetName = value();
        } else if (sw == QLatin1String("/SH_NETNUMBER")) {
            int n = -1;
            if (!numberIn(value(), 0, 1000, n))
                return fail(85);
            gCmdSontheimNet = int16_t(n);
        } else if (sw == QLatin1String("/NETHANDLE")) {
            QString v = value();
            int n = -1;
            // Numeric text is read as decimal, other text as hexadecimal with or without "0x". In
            // the hexadecimal branch 0x62 is 98, the highest handle accepted, and 0x63 is refused.
            if (kiv::helpers::numericValue(v)) {
                if (!numberIn(v, 0, 98, n))
                    n = -1;
            } else {
                v.remove(QStringLiteral("0x"));
                bool ok = false;
                const uint h = plainHex(v) ? v.toUInt(&ok, 16) : 0;
                // Values that do not fit an int become -1 before the cast, so the range check
                // below rejects them.
                n = ok && h <= 0x7FFFFFFF ? int(h) : -1;
            }
            if (n < 0 || n > 98)
                return fail(82);
            gCmdNetHandle = int16_t(n);
        } else if (sw == QLatin1String("/CHANNELINDEX")) {
            int n = -1;
            if (!numberIn(value(), 0, 63, n))
                return fail(88);
            gCmdChannelIndex = int16_t(n);
        } else if (sw == QLatin1String("/FLASH_CMD") || arg.isEmpty()) {
            // The mode switch is itself the first element of args, so the loop has to let it pass.
            continue;
        } else if (sw == QLatin1String("/?")) {
            // Help travels as a code other than 0, which stops the parse; a faulty argument before
            // it is reported instead.
            return fail(144, helpText());
        } else {
            // A word without a slash gets an additional text, as it may be a stray value rather
            // than a misspelt switch.
            QString report = arg;
            if (!arg.startsWith(u'/'))
                report += LNG_Get_Text(2739);
            return fail(52, report);
        }
    }
    // Checked after the loop because the switches may come in any order; either of the two files
    // is enough.
    if (gCmdS19File.isEmpty() && gCmdScriptFile.isEmpty())
        return fail(48);
    // -1 marks an identifier that was not given. The three values belong together and are replaced
    // as a set.
    if (gCmdBlId == -1) {
        gCmdBlId = 0x1FFFFFF0;
        gCmdBlIdExt = 1;
        gCmdBlIdNibble = 0;
    }
    // Filled in after the loop, so a switch written with an empty value gets the default as well.
    if (gCmdDeviceName.isEmpty())
        gCmdDeviceName = QStringLiteral("PCAN_USB");
    if (gCmdNetName.isEmpty())
        gCmdNetName = QStringLiteral("ANALYZER");
    return {};
}

ParseOutcome parseGenerateS0(const QStringList& args)
{
    bool ioDefGiven = false;
    // Unlike the flashing parse, this loop ignores switches it does not know, which also lets
    // /GENERATE_S0 itself pass.
    for (int i = 0; i < args.size(); ++i) {
        const QString sw = args[i].toUpper();
        auto value = [&]() -> QString {
            ++i;
            return i < args.size() ? args[i] : QString();
        };
        if (sw == QLatin1String("/S19_FILE")) {
            gGenS0S19File = value();
            if (!File_Exists(gGenS0S19File))
                return fail(32, gGenS0S19File);
        } else if (sw == QLatin1String("/IO_DEF_NAME")) {
            const QString name = value();
            ioDefGiven = true;
            gGenS0IoDefFile = ioDefPath(name);
            // An empty path means the name was refused, so the report shows the name; below it
            // shows the full path that was looked for.
            if (gGenS0IoDefFile.isEmpty())
                return fail(112, name);
            if (!File_Exists(gGenS0IoDefFile))
                return fail(112, gGenS0IoDefFile);
        } else if (sw == QLatin1String("/LIB_VERSION")) {
            gGenS0LibVersion = value();
            if (!kiv::helpers::numericValue(gGenS0LibVersion))
                return fail(119, gGenS0LibVersion);
        } else if (sw == QLatin1String("/BAUDRATE")) {
            const QString v = value();
            int32_t code = 0;
            if (!baudCode(v, code))
                return fail(36, v.toUpper());
            gGenS0BaudName = v;
        } else if (sw == QLatin1String("/SW_VERSION")) {
            gGenS0SwVersion = value();
        }
    }
    // Each check overwrites the code of the one before, so the last missing value is reported:
    // with no switch given at all the result is 118, not 48.
    int code = 0;
    if (gGenS0S19File.isEmpty())
        code = 48;
    if (gGenS0BaudName.isEmpty())
        code = 51;
    if (!ioDefGiven || gGenS0IoDefFile.isEmpty())
        code = 117;
    if (gGenS0LibVersion.isEmpty())
        code = 118;
    return fail(code);
}

} // namespace

QString ioDefPath(const QString& productName)
{
    // The product name may only form part of a file name; one with a path part gives an empty
    // result.
    if (productName.contains(u'/') || productName.contains(u'\\') || productName.contains(QStringLiteral("..")))
        return {};
    const QString fileName = QStringLiteral("IO_DEF_") + productName + QStringLiteral(".MDB");
    const QString exact = gDataPath + u'/' + fileName;
    if (QFileInfo(exact).isFile())
        return exact;
    // Finds a file whose name differs only in case, which matters on file systems that tell case
    // apart. The exact name was tried first and takes precedence.
    const QStringList entries = QDir(gDataPath).entryList(QDir::Files);
    for (const QString& entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return gDataPath + u'/' + entry;
    // Nothing matched: the path is returned anyway so that the caller can name it in its error.
    return exact;
}

ParseOutcome parseArguments(const QStringList& args)
{
    // An empty list gives an empty text here and leads to the normal start.
    const QString first = args.value(0).toUpper();
    if (first == QLatin1String("/FLASH_CMD")) {
        // Set before anything can fail, because Parse_Command_Line chooses the way of reporting by
        // this flag.
        gFlashCmdMode = 1;
        gKivMode = 0;
        gStartMode = 0;
        // Has to come before the parse, which tells missing values by their defaults, such as -1
        // for the identifier.
        resetFlashValues();
        // arguments beyond the room are never read: the run says so before anything else
        if (!droppedArguments().isEmpty()) {
            ParseOutcome out = fail(52, LNG_Get_Text(3664) + QString::number(droppedArguments().size()));
            out.reportIsWhole = true;
            return out;
        }
        return parseFlashing(args);
    }
    if (first == QLatin1String("/GENERATE_S0")) {
        gGenerateS0Mode = 1;
        return parseGenerateS0(args);
    }
    return parseNormal(args);
}

} // namespace kiv::cmdline

int Parse_Command_Line(QStringList& args, QString& reportText)
{
    const kiv::cmdline::ParseOutcome out = kiv::cmdline::parseArguments(args);
    // Comes after the parse, which sets the two flags, and before any exit. The predicate reads
    // them at each call, so it follows later changes.
    if (gFlashCmdMode == 1 || gGenerateS0Mode == 1)
        kiv::prompt::setBatchPredicate([] { return gFlashCmdMode == 1 || gGenerateS0Mode == 1; });
    reportText = out.reportText;
    if (out.code == 0)
        return 0;
    if (gFlashCmdMode == 1) {
        // Help is a requested result and goes to standard output; the exit then gets an empty
        // report.
        if (out.code == 144) {
            std::fputs(out.reportText.toLocal8Bit().constData(), stdout);
            std::fputs("\n", stdout);
            PreExitProcess(int16_t(out.code), QString());
        }
        // The report (code text and argument) goes to standard error.
        PreExitProcess(int16_t(out.code),
                       out.reportIsWhole ? out.reportText : Cmd_Exit_Report(out.code, out.reportText, QString()));
    }
    // Reached by a failed S0 run, as a flashing run has already ended above. No return follows, so
    // the function relies on PreExitProcess not coming back.
    PreExitProcess(int16_t(out.code), To_OEM_Text(Cmd_Exit_Report(out.code, out.reportText, QString())));
}
