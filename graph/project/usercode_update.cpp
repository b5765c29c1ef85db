/*
 * Brings a project's user_code.c and user_code.h up to a newer library version and carries tuned
 * lines of a generated source across the update. Update_Usercode_File reads the file, has
 * migrateUsercodeLines build the new text in memory, then backs up the old file and writes the
 * result; sourceTail and headerBlocks choose the blocks by family and old version.
 * Update_src_Files works apart from this in two calls, mode 0 before the generated source is
 * replaced and mode 1 after it, with the lines held in gEagleRunInfo between them.
 */
#include "graph/project/usercode_update.h"

#include "graph/graph_globals.h"
#include "graph/project/project_file_ops.h"
#include "graph/project/project_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>

namespace kiv::graph {

QString migrationMarker(const QString& tag) { return QStringLiteral("//================>>>>>>>>>>>> Added ") + tag; }

namespace {

const QString kSep = QStringLiteral("//") + QString(80, u'-');

bool hcs08(int16_t f) { return f == 2 || f == 6; }
bool hcs12x(int16_t f) { return f == 4 || f == 5; }

// An empty line and the marker, then the lines.
QStringList textBlock(const QString& tag, const QStringList& lines)
{
    QStringList out{QString(), migrationMarker(tag)};
    out += lines;
    return out;
}

// The frame of user_code.h text blocks: separators around the lines and a closing empty line.
QStringList headerBlock(const QString& tag, const QStringList& lines, bool openingSeparator = true)
{
    QStringList body;
    if (openingSeparator)
        body << kSep;
    body += lines;
    body << kSep << QString();
    return textBlock(tag, body);
}

// A group of declarations sharing one marker (written with the group's first declaration).
void declarationGroup(QStringList& out, const QStringList& lines, const QString& tag, const QStringList& keys)
{
    // The tag goes with the first key alone, which gives the group one marker; an empty tag also
    // leaves out the blank lines around the entry.
    for (int i = 0; i < keys.size(); ++i)
        Update_Usercode_Check_Line(out, lines, keys[i], QString(), i == 0 ? tag : QString());
}

void functionBlocks(QStringList& out, const QStringList& lines, const QString& tag, const QStringList& keys)
{
    // Each missing function gets its own marker and an empty body. The line break stays inside the
    // entry until migrateUsercodeLines splits it.
    for (const QString& k : keys)
        Update_Usercode_Check_Line(out, lines, k, QStringLiteral(" {\r\n}"), tag);
}

// The tests are cumulative, so a file passes each one above its version: family 4 at version 12
// passes those for 13, 48 and 62 and skips those for 3, 9, 11 and 12. Functions found in lines by
// the key search are left out.
QStringList sourceTail(const QStringList& lines, int16_t f, int16_t u)
{
    QStringList out;
    if (hcs08(f)) {
        if (u < 11) {
            functionBlocks(out, lines, QStringLiteral("V11"),
                           {QStringLiteral("void user_int_rx_sci(uint8_t data)"), QStringLiteral("void user_int_timer_1ms(void)")});
            // This block has a body and goes in by version alone, without the key search.
            out += textBlock(QStringLiteral("V11"),
                             {QStringLiteral("void user_int_adc(void) {  "), QString(),
                              QStringLiteral("  (void)bios_analog_get_channel_single(); // This function returns the 12bit ADC-value"),
                              QString(), QStringLiteral("}"), QString()});
        }
        if (u < 48)
            functionBlocks(out, lines, QStringLiteral("V48"), {QStringLiteral("void user_int_port(uint8_t k)")});
        if (u < 53)
            functionBlocks(out, lines, QStringLiteral("V53"), {QStringLiteral("void user_int_stat_sci(void)")});
    } else if (hcs12x(f)) {
        if (u < 3)
            functionBlocks(out, lines, QStringLiteral("V3"), {QStringLiteral("void user_int_rx_sci(uint8_t data)")});
        if (u < 9)
            functionBlocks(out, lines, QStringLiteral("V9"), {QStringLiteral("void user_int_ect(uint8_t ch)")});
        if (u < 11)
            functionBlocks(out, lines, QStringLiteral("V11"), {QStringLiteral("void user_int_rx_sci2(uint8_t data)")});
        if (u < 12)
            functionBlocks(out, lines, QStringLiteral("V12"),
                           {QStringLiteral("void user_int_timer_1ms(void)"), QStringLiteral("void user_defined_int_timer(void)")});
        if (u < 13)
            functionBlocks(out, lines, QStringLiteral("V13"), {QStringLiteral("void user_int_tx_sci2(void)")});
        if (u < 48)
            functionBlocks(out, lines, QStringLiteral("V48"),
                           {QStringLiteral("void user_int_rx_sci3(uint8_t data)"), QStringLiteral("void user_int_tx_sci3(void)"),
                            QStringLiteral("void user_int_rx_sci4(uint8_t data)"), QStringLiteral("void user_int_tx_sci4(void)"),
                            QStringLiteral("void user_int_rx_sci5(uint8_t data)"), QStringLiteral("void user_int_tx_sci5(void)")});
        if (u < 62)
            functionBlocks(out, lines, QStringLiteral("V62"), {QStringLiteral("void user_int_tx_sci0(void)")});
    } else if (f == 3) {
        if (u < 1)
            functionBlocks(out, lines, QStringLiteral("V1"),
                           {QStringLiteral("void user_can_message_receive(bios_can_msg_typ* msg)")});
    }
    return out;
}

// Blocks come in the order written here, not by version: family 2 at version 45 gets V48, V53,
// V58, V70 and then V47. The #define blocks depend on family and version alone, while a
// declaration is also skipped when lines already holds it.
QStringList headerBlocks(const QStringList& lines, int16_t f, int16_t u)
{
    QStringList out;
    if ((hcs08(f) && u < 20) || (hcs12x(f) && u < 8))
        out += headerBlock(QStringLiteral("V20/8"),
                           {QStringLiteral("// Set the size of uint16 eeprom_userdaten[]"), QStringLiteral("#define USERDATENSATZ_SIZE 56"),
                            QString(), QStringLiteral("// Set the size of uint32 user_variable[]"),
                            QStringLiteral("#define USER_VARIABLE_SIZE 10")});
    if (hcs12x(f) && u < 26) {
        QStringList groups;
        // CAN0 to CAN4 with three lines each and an empty line between them make 19 lines under
        // one marker.
        for (int bus = 0; bus <= 4; ++bus) {
            if (bus > 0)
                groups << QString();
            const QString can = QStringLiteral("CAN") + QString::number(bus);
            groups << QStringLiteral("// Set the size of ") + can + QStringLiteral(" receive buffer A and B")
                   << QStringLiteral("#define OS_") + can + QStringLiteral("_MSG_QUEUE_A_SIZE 15")
                   << QStringLiteral("#define OS_") + can + QStringLiteral("_MSG_QUEUE_B_SIZE 15");
        }
        out += headerBlock(QStringLiteral("V26"), groups);
    }
    if (hcs12x(f) && u < 48) {
        declarationGroup(out, lines, QStringLiteral("V48"),
                         {QStringLiteral("void user_int_rx_sci3(uint8_t data);"), QStringLiteral("void user_int_tx_sci3(void);"),
                          QStringLiteral("void user_int_rx_sci4(uint8_t data);"), QStringLiteral("void user_int_tx_sci4(void);"),
                          QStringLiteral("void user_int_rx_sci5(uint8_t data);"), QStringLiteral("void user_int_tx_sci5(void);")});
        out << QString();
    }
    if (hcs12x(f) && u < 62) {
        declarationGroup(out, lines, QStringLiteral("V62"), {QStringLiteral("void user_int_tx_sci0(void);")});
        out << QString();
    }
    if (hcs08(f) && u < 11) {
        declarationGroup(out, lines, QStringLiteral("V11"), {QStringLiteral("void user_int_rx_sci(uint8_t data);")});
        declarationGroup(out, lines, QStringLiteral("V11"), {QStringLiteral("void user_int_adc(void);")});
    }
    // The //#define lines offer an option that stays off until the user removes the slashes,
    // unlike a plain #define, which takes effect at once.
    if (hcs08(f) && u < 37)
        out += headerBlock(QStringLiteral("V37"),
                           {QStringLiteral("// Enable calibration values for analog inputs if available:"),
                            QStringLiteral("//#define ADC_CAL_ENABLE "), kSep, QString(), QStringLiteral("// -optional-"),
                            QStringLiteral("// Set the size of uint16 eeprom_hsddaten[]"),
                            QStringLiteral("//#define HSDDATENSATZ_SIZE_MASTER 48")});
    if (hcs08(f) && u < 39)
        out += headerBlock(QStringLiteral("V39"),
                           {QStringLiteral("// Set the size of CAN receive buffer A and B"),
                            QStringLiteral("#define OS_CAN_MSG_QUEUE_A_SIZE 10"), QStringLiteral("#define OS_CAN_MSG_QUEUE_B_SIZE 10")});
    if (hcs08(f) && u < 40)
        out += headerBlock(QStringLiteral("V40"),
                           {QStringLiteral("// Set modbus slave address if needed (Modbus_Adresse_Noxil, Modbus_Adresse_ZIRA_PLC)"),
                            QStringLiteral("#define SLAVE_MODBUS_ADRESSE Modbus_Adresse_Noxil ")});
    if (hcs08(f) && u < 48)
        declarationGroup(out, lines, QStringLiteral("V48"), {QStringLiteral("void user_int_port(uint8_t k);")});
    if (hcs08(f) && u < 53)
        declarationGroup(out, lines, QStringLiteral("V53"), {QStringLiteral("void user_int_stat_sci(void);")});
    if (hcs08(f) && u < 58)
        out += headerBlock(QStringLiteral("V58"),
                           {QStringLiteral("// Set the size of CAN send buffer (one entry needs 15b in RAM)"),
                            QStringLiteral("#define OS_CAN_MSG_TX_BUFFER_SIZE 5")});
    if (hcs08(f) && u < 70)
        out += headerBlock(QStringLiteral("V70"),
                           {QStringLiteral("// Disable CAN on init. Call later can_db_init(0); to init CAN bus."),
                            QStringLiteral("// Optionally you could set uint8 dyn_CAN_BAUDRATE to a value like BIOS_CAN_125KBIT (see bios_can.h)."),
                            QStringLiteral("// Call Set_Baudrate_EEPROM() to synchronize Baudrate with Bootloader"),
                            QStringLiteral("//#define CAN_INIT_DISABLE")});
    // The bound differs by family, 47 for 2 and 6 but 34 for 4 and 5, and both use the marker V47.
    // Passing false leaves out the opening separator.
    if ((hcs08(f) && u < 47) || (hcs12x(f) && u < 34))
        out += headerBlock(QStringLiteral("V47"),
                           {QStringLiteral("// -optional-"), QStringLiteral("// Set the size of uint16 user_variable[]"),
                            QStringLiteral("//#define USER_VARIABLE_SIZE_MASTER 20")},
                           false);
    return out;
}

} // namespace

// Works in two passes: the first copies the lines, renames and finds the anchor, the second puts
// the new blocks around it. When the result is false, out is left as it was. Keys are searched in
// the renamed lines, not in the input.
bool migrateUsercodeLines(const QStringList& input, int16_t f, int16_t u, int16_t kind, QStringList& out)
{
    QStringList lines;
    lines.reserve(input.size());
    int anchor = -1;
    bool armed = false;
    // The parenthesis in the search text keeps user_int_rx_sci2( and an already renamed
    // user_int_rx_sci0( from matching, so a second pass changes nothing more.
    const bool rename = hcs12x(f) && u < 62;
    for (int i = 0; i < input.size(); ++i) {
        QString line = input[i];
        if (rename)
            line.replace(QLatin1String("void user_int_rx_sci("), QLatin1String("void user_int_rx_sci0("));
        if (kind == 1) {
            // A later match replaces an earlier one, so the last line with this text is the
            // anchor.
            if (line.contains(QLatin1String("void usercode(void")))
                anchor = i;
        } else if (line.trimmed().isEmpty()) {
            armed = true;
        } else if (armed && line.contains(QLatin1String("#include "))) {
            // Taking an include disarms the search until the next empty line, so the rest of its
            // group is passed over. With includes A and B, an empty line and then include C, the
            // anchor ends on C and the new blocks go in above it.
            anchor = i;
            armed = false;
        }
        lines << line;
    }
    // Covers a missing anchor, still -1, as well as one too near the top; index 11 is the first
    // accepted.
    if (anchor <= 10)
        return false;
    out.clear();
    if (kind == 1) {
        // usercode_init goes in directly above usercode, and the other new functions follow the
        // last line of the file. The three numbers in the marker are the bounds for families 2 and
        // 6, for 4 and 5, and for 3.
        out += lines.mid(0, anchor);
        if ((hcs08(f) && u < 20) || (hcs12x(f) && u < 8) || (f == 3 && u < 10))
            out += textBlock(QStringLiteral("V20/8/10"),
                             {QStringLiteral("void usercode_init(void)"), QStringLiteral("{"),
                              QStringLiteral("    // Set the SW-Version, maximal length=20"),
                              QStringLiteral("    //(void)strcpy(EEPROM_SW_Version, \"V1.0                \");"), QString(),
                              QStringLiteral("}"), QString(), QString(), QString()});
        out += lines.mid(anchor);
        out += sourceTail(lines, f, u);
    } else {
        // The define is looked for above the anchor and anywhere in a line, so a commented-out one
        // matches too. The V68 lines follow it directly.
        const bool v68 = hcs08(f) && u < 68;
        for (int i = 0; i < anchor; ++i) {
            out << lines[i];
            if (v68 && lines[i].contains(QLatin1String("#define SCI_USER_ACTIVE")))
                out << QString() << migrationMarker(QStringLiteral("V68"))
                    << QStringLiteral("// Enable or disable RS232/485 serial communication interface (THIS IS NEEDED):")
                    << QStringLiteral("//#define SCI_USER_RS485");
        }
        out += headerBlocks(lines, f, u);
        out += lines.mid(anchor);
    }
    // Function blocks of user_code.c hold a line break inside one entry.
    QStringList flat;
    // An entry holding a function head, a line break and the closing brace becomes two entries, so
    // each entry of the result is one line of the file.
    for (const QString& l : out)
        flat += l.split(QStringLiteral("\r\n"));
    out = flat;
    return true;
}

} // namespace kiv::graph

