/*
 * Moves a factory data record between WERKSDATEN_STR and one column of the window, in both
 * directions. Load_Data_To_Struct checks the number texts, copies the fields into the record and
 * then runs the checks that read the record; Load_Struct_To_Data fills the column from the record.
 * Both go through factoryDataFields(), and a field's position there is also its position in
 * col.fields, so the two have to stay in step. The checks show their own message boxes and report
 * failure as a non-zero status, with the record possibly changed already.
 */
#include "factorydb/controller/factory_data_column.h"

#include "can/can_baud_table.h"
#include "factorydb/operators/label_def.h"
#include "factorydb/store/store_spec.h"
#include "factorydb/controller/factory_data_rules.h"
#include "records/production_globals.h"
#include "factorydb/factory_production_port.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <type_traits>
#include <variant>

namespace kiv::factorydb::window {

namespace {

using namespace kiv::prompt;

const QString kTitle = QStringLiteral("Load_Data_To_Struct");

// Only shows the message; setting the status is up to the caller.
void refuse(const QString& text, const QString& title = kTitle) { msgBox(text, Critical | OkOnly, title); }

// No and Cancel count alike: anything but Yes is a refusal.
bool isYes(int answer) { return answer == Yes; }

// The part-number list holds the entry.
bool inList(const WERKSDATEN_STR& rec, const QString& tnr)
{
    for (const auto& e : rec.Liste)
        if (e.Teilenummer == tnr)
            return true;
    return false;
}

using WD = WERKSDATEN_STR;

// The text boxes and check boxes the table binds in the column of side, into rec: the texts
// as they are, the numbers (checked before) as whole numbers, the check marks as 1 or 0.
void takePlainFields(WERKSDATEN_STR& rec, int16_t side, const FactoryDataColumn& col)
{
    const auto& fields = factoryDataFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const FactoryDataField& f = fields[i];
        const ControlBinding b = f.binding;
        // Fields with another binding are left to their own checks, such as the relay pins to
        // Check_RM_Pin.
        if (!controlIn(f, side) || (b != ControlBinding::Text && b != ControlBinding::Number && b != ControlBinding::Check))
            continue;
        const ControlValue& v = col.fields[i];
        std::visit(
            [&](auto m) {
                // member is a reference into rec whose type comes from the member pointer held in
                // the variant. The compile-time test on QString keeps the number assignments out
                // of the text case.
                auto& member = rec.*m;
                using V = std::decay_t<decltype(member)>;
                if constexpr (std::is_same_v<V, QString>)
                    member = v.text;
                else if (b == ControlBinding::Check)
                    member = v.checked ? 1 : 0;
                else
                    member = V(wholeNumberOf(v.text));
            },
            f.member);
    }
}

// rec into the text boxes and check boxes the table binds in the column of side.
void showPlainFields(const WERKSDATEN_STR& rec, int16_t side, FactoryDataColumn& col)
{
    const auto& fields = factoryDataFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const FactoryDataField& f = fields[i];
        if (!controlIn(f, side) || !plainlyBound(f))
            continue;
        ControlValue& v = col.fields[i];
        std::visit(
            [&](auto m) {
                const auto& member = rec.*m;
                if constexpr (std::is_same_v<std::decay_t<decltype(member)>, QString>)
                    v.text = member;
                else if (f.binding == ControlBinding::Check)
                    v.checked = f.kind == FieldKind::Flag ? member != 0 : member == 1;
                else
                    v.text = QString::number(member);
            },
            f.member);
    }
}

// Works on copies of extension and nibble and writes to rec after the conversion has succeeded, so
// a refused identifier leaves the record's old one in place.
int16_t idFromColumn(WERKSDATEN_STR& rec, FactoryDataColumn& col)
{
    QString idText;
    int32_t ext = rec.Bootloader_ID_ext;
    int32_t nibble = rec.Bootloader_ID_NIBBLE;
    if (BL_ID_From_Controls(col.canId, idText, ext, nibble) != 0)
        return 6;
    rec.Bootloader_ID_ext = ext;
    rec.Bootloader_ID_NIBBLE = nibble;
    // Read as unsigned, because eight hex digits can exceed the signed range; the cast keeps the
    // bits, and Load_Struct_To_Data turns them back through uint32_t.
    rec.Bootloader_ID = int32_t(idText.toUInt(nullptr, 16));
    return 0;
}

