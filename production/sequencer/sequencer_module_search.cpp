/*
 * Searches the CAN bus for the module of a production item and moves the sequencer on by setting
 * gAutomatState. Scan_Module_Start puts the bus on the wanted baud and hands the IDs to the scan,
 * whose results are read from the shared globals gModCount, gScanBytes and gScanLine.
 * Scan_Module_Evaluate picks a module from them, and Scan_Module_Found then logs the list and
 * switches polling off, so the calls belong in that order. The list of earlier searches is kept in
 * the production station between calls. Check_BL_Versions needs none of this state and only parses
 * text.
 */
#include "production/sequencer/sequencer_module_search.h"

#include "can/can_access.h"
#include "can/can_baud_table.h"
#include "can/can_bittiming.h"
#include "can/can_status.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/module_commands.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/selection/module_selection.h"
#include "production/bridge/production_ext.h"
#include "production/bridge/production_flasher_window.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/station/production_station.h"
#include "shell/helpers/general_helpers.h"
#include "shell/settings/settings_flasher.h"
#include "shell/texts/lng.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");

void logLine(const QString& text, int32_t colour, bool bold, int16_t size = 9)
{
    int16_t b = bold ? -1 : 0;
    QVariant sz(size);
    QVariant cl(false);
    Production_Ext_Log(text + kCrLf, colour, b, sz, cl);
}

QString baudName(int16_t baudNumber)
{
    QVariant v(baudNumber);
    QString err = QStringLiteral(" ");
    int16_t user = 1;
    return Combobox_CAN_Get(CAN_BAUD_NR_TO_TXT, v, err, user).toString();
}

bool isNumber(const QString& s)
{
    if (s.isEmpty())
        return false;
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

// Joins bytes 1 to 3 of a scan row, highest first, into a 24-bit serial number; byte 0 is the
// device type. Bytes 1, 2, 3 give 65536 + 512 + 3 = 66051.
int moduleSerial(int i)
{
    return (int(gScanBytes[size_t(i)][1]) << 16) | (int(gScanBytes[size_t(i)][2]) << 8) | int(gScanBytes[size_t(i)][3]);
}
} // namespace

int16_t Scan_Module_Start(const QString& title, const QString& bootloaderId, int32_t idExt, int32_t idNibble,
                          int16_t baudNumber, int16_t nextState, const QString& userBaud, int16_t reuse)
{
    auto& st = productionStation();
    // A baud number below 1 means there is nothing to search. The sequencer moves on before the
    // search list is cleared or a line is logged.
    if (baudNumber < 1) {
        st.gAutomatState = nextState;
        return 0;
    }
    const QString idText = Format_BL_ID_Text(bootloaderId, int16_t(idExt), int16_t(idNibble));
    const QString name = baudName(baudNumber);
    QString text = title + QStringLiteral(" ID: ") + idText + QStringLiteral("h, Baudrate: ") + name;
    int32_t colour = 0;
    const SCAN_LIST_STR entry{idText, idExt, idNibble, baudNumber};
    int earlier = 0;
    if (reuse == 0) {
        st.gScanList.clear();
    } else {
        // The position is kept counted from 1, so that 0 can mean that no earlier search matched.
        for (size_t i = 0; i < st.gScanList.size(); ++i) {
            if (st.gScanList[i] == entry) {
                earlier = int(i) + 1;
                break;
            }
        }
    }
    if (earlier > 0) {
        text = LNG_Get_Text(5021).arg(title).arg(earlier);
        colour = 49152;
    }
    logLine(text, colour, false);
    if (earlier > 0) {
        st.gAutomatState = nextState;
        return 0;
    }
    // Entered before the baud is set, so a search whose baud change fails also counts as already
    // run when a later call has reuse other than 0.
    st.gScanList.push_back(entry);

    int32_t code = 0;
    // Number 99 takes the register code from the user's text; other numbers are looked up in the
    // baud table.
    if (baudNumber == 99) {
        QString display;
        if (CAN_Baud_Reg_Parse(userBaud, code, display) != 0) {
            logLine(LNG_Get_Text(5020).arg(userBaud), 255, true);
            st.gAutomatState = 73;
            st.gAutomatEarlyStop = -1;
            return 6;
        }
    } else {
        QVariant v(baudNumber);
        QString err = QStringLiteral(" ");
        int16_t user = 0;
        code = Combobox_CAN_Get(CAN_BAUD_NR_TO_REG, v, err, user).toInt();
    }
    // Shared with later states: the restart after a download turns this code back into a baud
    // number to compare the bus with the article.
    gPeakBaudRate = code;

    QString err;
    int16_t onlyIfDifferent = 0;
    const int16_t status = CAN_Interface_Baudrate_Change(code, onlyIfDifferent, 0, err);
    if (status != 0) {
        logLine(LNG_Get_Text(5018).arg(name) + kCrLf + LNG_Get_Text(5019), 255, true);
        st.gAutomatState = 73;
        st.gAutomatEarlyStop = -1;
        return status;
    }
    Production_Ext_System_Refresh(baudNumber);
    QString statusText;
    CAN_Interface_Status_Reset(0, statusText);
    int16_t channel = 0;
    QString resetErr;
    CAN_Interface_Reset(channel, resetErr);
    Production_Ext_CanPoll_Enable(1);
    bool ok = false;
    // The ID text is hexadecimal, so 1A0 becomes 416.
    const int32_t id = int32_t(bootloaderId.toUInt(&ok, 16));
    SetBootloaderIDs_Scan(id, int16_t(idExt), int16_t(idNibble));
    st.gAutomatState = nextState;
    return 0;
}