namespace {

void reportFailure(const QString& what, const QString& title)
{
    kiv::prompt::msgBox(QStringLiteral("ERROR: \"") + what + QStringLiteral("\""), kiv::prompt::Critical, title);
}

// F into F.bak1 (the older backups shifted, depth 9), F itself left in place.
bool keepAsNewestBackup(const QString& path, int depth)
{
    auto& ops = kiv::graph::projectFilePort();
    const auto bak = [&](int i) { return path + QStringLiteral(".bak") + QString::number(i); };
    // The oldest backup goes first to free its number, then the shift runs from high to low so
    // that each target has just been vacated: with depth 9, bak8 moves to bak9 and so on down to
    // bak1 to bak2. Running upwards would move bak1 onto a bak2 still in use.
    if (!ops.removeFile(bak(depth)))
        return false;
    for (int i = depth - 1; i >= 1; --i)
        if (QFileInfo::exists(bak(i)) && !ops.renameFile(bak(i), bak(i + 1)))
            return false;
    return ops.copyFile(path, bak(1));
}

} // namespace

// Reading, migrating and the permission test come before anything on disk changes, so a file that
// cannot be migrated costs no backup. If the final write fails, the old text is still in .bak1.
int16_t Update_Usercode_File(const QString& path, int16_t oldLibVersion, int16_t kind)
{
    const QString title = QStringLiteral("Update_Usercode_File");
    if (!QFileInfo(path).isFile() || (kind != 1 && kind != 2))
        return 6;
    QStringList lines, out;
    if (!kiv::graph::readProjectTextFile(path, lines)) {
        reportFailure(QStringLiteral("Input past end of file: ") + path, title);
        return 6;
    }
    // For user_code.c a missing anchor gives 6 without a message; for the header the user is told.
    if (!kiv::graph::migrateUsercodeLines(lines, gMcuFamilyIndex, oldLibVersion, kind, out)) {
        if (kind == 2)
            kiv::prompt::msgBox(LNG_Get_Text(405) + path, kiv::prompt::Critical, title);
        return 6;
    }
    // Tested before the backups are shifted, because a refusal after that would push an older
    // backup out at each try.
    if (!(QFile::permissions(path) & QFile::WriteOwner)) {
        reportFailure(QStringLiteral("Permission denied: ") + path, title);
        return 6;
    }
    if (!keepAsNewestBackup(path, 9)) {
        reportFailure(QStringLiteral("Backup failed: ") + path, title);
        return 6;
    }
    if (!kiv::graph::writeProjectTextFile(path, out)) {
        reportFailure(QStringLiteral("Write failed: ") + path, title);
        return 6;
    }
    // The flag is raised once the write has succeeded; this function does not lower it on a
    // failure.
    if (kind == 1)
        gUsercodeCUpdated = 1;
    else
        gUsercodeHUpdated = 1;
    return 0;
}