// Checks that each part number the record refers to is in its part-number list. All entries are
// gone through, so the user sees each bad one; status is left alone if none is found.
void checkReferences(WERKSDATEN_STR& rec, int16_t& status)
{
    struct Entry {
        QString tnr;
        QString label;
    };
    std::vector<Entry> entries;
    // "NO" stands for no image to be flashed and is not looked up as a part number.
    if (!rec.PEMicro_Image.isEmpty() && rec.PEMicro_Image != QStringLiteral("NO")) {
        // One trailing letter A to D is not part of the number looked up: "12345B;678" is checked
        // as 12345 and 678.
        for (QString e : rec.PEMicro_Image.split(QLatin1Char(';'))) {
            if (!e.isEmpty()) {
                const QChar last = e.back();
                if (last == QLatin1Char('A') || last == QLatin1Char('B') || last == QLatin1Char('C') ||
                    last == QLatin1Char('D'))
                    e.chop(1);
            }
            entries.push_back({e, QStringLiteral("PEMicro Image")});
        }
    }
    entries.push_back({rec.Multiplex_Type, QStringLiteral("Multiplex Type")});
    entries.push_back({rec.Sleep_Type, QStringLiteral("Sleep Type")});
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // Empty entries pass, which covers a type left blank as well as a stray semicolon in the
        // image list.
        if (e.tnr.isEmpty() || inList(rec, e.tnr))
            continue;
        // Only reached when the list lacks the number. A first entry that names the module itself
        // gets its own text, because there the field has to be left empty instead of corrected.
        if (i == 0 && e.tnr == rec.Teilenummer)
            refuse(QStringLiteral("Die eingegebene Teilenummer ") + e.tnr + QStringLiteral(" bei ") + e.label +
                   QStringLiteral(" ist die gleiche Teilenummer wie das Modul selbst. In diesem Fall muss das Feld "
                                  "leer bleiben, es wird nur für Verweise genutzt! Wenn kein Image geflasht werden "
                                  "soll, muss 'NO' reingeschrieben werden."));
        else
            refuse(QStringLiteral("Die eingegebene Teilenummer ") + e.tnr + QStringLiteral(" bei ") + e.label +
                   QStringLiteral(" wurde nicht gefunden! Korrigieren Sie den Eintrag."));
        status = 3;
    }
}

// Stops at the first failure, and what was taken into rec before it stays there. The adapter has
// to be resolved first, since the pins are checked against its index.
void checkRelayMatrix(WERKSDATEN_STR& rec, const FactoryDataColumn& col, int16_t& status)
{
    int16_t adapter = -1;
    int16_t r = factoryProductionPort().adapterIndex(col.cbRM_Adapter, adapter);
    if (r != 0) {
        status = r;
        refuse(QStringLiteral("Relais Adapter nicht gefunden: ") + col.cbRM_Adapter);
        return;
    }
    rec.RelMatrix_Adapter = col.cbRM_Adapter;
    int16_t canType = -1;
    r = factoryProductionPort().canType(col.cbRM_CAN_Type, canType);
    if (r != 0) {
        status = r;
        refuse(QStringLiteral("CAN-Typ der RelaisMatrix ungültig: ") + col.cbRM_CAN_Type);
        return;
    }
    rec.RelMatrix_CAN_Type = col.cbRM_CAN_Type;
    const auto& fields = factoryDataFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].binding != ControlBinding::RelayPin)
            continue;
        // Fields bound as RelayPin have to be QString members; std::get throws on a member pointer
        // of another type.
        r = Check_RM_Pin(col.fields[i].text, rec.*std::get<QString WD::*>(fields[i].member), adapter);
        if (r != 0) {
            status = r;
            return;
        }
    }
}