int16_t Scan_Module_Evaluate(int16_t deviceType)
{
    const int count = gModCount;
    if (count <= 0)
        return 2;
    // A single module is taken whatever its type: deviceType is not compared and no address
    // command is sent from here.
    if (count == 1) {
        Modul_Select_Found(0);
        return 0;
    }
    int16_t result = 2;
    int selected = -1;
    QString why;
    if (gFA_Mode != 1) {
        int typeCount = 0;
        for (int i = 0; i < count && i < kScanMax; ++i) {
            // The first match is selected and a second one turns the result into a refusal. With
            // deviceType 5, types 5, 7, 5 give a typeCount of 2 and end in 7, while 7, 5, 9 select
            // index 1.
            if (gScanBytes[size_t(i)][0] == deviceType) {
                ++typeCount;
                if (selected < 0) {
                    selected = i;
                    result = 0;
                } else {
                    result = 6;
                }
            }
        }
        if (result != 0) {
            // none of the type, or several of it answering where only one may be on the bus
            why = typeCount == 0 ? LNG_Get_Text(4451).arg(deviceType) : LNG_Get_Text(4452).arg(typeCount).arg(deviceType);
            result = 7;
        }
    } else {
        int zeroFirst = -1;
        int zeroCount = 0;
        int typeFirst = -1;
        int typeCount = 0;
        QStringList types;
        for (int i = 0; i < count && i < kScanMax; ++i) {
            // Serial number 0 is counted apart from the type, because in this mode a lone module
            // without a serial number wins over a type match.
            if (moduleSerial(i) == 0) {
                if (zeroFirst < 0)
                    zeroFirst = i;
                ++zeroCount;
            }
            if (gScanBytes[size_t(i)][0] == deviceType) {
                if (typeFirst < 0)
                    typeFirst = i;
                ++typeCount;
            }
            types << QString::number(gScanBytes[size_t(i)][0]);
        }
        // A module is chosen only where the choice is unambiguous.
        if (zeroCount == 1 && typeCount <= 1) {
            // The module with serial 0 is taken even if its own type differs. With deviceType 5, a
            // type 9 module with serial 0 beside a type 5 module with serial 100 selects the type
            // 9 one.
            selected = zeroFirst;
            result = 0;
        } else if (zeroCount == 0 && typeCount == 1) {
            selected = typeFirst;
            result = 0;
        } else {
            why = LNG_Get_Text(5015) + kCrLf + LNG_Get_Text(5016).arg(deviceType).arg(types.join(QStringLiteral(", ")));
            result = 7;
        }
    }
    if (result == 0) {
        Modul_Select_Found(int16_t(selected));
        QString err;
        // The status of the address command becomes the return value, so a clear choice can still
        // end in a code other than 0.
        result = Modul_adressieren(gMsgAddress, 1, 1, err);
        logLine(LNG_Get_Text(5014).arg(count), 0, true);
        return result;
    }
    for (int i = 0; i < count && i < kScanMax; ++i)
        logLine(gScanLine[size_t(i)], 12582912, false);
    logLine(LNG_Get_Text(4450).arg(count) + why, 255, true);
    return 7;
}

