/*
 * Reads the generated C text line by line, takes the text before the first bracket as a device
 * class and the first argument as its value, and looks that value up in the global table for the
 * class. The global tables must be filled beforehand, because a name missing from them is a
 * finding. The scan stops at the first finding, and the other classes are then probed only to word
 * the message. Accepting a value can also change state: used CAN blocks, PWM start values and a
 * define in graph_defines.h. Changed PWM values are written to the source tables at the end, and
 * only when the result is 0.
 */
#include "graph/toolchain/graph_code_check.h"

#include "codegen/table_writers.h"
#include "graph/toolchain/build_globals.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/toolchain/text_lines.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/helpers/general_helpers.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace P = kiv::prompt;

namespace kiv::graph {

bool graphOutputClass(int16_t index)
{
    // Class 8 shares its value check with 7 but is not listed here, so several devices of class 8
    // may carry the same value.
    switch (index) {
    case 2:
    case 7:
    case 10:
    case 12:
    case 13:
    case 14:
    case 15:
        return true;
    default:
        return false;
    }
}

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool numeric(const QString& text) { return kiv::helpers::numericValue(text).has_value(); }

// Searches names with Compare_Graph_Name; the index of the first exact match or -1.
template <typename Names>
int search(const QString& value, int from, int to, Names nameAt, QString& suggestion, bool& caseFlag, QString& spelled)
{
    // The loop goes on after a match that differs only in case, so a later exact match still wins.
    // An empty range (from >= to) gives -1 and leaves suggestion and caseFlag as they were.
    for (int i = from; i < to; ++i) {
        bool exact = false;
        if (Compare_Graph_Name(value, nameAt(i), suggestion, exact, caseFlag, spelled))
            return i;
    }
    return -1;
}

// The smaller of the declared count and the real table size, so that an index below it can be used
// on gPORT_PIN_DEF without a further check.
int portCount() { return std::min<int>(gPORT_PIN_DEF_Count, int(gPORT_PIN_DEF.size())); }
// The pin table is split by position: rows from 0 up to this count are the inputs, the rows from
// there to portCount() the outputs.
int inputCount() { return std::clamp<int>(gPORT_INPUT_PIN_Count, 0, portCount()); }

// A block_index outside gCAN_Block counts as "no block" and returns true with hasBlock false.
// Callers must look at hasBlock to tell this from a block whose send_num is 0.
bool blockReceived(const CAN_DP_STR& dp, bool& hasBlock, int& block)
{
    block = dp.block_index;
    hasBlock = block >= 0 && block < int(gCAN_Block.size());
    return !hasBlock || gCAN_Block[size_t(block)].send_num == 0;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    // QSaveFile replaces the target only in commit(), so a failed write leaves the old file in
    // place. Every line, the last included, ends with CR LF.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString& l : lines)
        text += l + kCrLf;
    f.write(kiv::codepage::toCp1252(text));
    return f.commit();
}

int16_t checkGraphCode(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        P::msgBox(LNG_Get_Text(273) + path + LNG_Get_Text(274), P::Critical, QStringLiteral(" check_graph_code"));
        return 4;
    }
    int16_t result = 4;
    GraphOutputValues used;
    int32_t usedCount = 0;
    // The marks start at 0 for each check, otherwise blocks used in the previous run would count
    // as used twice.
    gGraphCanBlockUsed.assign(size_t(std::max<int>(gCAN_Block_Count, 0)) + 1, 0);
    gGraphPwmInitChanged = false;
    QString error;
    QStringList history; // the last four lines, the current one last
    int lineNo = 0;
    const QStringList lines = textLines(path);
    for (const QString& raw : lines) {
        // The findings below set error and continue, so this test ends the scan and only the first
        // finding is reported.
        if (!error.isEmpty())
            break;
        ++lineNo;
        const QString line = raw.trimmed();
        history << line;
        if (history.size() > 4)
            history.removeFirst();
        const qsizetype open = line.indexOf(u'(');
        if (open < 0)
            continue;
        // The name is everything before the bracket and must equal a class exactly. "if (X(" gives
        // "if ", which is no class, so ordinary code falls into the branch for 17.
        const QString name = line.left(open);
        const int16_t index = Get_Graph_Device_Index(name);
        if (index >= 17) {
            // Lines that are no device may still carry the version and module name. Each is taken
            // only while its global is empty, so the first text found is kept.
            if (gSWVersion.isEmpty()) {
                const qsizetype at = line.indexOf(QStringLiteral("(EEPROM_SW_Version,"));
                if (at >= 0)
                    gSWVersion = Get_Quoted_Text(line, int32_t(at) + 1);
            }
            if (gModuleName.isEmpty()) {
                const qsizetype at = line.indexOf(QStringLiteral("(EEPROM_Modulname,"));
                if (at >= 0)
                    gModuleName = Get_Quoted_Text(line, int32_t(at) + 1);
            }
            continue;
        }
        QString label;
        if (history.size() == 4) {
            const QString above = QString(history.first()).remove(QStringLiteral("//")).trimmed();
            if ((!above.isEmpty() && above.back().isDigit() && above.contains(u'B')) || above.contains(name))
                label = above;
        }
        const QString prefix = LNG_Get_Text(394) + kCrLf + (label.isEmpty() ? QString() : label + kCrLf) + line
                               + QStringLiteral(" [graphcode.c Z") + QString::number(lineNo) + u']' + kCrLf;
        const qsizetype comma = line.indexOf(u',', open + 1);
        if (comma < 0) {
            error = LNG_Get_Text(275) + QString::number(lineNo) + LNG_Get_Text(276) + kCrLf + line + kCrLf
                    + LNG_Get_Text(277) + QString::number(lineNo);
            continue;
        }
        // The text between bracket and comma. For "X(ABC,1)" open is 1 and comma is 5, so three
        // characters from position 2 are taken: "ABC".
        const QString value = line.mid(open + 1, comma - open - 1);
        if (value.isEmpty()) {
            error = prefix + LNG_Get_Text(395);
            continue;
        }
        // Names are compared exactly, so a blank beside the value would fail every lookup; it gets
        // its own message instead.
        if (value.trimmed() != value) {
            error = prefix + LNG_Get_Text(396);
            continue;
        }
        bool caseFlag = false;
        QString listName, suggestion, detail;
        // Output values are registered before they are looked up, so a value written twice is
        // reported as a duplicate even when it is also unknown.
        if (graphOutputClass(index)) {
            QString other;
            if (Register_Output_Value(used, usedCount, value, label, other)) {
                error = prefix + LNG_Get_Text(397) + value + LNG_Get_Text(398) + other + LNG_Get_Text(399);
                continue;
            }
        }
        if (Check_Graph_Value(index, value, false, caseFlag, detail, listName, suggestion))
            continue;
        int16_t accepting = -1;
        // Asks the other classes in rising order and stops at the first that accepts. probe is
        // true, so no table or file changes. The separate probeCase, probeDetail and probeList
        // keep the findings of the device's own class, while suggestion is shared and may be
        // filled by a probed class.
        for (int16_t j = 0; j <= 16 && accepting < 0; ++j) {
            if (j == index)
                continue;
            bool probeCase = false;
            QString probeDetail, probeList;
            if (Check_Graph_Value(j, value, true, probeCase, probeDetail, probeList, suggestion))
                accepting = j;
        }
        const GraphNames& classes = gGraphDeviceClasses;
        auto className = [&](int16_t i) { return i >= 0 && i < int16_t(classes.size()) ? classes[size_t(i)] : QString(); };
        if (accepting >= 0) {
            const QString like = suggestion.isEmpty() ? QString() : LNG_Get_Text(491) + suggestion;
            error = prefix + LNG_Get_Text(492) + value + LNG_Get_Text(493) + className(accepting) + LNG_Get_Text(494)
                    + className(index) + LNG_Get_Text(495) + kCrLf + LNG_Get_Text(496) + listName + like + u'.';
        } else {
            error = prefix + LNG_Get_Text(400) + value + LNG_Get_Text(401);
            if (caseFlag)
                error += LNG_Get_Text(497) + value + QStringLiteral("' <> '") + detail + u'\'';
            else if (!suggestion.isEmpty())
                error += LNG_Get_Text(498) + suggestion;
        }
    }
    if (error.isEmpty()) {
        result = 0;
    } else {
        bool ignored = false;
        // When the custom box is already on screen the standard box is used, where Ignore accepts
        // the finding; in the custom box the second button (2) does.
        if (frmMsgBox::Visible()) {
            ignored = P::msgBox(error, P::AbortRetryIgnore | P::Critical, QStringLiteral("Check_Graph_Code")) == P::Ignore;
        } else {
            int32_t defaultButton = 1;
            ignored = frmMsgBox::MsgCstm(error, QStringLiteral("Check_Graph_Code"), 3, defaultButton, false, false,
                                         QString(), false, {QStringLiteral("OK"), LNG_Get_Text(402)})
                      == 2;
        }
        if (ignored) {
            result = 0;
        } else {
            writeLines(gProjectFolder + QStringLiteral("/log.txt"), {LNG_Get_Text(295), QString(), error});
        }
    }
    // The init values were changed in memory during the scan; the C and header tables are written
    // again so that they match. After a finding that was not ignored they stay untouched.
    if (result == 0 && gGraphPwmInitChanged) {
        save_OS_IO_TABLES_C_File(gProjectFolder + QStringLiteral("/src/os_io_tables.c"));
        save_OS_IO_TABLES_H_File(gProjectFolder + QStringLiteral("/src/os_io_tables.h"));
    }
    return result;
}

} // namespace

} // namespace kiv::graph