// Works in stages: both lists must parse, have the same length, name label types that can be read,
// and hold counts the user accepts. Each stage relies on the one before it.
void checkLabels(WERKSDATEN_STR& rec, const FactoryDataColumn& col, int16_t& status)
{
    std::vector<int32_t> types, counts;
    QString err;
    const QString& typeText = col.field(&WD::Label_Typ).text;
    const QString& countText = col.field(&WD::Label_Anzahl).text;
    int16_t r = factoryProductionPort().labelArr(typeText, QStringLiteral(";"), types, err);
    if (r == 0) {
        rec.Label_Typ = typeText;
        r = factoryProductionPort().labelArr(countText, QStringLiteral(";"), counts, err);
        if (r == 0) {
            rec.Label_Anzahl = countText;
            // Types and counts belong together by position: types "3;5" with count "1" are 2
            // against 1 and are refused with status 3.
            if (types.size() != counts.size()) {
                err = QStringLiteral("Ungleiche Anzahl von Labeltyp (") + QString::number(types.size()) +
                      QStringLiteral(") und Label Anzahl (") + QString::number(counts.size()) + QStringLiteral(")");
                r = 3;
            }
        }
    }
    // Shared exit for a list that does not parse and for unequal lengths; err holds the detail.
    if (r != 0) {
        status = r;
        refuse(LNG_Get_Text(1480) + QStringLiteral("Labeltyp oder Label Anzahl:\r\n") + err);
        return;
    }
    for (int32_t t : types) {
        std::vector<QString> lines;
        QString e;
        // Read only to find out whether the definition can be loaded; the lines themselves are
        // dropped.
        r = DB_ADO_Probatix_Read_Label_Def(t, QStringLiteral("0"), lines, e, true);
        if (r != 0) {
            status = r;
            refuse(e);
            return;
        }
    }
    // A count below 1 is allowed if confirmed, and is asked about separately: "1;0;0" leads to two
    // questions unless the first is not answered with Yes.
    for (int32_t c : counts) {
        if (c >= 1)
            continue;
        if (!isYes(msgBox(QStringLiteral("Sie haben bei der Label Anzahl (") + rec.Label_Anzahl +
                              QStringLiteral(") den Wert ") + QString::number(c) +
                              QStringLiteral(" angegeben. Wirklich fortfahren?"),
                          YesNoCancel | DefaultButton1, kTitle))) {
            status = 3;
            return;
        }
    }
}

void checkSpecialRoutine(const WERKSDATEN_STR& rec, int16_t& status)
{
    factoryProductionPort().checkSpecialRoutineTnr();
    // A link to another part number takes precedence, so the routine is looked up under that
    // number instead of the module's own.
    const QString number = rec.Special_Routine_Link.isEmpty() ? rec.Teilenummer : rec.Special_Routine_Link;
    const bool exists = gSpecialRoutineTNR.contains(number);
    bool stop = false;
    // The two questions are put the opposite way round: here anything but Yes stops the saving, in
    // the one below only Yes does. The preselected button stops it in both.
    if (rec.Execute_Special_Routine != 0 && !exists)
        stop = !isYes(msgBox(QStringLiteral("Für diese Teilenummer ") + number +
                                 QStringLiteral(" existiert aber noch keine Special Routine. Wirklich aktivieren?"),
                             YesNoCancel | DefaultButton2, kTitle));
    else if (rec.Execute_Special_Routine == 0 && exists)
        stop = isYes(msgBox(QStringLiteral("Für diese Teilenummer ") + number +
                                QStringLiteral(" existiert eine Special Routine. Sollte diese nicht aktiviert werden?"),
                            YesNoCancel | DefaultButton1, kTitle));
    if (stop) {
        status = 6;
        msgBox(QStringLiteral("OK, es wurde NICHT gespeichert. Wenn es so sein soll, dann bitte die Checkbox bei "
                              "'Special Routine' aktivieren/deaktivieren."),
               Information | OkOnly, kTitle);
    }
}

} // namespace

// With a file store the folder is IO_DEF beside the database file; otherwise the setting is used,
// which can be empty.
QString ioDefFolder()
{
    const store::StoreSpec spec = store::StoreSpec::fromSetting(gWerksdatenbank_Path);
    if (spec.isFile())
        return Get_Path_Folder(spec.target) + QStringLiteral("/IO_DEF");
    return gWerksdatenIoDef_Path;
}

