/*
 * Keeps the selected module and the bootloader identifier in step with the globals the protocol
 * uses. Selecting a found module builds its address message, decides its controller family and
 * then tells the listeners; starting a scan clears the selected line and tells them too. The box
 * functions convert between identifier text and digit boxes, where an X marks the counting digit
 * and box 0 is the lowest.
 */
#include "flasher/selection/module_selection.h"

#include "flasher/automaton/automaton_globals.h"
#include "flasher/automaton/automaton_port.h"
#include "flasher/protocol/command_table.h"
#include "flasher/protocol/module_wire.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/selection_events.h"
#include "flasher/selection/selection_globals.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

using namespace kiv::wire;

namespace {

bool inScanArrays(int index) { return index >= 0 && index < kScanMax; }

// Family from the list text of a module without a type byte.
int16_t familyFromText(const QString& text)
{
    if (text.contains(QStringLiteral("HCS12_Selected")))
        return 3;
    // 1-based positions as the text search gives them, 0 when not found.
    auto instr = [&](int start, const QString& what) { return int(text.indexOf(what, start - 1)) + 1; };
    // Looks for a name between the version and the next " : ". With " SW:" at position 3 the
    // search starts at 11, so a name at 12 before a colon at 17 gives family 3. Without a colon
    // the limit is 0 and nothing matches.
    const int sw = instr(1, QStringLiteral(" SW:"));
    const int start = sw + 8;
    const int colon = instr(start, QStringLiteral(" : "));
    static const char* const names[] = {"HCS12", "Broddal", "ZOLM CAN Controller", "CAN Controller XDT",
                                        "CAN Controller ZOLM"};
    for (const char* name : names) {
        const int p = instr(start, QString::fromLatin1(name));
        if (p > start && p < colon)
            return 3;
    }
    return 2;
}

} // namespace

void Modul_Select_Found(int16_t index)
{
    // Stored before the checks because HCS12_Selected below reads the module from gModSelected.
    gModSelected = index;
    if (index < 0 || !inScanArrays(index))
        return;
    const auto& r = gScanBytes[size_t(index)];
    if (gFlasherOld == 1)
        CAN_Msg_Build(gMsgAddress, kOldAddressTx, 0, r[0], r[1], r[2], r[3], 0);
    else
        CAN_Msg_Build(gMsgAddress, gBlIdCmdTx, gBlMsgType, kCmdBoot, kSubAddress, r[0], r[1], r[2], r[3]);
    gModSelectedLine = gScanLine[size_t(index)];
    gModSelectFlag = 1;
    gModController = HCS12_Selected();
    // Sent last, so listeners already see the new address, line and family.
    kiv::selection::notifySelection(kiv::selection::SelectionEvent::ModuleSelected);
}

int16_t HCS12_Selected()
{
    if (!inScanArrays(gModSelected))
        return gModController;
    const int code = gScanMcuType[size_t(gModSelected)];
    int16_t family = 2;
    if (code >= 1 && code <= 254) {
        // Type 2 gives family 3, type 3 gives 6, and other values up to 254 give 2. The values 0
        // and 255 carry no type, so the list text decides.
        family = code == 2 ? 3 : code == 3 ? 6 : 2;
    } else {
        const QString& text = gFlasherVisible == 1 ? gScanLine[size_t(gModSelected)] : gScanLine[0];
        family = familyFromText(text);
    }
    gModController = family;
    auto& hooks = kiv::automaton::automatonPort();
    hooks.statusText(hooks.scanStatusText());
    return family;
}

void Scan_Select_First()
{
    if (gFlasherVisible != 1)
        return;
    kiv::automaton::automatonPort().selectFirstListLine();
}

void SetBootloaderIDs_Scan(int32_t baseId, int16_t extFlag, int16_t nibble)
{
    SetBootloaderIDs(baseId, extFlag, nibble);
    gModSelectedLine.clear();
    gCanStep = 0;
    // Set before the notification, so listeners find the scan already marked as running and the
    // old line gone.
    gCanState = 1;
    // the parameter windows forget what they read (the parameter window while it is open)
    kiv::selection::notifySelection(kiv::selection::SelectionEvent::ScanStart);
}

// Shows "7F0" with nibble 1 as 7, X, 0. The digit under the X is lost and reads back as 0. Longer
// text loses its upper digits, and boxes above a standard identifier keep their content.
void BL_ID_To_Controls(BlIdControls& controls, const QString& idText, int32_t& msgType, int32_t& nibble)
{
    int digits = 3;
    if (msgType > 0) {
        controls.format = {false, true};
        msgType = 2;
        digits = 8;
    } else {
        controls.format = {true, false};
        msgType = 0;
    }
    while (controls.digits.size() < digits)
        controls.digits.append(QString());
    for (int i = 0; i < digits; ++i)
        controls.digits[i] = QStringLiteral("0");
    for (int i = 0; i < digits && i < idText.size(); ++i)
        controls.digits[i] = idText.at(idText.size() - 1 - i);
    // The caller gets the lowered value back: 5 becomes 2 for a standard identifier. A negative
    // one places no X.
    if (nibble > digits - 1)
        nibble = digits - 1;
    if (nibble >= 0)
        controls.digits[nibble] = QStringLiteral("X");
}

int16_t BL_ID_From_Controls(BlIdControls& controls, QString& idText, int32_t& msgType, int32_t& nibble)
{
    int last = 2;
    msgType = 0;
    if (controls.format[1]) {
        last = 7;
        msgType = 2;
    }
    while (controls.digits.size() <= last)
        controls.digits.append(QString());
    int found = -1;
    for (int i = 0; i <= last; ++i) {
        if (controls.digits[i].toUpper() == QStringLiteral("X")) {
            // The lowest X counts; further ones stay replaced by 0 in the boxes.
            if (found < 0)
                found = i;
            controls.digits[i] = QStringLiteral("0");
        }
    }
    if (found < 0) {
        kiv::prompt::msgBox(LNG_Get_Text(2539), kiv::prompt::OkOnly);
        return 6;
    }
    nibble = found;
    idText.clear();
    for (int i = last; i >= 0; --i)
        idText += controls.digits[i];
    controls.digits[found] = QStringLiteral("X");
    return 0;
}

namespace kiv::selection {

int16_t takeBootloaderId(BlIdControls& controls)
{
    QString idText;
    int32_t msgType = gBlMsgType;
    int32_t nibble = gBootloaderNibble;
    // Read into locals first, because msgType is overwritten even when no X is found and the
    // globals must then stay unchanged.
    if (BL_ID_From_Controls(controls, idText, msgType, nibble) != 0)
        return 6;
    gBlMsgType = int16_t(msgType);
    gBootloaderNibble = int16_t(nibble);
    gBootloaderID = int32_t(idText.toUInt(nullptr, 16));
    return 0;
}

} // namespace kiv::selection