using namespace kiv::graph;

int16_t Get_Graph_Device_Index(const QString& name)
{
    // 17 is both the number of classes and the answer "no class", so callers test for >= 17.
    const int n = std::min<int>(17, int(gGraphDeviceClasses.size()));
    for (int i = 0; i < n; ++i)
        if (gGraphDeviceClasses[size_t(i)] == name)
            return int16_t(i);
    return 17;
}

void Note_Similar_Name(const QString& value, const QString& listName, QString& suggestion)
{
    // The first similar name is kept and case matters here: value "LED1" with listName "LED12"
    // suggests "LED12". Empty texts are excluded because every text contains an empty one.
    if (suggestion.isEmpty() && !value.isEmpty() && !listName.isEmpty()
        && (value.contains(listName) || listName.contains(value)))
        suggestion = listName;
}

bool Compare_Graph_Name(const QString& value, const QString& listName, QString& suggestion, bool& exact, bool& caseFlag,
                        QString& spelled)
{
    exact = false;
    if (value == listName) {
        exact = true;
        return true;
    }
    // "Led_1" against "LED_1" is not a match, but sets caseFlag and hands back "LED_1" in spelled
    // for the message. No suggestion is noted in this case.
    if (value.size() == listName.size() && value.compare(listName, Qt::CaseInsensitive) == 0) {
        caseFlag = true;
        spelled = listName;
        return false;
    }
    if (suggestion.isEmpty())
        Note_Similar_Name(value, listName, suggestion);
    return false;
}