// Accepts 0 up to and including maximum. Text that is no number and a number out of range both
// give 6, each with its own message.
int16_t Check_Textbox_Number(const QString& text, const QString& name, int64_t maximum)
{
    const auto v = numberOf(text);
    const QString title = QStringLiteral("Check_Textbox_Number");
    if (!v) {
        refuse(name + LNG_Get_Text(1450), title);
        return 6;
    }
    // Compared as a double, before any rounding: 255.4 fails against a maximum of 255.
    if (*v < 0 || *v > double(maximum)) {
        refuse(name + LNG_Get_Text(1448) + QString::number(maximum) + LNG_Get_Text(1449), title);
        return 6;
    }
    return 0;
}

// Checks a comma-separated pin list and stores it in destination unchanged. After a failure
// destination keeps its old value; an empty list is valid and clears it.
int16_t Check_RM_Pin(const QString& pins, QString& destination, int16_t adapterIndex)
{
    if (pins.isEmpty()) {
        destination.clear();
        return 0;
    }
    int16_t result = 0;
    for (const QString& e : pins.split(QLatin1Char(','))) {
        const auto v = numberOf(e);
        if (!v) {
            result = 6;
            break;
        }
        // A negative index means that no adapter is known: the entries then only have to be
        // numbers.
        if (adapterIndex >= 0) {
            const int64_t pin = wholeNumber(*v);
            // A pin outside 16 bits is one the adapter cannot have.
            if (pin < INT16_MIN || pin > INT16_MAX) {
                result = 3;
                break;
            }
            const int16_t r = factoryProductionPort().checkPin(int16_t(pin), adapterIndex);
            if (r != 0) {
                result = r;
                break;
            }
        }
    }
    const QString title = QStringLiteral("Check_RM_Pin");
    // Code 3 means that the adapter lacks the pin, whether found here by range or by the port;
    // other codes are reported as a malformed list.
    if (result == 3)
        refuse(QStringLiteral("Pin-Nr ") + pins + QStringLiteral(" ist im Adapter nicht vorhanden. Wählen Sie einen anderen Pin."),
               title);
    else if (result != 0)
        refuse(QStringLiteral("Fehler im String ") + pins +
                   QStringLiteral(". Geben Sie kommagetrennt die Pins für die RelaisMatrix - Programmierbox ein!"),
               title);
    else
        destination = pins;
    return result;
}