int16_t Update_Usercode_Check_Line(QStringList& out, const QStringList& lines, const QString& key, const QString& rest,
                                   const QString& tag)
{
    // The key counts as present anywhere in a line, even inside a comment, but must match exactly,
    // blanks included. What out has gained so far is not searched.
    for (const QString& l : lines)
        if (l.contains(key))
            return 0;
    if (!tag.isEmpty())
        out << QString() << kiv::graph::migrationMarker(tag);
    out << key + rest;
    if (!tag.isEmpty())
        out << QString();
    return 0;
}

// Both modes pick the file from gMcuFamilyIndex and libVersion: can_db_tables_data.c from version
// 45 for families 4 and 5, System_Init.c from 23 for 2 and 6. Family 4 at version 44 has no file,
// so mode 1 returns 0 without doing anything.
int16_t Update_src_Files(int16_t mode, int16_t libVersion)
{
    auto& run = gEagleRunInfo;
    const int16_t f = gMcuFamilyIndex;
    const bool x = f == 4 || f == 5, s08 = f == 2 || f == 6;
    QString file;
    if (x && libVersion >= 45)
        file = gProjectFolder + QStringLiteral("/src/can_db_tables_data.c");
    else if (s08 && libVersion >= 23)
        file = gProjectFolder + QStringLiteral("/src/System_Init.c");
    const auto clearAll = [&] {
        run.Saved_Limits_Line.clear();
        run.Saved_Refresh_Line.clear();
        run.Saved_Pwm_Timeout_Line.clear();
        run.Saved_Can_Block_Max_Line.clear();
    };
    if (mode != 0 && mode != 1)
        return 6;
    if (file.isEmpty()) {
        // Cleared even with no file to read, so that lines saved by an earlier run are not written
        // back by a later mode 1.
        if (mode == 0)
            clearAll();
        return 0;
    }
    file = kiv::graph::resolvedPath(file);
    const QString limitsKey = QStringLiteral("os_port_int_val_limits["), refreshKey = QStringLiteral("os_port_int_val_refresh["),
                  timeoutKey = QStringLiteral("os_pwm_duty_timeout"), canKey = QStringLiteral("#define CAN_BLOCK_USER_MAX");
    QStringList lines;
    if (mode == 0) {
        clearAll();
        if (!QFileInfo(file).isFile())
            return 0;
        if (!kiv::graph::readProjectTextFile(file, lines)) {
            reportFailure(file, QStringLiteral("Update_src_Files"));
            return 6;
        }
        for (const QString& l : lines) {
            if (x) {
                if (l.contains(canKey)) {
                    run.Saved_Can_Block_Max_Line = l;
                    break;
                }
                continue;
            }
            if (l.contains(limitsKey))
                run.Saved_Limits_Line = l;
            else if (l.contains(refreshKey))
                run.Saved_Refresh_Line = l;
            else if (l.contains(timeoutKey))
                run.Saved_Pwm_Timeout_Line = l;
            // Below version 47 the scan does not wait for the timeout line: at version 40 it ends
            // once limits and refresh are found, and a timeout line is kept if it came earlier.
            // From 47 on it needs all three or reads to the end.
            if (!run.Saved_Limits_Line.isEmpty() && !run.Saved_Refresh_Line.isEmpty()
                && (libVersion < 47 || !run.Saved_Pwm_Timeout_Line.isEmpty()))
                break;
        }
        return 0;
    }
    if (!QFileInfo(file).isFile())
        return 0;
    if (!kiv::graph::readProjectTextFile(file, lines)) {
        reportFailure(file, QStringLiteral("Update_src_Files"));
        return 6;
    }
    bool changed = false;
    for (QString& l : lines) {
        const QString* keep = nullptr;
        if (x) {
            if (l.contains(canKey))
                keep = &run.Saved_Can_Block_Max_Line;
        } else if (l.contains(limitsKey)) {
            keep = &run.Saved_Limits_Line;
        } else if (l.contains(refreshKey)) {
            keep = &run.Saved_Refresh_Line;
        } else if (l.contains(timeoutKey)) {
            keep = &run.Saved_Pwm_Timeout_Line;
        }
        // An empty saved line means none was remembered, and the generated line then stays.
        // Otherwise the whole line is replaced, indentation and trailing comment included.
        if (keep && !keep->isEmpty() && l != *keep) {
            l = *keep;
            changed = true;
        }
    }
    // With no difference the file is not written at all.
    if (changed && !kiv::graph::writeProjectTextFile(file, lines)) {
        reportFailure(file, QStringLiteral("Update_src_Files"));
        return 6;
    }
    return 0;
}