bool Register_Output_Value(GraphOutputValues& list, int32_t& count, const QString& value, const QString& label,
                           QString& otherLabel)
{
    bool found = false;
    for (int32_t i = 0; i < count && i < int32_t(list.size()); ++i)
        if (list[size_t(i)].value == value) {
            otherLabel = list[size_t(i)].label;
            found = true;
        }
    if (found)
        return true;
    // count, not list.size(), tells how many entries are in use. The list grows in steps: at count
    // 0 to 100 entries, at count 100 to 200; the rest are empty until filled.
    if (int32_t(list.size()) <= count)
        list.resize(size_t(count) + 100);
    list[size_t(count)] = {value, label};
    ++count;
    return false;
}

bool Check_Graph_Value(int16_t index, const QString& value, bool probe, bool& caseFlag, QString& detail,
                       QString& listName, QString& suggestion)
{
    if (index == 17)
        return true;
    if (index < 0 || index > 17)
        return false;
    QString spelled;
    bool valid = false;
    // Message text numbers for classes 0 to 15. Class 16 has no entry, hence the index test before
    // the table is read at the end.
    static const int kListText[16] = {476, 476, 479, 480, 480, 483, 483, 484, 484, 485, 485, 486, 486, 486, 488, 488};
    switch (index) {
    case 0:
    case 1:
        valid = search(value, 0, inputCount(), [](int i) { return gPORT_PIN_DEF[size_t(i)].name; }, suggestion, caseFlag,
                       spelled)
                >= 0;
        break;
    case 2: {
        valid = search(value, inputCount(), portCount(), [](int i) { return gPORT_PIN_DEF[size_t(i)].name; }, suggestion,
                       caseFlag, spelled)
                >= 0;
        if (!probe)
            for (int i = inputCount(); i < portCount(); ++i) {
                const PORT_PIN_DEF_STR& row = gPORT_PIN_DEF[size_t(i)];
                if (!row.base_name.isEmpty() && row.base_name == value) {
                    detail = kCrLf + kCrLf + LNG_Get_Text(477) + row.Bezeichnung_Kunde + LNG_Get_Text(478);
                    break;
                }
            }
        break;
    }
    case 3:
    case 4: {
        const int n = std::min<int>(gANALOG_PIN_DEF_Count, int(gANALOG_PIN_DEF.size()));
        valid = search(value, 0, n, [](int i) { return gANALOG_PIN_DEF[size_t(i)].name; }, suggestion, caseFlag, spelled)
                >= 0;
        // An analog name that a PD_OUT pin uses as its Kal_ADC_Name needs the calibration define
        // switched on. One such pin is enough, so the loop stops there.
        if (valid && !probe)
            for (int i = 0; i < portCount(); ++i) {
                const PORT_PIN_DEF_STR& row = gPORT_PIN_DEF[size_t(i)];
                if (row.direction == QStringLiteral("PD_OUT") && row.Kal_ADC_Name == value) {
                    Activate_Kalibration();
                    break;
                }
            }
        break;
    }
    case 5:
    case 6:
    case 7:
    case 8: {
        const int n = std::min<int>(gCAN_DP_Count, int(gCAN_DP.size()));
        const int at =
            search(value, 0, n, [](int i) { return gCAN_DP[size_t(i)].variable_Name; }, suggestion, caseFlag, spelled);
        if (at >= 0) {
            bool hasBlock = false;
            int block = -1;
            const bool received = blockReceived(gCAN_DP[size_t(at)], hasBlock, block);
            // Classes 5 and 6 take points whose block has send_num 0, classes 7 and 8 those with
            // another send_num. A point without a block suits all four.
            valid = index <= 6 ? received : (!hasBlock || !received);
            // Only class 6 marks its block as used. A second use of the same block leaves the
            // value valid and puts the block's name and can_id into detail.
            if (valid && index == 6 && hasBlock) {
                if (size_t(block) >= gGraphCanBlockUsed.size())
                    gGraphCanBlockUsed.resize(size_t(block) + 1, 0);
                if (gGraphCanBlockUsed[size_t(block)] != 1) {
                    gGraphCanBlockUsed[size_t(block)] = 1;
                } else {
                    const CAN_BLOCK_STR& b = gCAN_Block[size_t(block)];
                    detail = LNG_Get_Text(481) + b.name + QStringLiteral(" (") + b.can_id + LNG_Get_Text(482);
                }
            }
        }
        break;
    }
    case 9:
    case 10:
        // A number is accepted without a lookup. This also decides the probing: a "5" given to
        // class 0 is reported as belonging to class 9 unless one of the classes 1 to 8 lists it.
        valid = numeric(value)
                || search(value, 0, std::min<int>(gUSERVAR_INDEX_Count, int(gUSERVAR_INDEX_Names.size())),
                          [](int i) { return gUSERVAR_INDEX_Names[size_t(i)]; }, suggestion, caseFlag, spelled)
                       >= 0;
        break;
    case 11:
    case 12:
    case 13:
        valid = numeric(value)
                || search(value, 0, std::min<int>(gEEPROM_INDEX_Count, int(gEEPROM_INDEX_Names.size())),
                          [](int i) { return gEEPROM_INDEX_Names[size_t(i)]; }, suggestion, caseFlag, spelled)
                       >= 0;
        break;
    case 14:
    case 15: {
        const int n = std::min<int>(gPWM_PIN_DEF_Count, int(gPWM_PIN_DEF.size()));
        const int at = search(value, 0, n, [](int i) { return gPWM_PIN_DEF[size_t(i)].name; }, suggestion, caseFlag, spelled);
        valid = at >= 0;
        if (valid && !probe) {
            PWM_PIN_DEF_STR& pwm = gPWM_PIN_DEF[size_t(at)];
            const auto init = kiv::helpers::numericValue(pwm.init);
            // An init that reads as 0 becomes "1" once an output uses the pin; the flag makes
            // checkGraphCode write the tables again. An init that is no number is left alone.
            if (init && *init == 0) {
                pwm.init = QStringLiteral("1");
                gGraphPwmInitChanged = true;
            }
            if (kiv::projectdb::currentProductName() == QStringLiteral("KEST-CAN_60A_C") && gProjectLibVersion >= 49)
                detail = LNG_Get_Text(487);
        }
        break;
    }
    case 16: {
        // Class 16 accepts any value of its own devices but refuses when probed; otherwise every
        // unknown value would be reported as belonging to it.
        valid = !probe;
        const QString product = kiv::projectdb::currentProductName();
        const QString hw = gMCU_HW_DEF.HW_Version.toUpper();
        if (valid && gProjectLibVersion < 49 && !hw.contains(u'A') && !hw.contains(u'B')
            && product != QStringLiteral("KEST-CAN_60A_B") && product != QStringLiteral("KEST-CAN_60A"))
            detail = LNG_Get_Text(489) + QString::number(gProjectLibVersion) + LNG_Get_Text(490);
        break;
    }
    default:
        break;
    }
    if (index <= 15)
        listName = LNG_Get_Text(kListText[index]);
    // The listed spelling goes into detail only when no other text is there, so a more specific
    // one set above is kept.
    if (!valid && detail.isEmpty() && caseFlag)
        detail = spelled;
    return valid;
}