// Takes the column into rec and returns 0 if it may be saved. A non-zero result does not mean that
// rec is unchanged: the identifier, for one, is written before the later number checks. col is a
// copy, so changes made to it during the identifier conversion do not reach the caller's column.
int16_t Load_Data_To_Struct(WERKSDATEN_STR& rec, int16_t side, FactoryDataColumn col)
{
    int16_t status = 0;
    // The limit is the largest int32_t, the type the serial number is cast to below.
    if (Check_Textbox_Number(col.tbSN, LNG_Get_Text(1444), 2147483647) != 0)
        return 6;
    if (Check_Textbox_Number(col.field(&WD::Geraetetypnummer).text, LNG_Get_Text(1445), 255) != 0)
        return 6;
    if (side == 0) {
        if (idFromColumn(rec, col) != 0)
            return 6;
        if (Check_Textbox_Number(col.tbResetCounter, LNG_Get_Text(1446), 255) != 0)
            return 6;
        for (int i = 0; i < 5; ++i)
            if (Check_Textbox_Number(col.tbResetReason[size_t(i)], QStringLiteral("ResetReason") + QString::number(i),
                                     255) != 0)
                return 6;
    } else if (idFromColumn(rec, col) != 0) {
        return 6;
    }
    // Port and bit may both be 0, which counts as not set when HW_BL_active is worked out.
    if (Check_Textbox_Number(col.field(&WD::Port_nr).text, QStringLiteral("Port-Nr"), 19) != 0)
        return 6;
    if (Check_Textbox_Number(col.field(&WD::Bit_nr).text, LNG_Get_Text(1447), 8) != 0)
        return 6;

    // The table's text boxes and check boxes first: the checks below read them.
    takePlainFields(rec, side, col);
    rec.Seriennummer = int32_t(wholeNumberOf(col.tbSN));
    rec.Fertigungsauftrag = col.tbFA;
    rec.Baudrate = col.baudNumber;
    rec.Bootloader_CAN_Bus = int16_t(col.cbBLCANBus);

    if (side == 0) {
        rec.COP_Timeout = col.cbCOPTimeout;
        rec.ResetCounter = int16_t(wholeNumberOf(col.tbResetCounter));
        for (size_t i = 0; i < 5; ++i)
            rec.ResetReason[i] = int16_t(wholeNumberOf(col.tbResetReason[i]));
        // Needs both numbers: port 3 with bit 0 gives 0.
        rec.HW_BL_active = (rec.Port_nr > 0 && rec.Bit_nr > 0) ? 1 : 0;
        return status;
    }

    // From here on a failure sets status and goes on, so that the user sees several problems in
    // one pass. The steps that test status == 0 are left out after a failure.
    if (rec.Teilenummer.isEmpty()) {
        refuse(LNG_Get_Text(1466));
        status = 3;
    }
    rec.CAN_HW_Type = col.cbCANHWType;
    if (!rec.IO_DEF_Bezeichnung.isEmpty()) {
        const QString folder = ioDefFolder();
        // A missing folder always fails, while a missing file inside it can be accepted by the
        // user.
        if (!Folder_Exists(folder)) {
            status = 4;
            refuse(QStringLiteral("Sie haben eine IO_DEF - Bezeichnung angegeben. Der Pfad hierfür wurde nicht gefunden:\r\n") +
                   (folder.isEmpty() ? QStringLiteral("(Einstellung WerksdatenIoDefPath leer)") : folder));
        } else {
            const QString file = folder + QStringLiteral("/IO_DEF_") + rec.IO_DEF_Bezeichnung + QStringLiteral(".MDB");
            if (!File_Exists(file) &&
                !isYes(msgBox(QStringLiteral("Sie haben eine IO_DEF - Bezeichnung angegeben. Die IO_DEF - Datenbank "
                                             "wurde nicht gefunden:\r\n") +
                                  file + QStringLiteral("\r\n\r\nTrotzdem fortfahren?"),
                              YesNoCancel | DefaultButton2, kTitle)))
                status = 4;
        }
    }
    checkReferences(rec, status);
    if (status == 0)
        checkRelayMatrix(rec, col, status);
    // Pulling the HW-BL pin to ground takes two pins, so both have to be given. This runs whatever
    // the status is and replaces an earlier code with 6.
    if (rec.RelMatrix_P_HW_BL_GND == 1) {
        if (rec.RelMatrix_P_HW_BL.isEmpty()) {
            refuse(QStringLiteral("Der HW-BL-Pin kann nur gegen Masse gezogen werden, wenn auch ein HW-BL-Pin existiert!"));
            status = 6;
        } else if (rec.RelMatrix_P_GND.isEmpty()) {
            refuse(QStringLiteral("Der HW-BL-Pin kann nur gegen Masse gezogen werden, wenn auch ein GND-Pin existiert!"));
            status = 6;
        }
    }
    rec.Trace_Codes = int16_t(col.cbTraceCodes);
    if (status == 0)
        checkLabels(rec, col, status);
    // Trimmed before the check below: a link of blanks becomes empty, and the module's own part
    // number is used.
    rec.Special_Routine_Link = col.field(&WD::Special_Routine_Link).text.trimmed();
    if (status == 0)
        checkSpecialRoutine(rec, status);
    return status;
}