void Scan_Module_Found(const QString& title, int16_t foundState)
{
    logLine(LNG_Get_Text(5017).arg(title), 0, false);
    // gModCount may exceed the rows held, so the loop also stops at kScanMax. The selected module
    // gets its own colour.
    for (int i = 0; i < gModCount && i < kScanMax; ++i)
        logLine(gScanLine[size_t(i)], i == gModSelected ? 12582912 : 12632256, false);
    productionStation().gAutomatState = foundState;
    Production_Ext_CanPoll_Enable(0);
}

int16_t Check_BL_Versions(const QString& list, std::vector<BL_VERSION_STR>& versions, QString& errText)
{
    versions.clear();
    const QString head = QStringLiteral("Fehler bei BL-Version ") + list;
    if (list.trimmed().isEmpty()) {
        // An empty list becomes one entry that matches exactly version 0; a caller that wants
        // empty to mean no restriction must test for that first.
        versions.push_back({0, 0});
        return 0;
    }
    for (const QString& raw : list.split(QLatin1Char(','))) {
        const QString el = raw.trimmed();
        const int dash = el.indexOf(QLatin1Char('-'));
        // The first dash decides the form: 3 is exact, 3-5 a range, 3- means 3 or higher and -5
        // means 5 or lower. A negative version therefore cannot be written, and an empty element,
        // as in 1,,2, is refused as not a number.
        if (dash < 0) {
            if (!isNumber(el)) {
                errText = head + QStringLiteral(" im Element ") + el + QStringLiteral(": Keine Zahl!");
                return 6;
            }
            versions.push_back({el.toInt(), 0});
            continue;
        }
        const QString a = el.left(dash).trimmed().toUpper();
        const QString b = el.mid(dash + 1).trimmed().toUpper();
        if (!a.isEmpty() && !b.isEmpty()) {
            if (!isNumber(a) || !isNumber(b)) {
                errText = head + LNG_Get_Text(2899) + a + QStringLiteral(" oder ") + b + QStringLiteral(": Keine Zahl!");
                return 6;
            }
            const int from = a.toInt();
            const int to = b.toInt();
            if (to < from) {
                errText = head + LNG_Get_Text(2898);
                return 6;
            }
            // A range is expanded into exact entries, so 3-5 adds 3, 4 and 5; equal bounds add one
            // entry.
            for (int v = from; v <= to; ++v)
                versions.push_back({v, 0});
        } else if (!a.isEmpty()) {
            if (!isNumber(a)) {
                errText = head + LNG_Get_Text(2897) + a + QStringLiteral(": Keine Zahl!");
                return 6;
            }
            versions.push_back({a.toInt(), 2});
        } else {
            // A lone dash also lands here, with both sides empty, and is refused because an empty
            // text is no number.
            if (!isNumber(b)) {
                errText = head + LNG_Get_Text(2897) + b + QStringLiteral(": Keine Zahl!");
                return 6;
            }
            versions.push_back({b.toInt(), 1});
        }
    }
    return 0;
}