int16_t Activate_Kalibration()
{
    const QString path = gProjectFolder + QStringLiteral("/src/graph_defines.h");
    QStringList lines = textLines(path);
    bool changed = false;
    for (QString& line : lines) {
        const qsizetype at = line.indexOf(QStringLiteral("#define PWM_ANALOG_IO_TICK"));
        // Only a line that begins with // is changed, and all before the define is cut: "//
        // #define PWM_ANALOG_IO_TICK 5" has at 3 and becomes "#define PWM_ANALOG_IO_TICK 5". A
        // later call finds nothing to change and does not write the file.
        if (at >= 0 && line.trimmed().startsWith(QStringLiteral("//"))) {
            line = line.mid(at);
            changed = true;
        }
    }
    if (changed)
        writeLines(path, lines);
    return 0;
}

int16_t Check_Graph_Code(const QString& path)
{
    // An exception from the scan ends in a box and the result 4, but what was already changed in
    // the global tables by then stays changed.
    try {
        return checkGraphCode(path);
    } catch (const std::exception& e) {
        P::msgBox(QStringLiteral("ERROR: \"") + QString::fromLocal8Bit(e.what()) + u'"', P::Critical,
                  QStringLiteral("Check_Graph_Code"));
        return 4;
    }
}

int16_t Check_Timing_Parameters(const QStringList& boxes)
{
    // value() returns an empty text for a missing entry, so an empty list counts as a timing that
    // is not user defined and passes.
    if (boxes.value(0) != QStringLiteral("Def-User"))
        return 0;
    struct Range {
        int low, high, text;
    };
    // Lowest and highest allowed value and the message text, in the order of boxes 1 to 4. Both
    // limits are allowed: a prescaler of 64 passes, 65 shows text 266 and returns 5 without
    // looking at the later boxes.
    static const Range kRanges[4] = {{1, 4, 265}, {1, 64, 266}, {1, 16, 267}, {1, 8, 268}};
    for (int i = 0; i < 4; ++i) {
        const auto v = kiv::helpers::numericValue(boxes.value(i + 1));
        if (!v || *v < kRanges[i].low || *v > kRanges[i].high) {
            P::msgBox(LNG_Get_Text(kRanges[i].text), P::Critical, QStringLiteral("Check_Timing_Parameters"));
            return 5;
        }
    }
    return 0;
}