// Fills the column from rec, but also corrects rec: a nibble above 7 and a trace code out of range
// are changed in the record itself, which is why it is not const.
void Load_Struct_To_Data(WERKSDATEN_STR& rec, int16_t side, FactoryDataColumn& col)
{
    showPlainFields(rec, side, col);
    col.tbSN = QString::number(rec.Seriennummer);
    col.tbFA = rec.Fertigungsauftrag;
    // An unknown baud rate shows the first table row and sets a cue. Taking the column back
    // afterwards stores that row's number, not the old one.
    col.cues.baudUnknown = kiv::can::baudRowOfNr(rec.Baudrate) < 0;
    col.baudNumber = col.cues.baudUnknown ? gCanBaudTable[0].Nr : rec.Baudrate;
    col.cbBLCANBus = (rec.Bootloader_CAN_Bus >= 0 && rec.Bootloader_CAN_Bus <= 4) ? rec.Bootloader_CAN_Bus : 0;
    // Any other side gets just the plain fields and the common values above.
    if (side != 0 && side != 1)
        return;

    // Identifier: extension 0/2, counting nibble at most 7.
    if (rec.Bootloader_ID_NIBBLE > 7)
        rec.Bootloader_ID_NIBBLE = 7;
    int32_t nibble = rec.Bootloader_ID_NIBBLE;
    // Converted through uint32_t so that an identifier with its top bit set is printed as plain
    // hex digits and not as a negative number. nibble is a copy, which keeps rec out of the call's
    // reach.
    BL_ID_To_Controls(col.canId, QString::number(uint32_t(rec.Bootloader_ID), 16).toUpper(), rec.Bootloader_ID_ext,
                      nibble);

    if (side == 0) {
        // A value without an entry in the list is shown as entry 0; rec keeps its own value.
        col.cbCOPTimeout = (rec.COP_Timeout >= 0 && rec.COP_Timeout <= 7) ? int(rec.COP_Timeout) : 0;
        col.tbResetCounter = QString::number(rec.ResetCounter);
        for (size_t i = 0; i < 5; ++i)
            col.tbResetReason[i] = QString::number(rec.ResetReason[i]);
        // Only the low byte holds the status looked up: 0x0102 is shown as status 2.
        col.tbProg_State = Stop_Status_Text(uint8_t(rec.Prog_State & 0xFF));
        col.tbSW_Version = rec.SW_Version;
        col.tbBL_Version = QString::number(rec.BL_Version);
        // an erased word is no version
        col.tbLibrary_Version = rec.Library_Version == 0xFFFF ? LNG_Get_Text(4572) : QString::number(rec.Library_Version);
        col.tbuC_Type = ucTypeText(rec.uC_Type);
        col.tbHW_CAN_Active = canActiveText(rec.uC_Type, rec.HW_CAN_Active);
        return;
    }

    col.cbCANHWType = (rec.CAN_HW_Type >= 0 && rec.CAN_HW_Type <= 2) ? int(rec.CAN_HW_Type) : 0;
    // Valid codes are 0 to 5, anything else becomes 1. Code 0 is kept but marked red below.
    if (rec.Trace_Codes < 0 || rec.Trace_Codes >= 6)
        rec.Trace_Codes = 1;
    col.cbTraceCodes = rec.Trace_Codes;
    col.cues.traceCodesRed = rec.Trace_Codes == 0;
    col.cues.labelCountRed = labelCountsDoubtful(rec.Label_Anzahl);
    int16_t adapter = -1;
    if (factoryProductionPort().adapterIndex(rec.RelMatrix_Adapter, adapter) == 0) {
        // Items are shifted by one against the adapter index: index 0 is item 1. An item of -1
        // goes with the red cue for a name that was not found.
        col.rmAdapterItem = adapter + 1;
        col.cues.rmAdapterRed = false;
    } else {
        col.rmAdapterItem = -1;
        col.cues.rmAdapterRed = true;
    }
    // Copied even if the look-up failed, so an unknown name stays visible and is not lost; the CAN
    // type below is treated the same way.
    col.cbRM_Adapter = rec.RelMatrix_Adapter;
    int16_t canType = -1;
    if (factoryProductionPort().canType(rec.RelMatrix_CAN_Type, canType) == 0) {
        col.rmCanTypeItem = canType + 1;
        col.cues.rmCanTypeRed = false;
    } else {
        col.rmCanTypeItem = -1;
        col.cues.rmCanTypeRed = true;
    }
    col.cbRM_CAN_Type = rec.RelMatrix_CAN_Type;
    col.lbInfo = changeInfoText(rec);
}

// Starts from a default record and sets only the identifier and the baud rate.
WERKSDATEN_STR resetModuleRecord()
{
    WERKSDATEN_STR r;
    r.Bootloader_ID = 0x1FFFFFF0;
    r.Bootloader_ID_ext = 1;
    r.Bootloader_ID_NIBBLE = 0;
    QVariant v = QStringLiteral("125k");
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    // The number is looked up from the text "125k" instead of being written here, so it follows
    // the baud table. err and user are needed for the call and not read afterwards.
    r.Baudrate = int16_t(Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, v, err, user).toInt());
    return r;
}

} // namespace kiv::factorydb::window
