// The module side of the factory data window's flows.
#include "factorydb/controller/factory_data_form.h"

#include "factorydb/controller/factory_data_module_access.h"
#include "factorydb/factory_production_port.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <variant>

namespace kiv::factorydb::window {

using namespace kiv::prompt;

namespace {
FactoryDataModuleAccess& access() { return factoryDataModuleAccess(); }

void critical(const QString& text, const QString& title) { msgBox(text, Critical | OkOnly, title); }

// The identity and settings fields the two copy buttons carry from one column to the other:
// the ones both columns show, but for port and bit (each button has its rule for them).
void copyIdentity(const WERKSDATEN_STR& from, WERKSDATEN_STR& to)
{
    // The field table drives the copy, so a further row with moduleControl set is carried along
    // without a change here.
    for (const FactoryDataField& f : factoryDataFields()) {
        if (!f.moduleControl || f.member == FactoryDataMember(&WERKSDATEN_STR::Port_nr) ||
            f.member == FactoryDataMember(&WERKSDATEN_STR::Bit_nr))
            continue;
        // The members are pointers of different types; the generic lambda is instantiated for each
        // type, so both sides of the assignment match.
        std::visit([&](auto m) { to.*m = from.*m; }, f.member);
    }
    to.Seriennummer = from.Seriennummer;
    to.Fertigungsauftrag = from.Fertigungsauftrag;
}
} // namespace

// Gate in front of the module operations. Result 0 means that the busy flag is set and CAN polling
// is off, and the caller must then end with ModuldatenDB_Release_Busy. Result 2 means refused with
// a message and nothing changed. reading waives the need for an earlier module read,
// skipModuleChecks the need for a found and selected module.
int16_t FactoryDataForm::Check_Parameter_Start_Write(bool reading, bool skipModuleChecks, bool writes)
{
    const QString title = QStringLiteral("Check_Parameter_Start_Write");
    auto refuse = [&](const QString& text) {
        critical(text, title);
        return int16_t(2);
    };
    if (!access().channelOpen())
        return refuse(LNG_Get_Text(1442));
    // The flows process events while they run, so a second operation could be started in the
    // middle of one; this flag refuses it.
    if (ModuleBusy == 1)
        return refuse(LNG_Get_Text(1441));
    if (access().productionDownload())
        return refuse(LNG_Get_Text(1443));
    if (!skipModuleChecks) {
        if (access().modulesFound() < 1)
            return refuse(LNG_Get_Text(1463));
        if (!access().moduleSelected())
            return refuse(QStringLiteral("Wählen Sie zuerst ein Modul aus!"));
    }
    if (!reading && ModuleDataRead == 0)
        return refuse(LNG_Get_Text(1464));
    // The module column belongs to the module it was read from.
    if ((writes || !reading) && ModuleDataRead == 1 && moduleReadFrom != access().selectionKey())
        return refuse(LNG_Get_Text(1464));
    // Set after the last check, so a refusal leaves no lock behind.
    ModuleBusy = 1;
    access().setCanPollEnabled(false);
    return 0;
}

// Counterpart of a Check_Parameter_Start_Write that returned 0. A refused caller must not call it,
// since that would clear the lock of the operation still running.
void FactoryDataForm::ModuldatenDB_Release_Busy()
{
    ModuleBusy = 0;
    access().setCanPollEnabled(true);
}

void FactoryDataForm::takeModuleRecord(const WERKSDATEN_STR& rec)
{
    // Stored before the conversion because Load_Struct_To_Data may normalise values in the record
    // it is given; moduleRecord thus ends up agreeing with the column.
    moduleRecord = rec;
    FactoryDataColumn col = m_view.column(0);
    Load_Struct_To_Data(moduleRecord, 0, col);
    m_view.showColumn(0, col);
    ModuleDataRead = 1;
    // The selection is kept with the data so that Check_Parameter_Start_Write can refuse a write
    // after another module has been selected.
    moduleReadFrom = access().selectionKey();
}

// Reads the module and shows the result; callers take the busy lock first. The read goes into a
// copy, so any status but 0 leaves moduleRecord, the column and ModuleDataRead unchanged.
int32_t FactoryDataForm::Read_Module_Data()
{
    m_view.setProgressVisible(true);
    m_view.processEvents();
    WERKSDATEN_STR rec = moduleRecord;
    QString err;
    const int32_t r = access().read(rec, 0, err);
    m_view.setProgressVisible(false);
    m_view.processEvents();
    if (r == 0)
        takeModuleRecord(rec);
    return r;
}

// Picks the status text by kind: 1 for a read, 2 for a command, anything else for a write. A
// failed write with kind 0 gives text 1476, which writeCutOff uses as well.
void FactoryDataForm::Show_Status(int32_t failed, int kind)
{
    int16_t id;
    if (kind == 1)
        id = failed ? 1474 : 1471;
    else if (kind == 2)
        id = failed ? 1475 : 1472;
    else
        id = failed ? 1476 : 1473;
    m_view.showStatus(failed != 0, LNG_Get_Text(id));
}

void FactoryDataForm::moduleRead()
{
    if (Check_Parameter_Start_Write(true, false) != 0)
        return;
    Show_Status(Read_Module_Data(), 1);
    ModuldatenDB_Release_Busy();
}

void FactoryDataForm::moduleWrite()
{
    // reading is true although this is a write, so a column filled by hand or by moduleReset can
    // be sent without an earlier read. writes still demands that a column that was read belongs to
    // the module now selected.
    if (Check_Parameter_Start_Write(true, false, true) != 0)
        return;
    int32_t result = -1;
    // The column checks come first, so the question appears only for values that passed them. If
    // either stops the flow, nothing is sent, no status is shown and only the lock is released.
    if (Load_Data_To_Struct(moduleRecord, 0, m_view.column(0)) == 0 &&
        msgBox(LNG_Get_Text(1465), YesNoCancel, QStringLiteral("cdModuldataWrite")) == Yes) {
        m_view.setProgressVisible(true);
        m_view.processEvents();
        QString err;
        result = access().write(moduleRecord, err);
        m_view.setProgressVisible(false);
        if (result == 0) {
            // The module is read back after the write, and the status shown is that of this read.
            // A completed write followed by a failed read is therefore reported as failed.
            result = Read_Module_Data();
            Show_Status(result, 0);
        } else {
            writeCutOff(err);
        }
    }
    ModuldatenDB_Release_Busy();
}

void FactoryDataForm::writeCutOff(const QString& err)
{
    // The write failed once its transfer had begun: what the module holds is read back,
    // never taken from the column that failed.
    const QString failure = LNG_Get_Text(1476);
    // The error text is appended only if it holds more than white space, so an empty one leaves no
    // dangling colon.
    m_view.showStatus(true, err.trimmed().isEmpty() ? failure : failure + QStringLiteral(": ") + err.trimmed());
    QString note = LNG_Get_Text(3724);
    m_view.setProgressVisible(true);
    m_view.processEvents();
    WERKSDATEN_STR rec = moduleRecord;
    QString readErr;
    // The argument 1 asks for the quiet read, as in activationRead; the outcome is told in the
    // single box at the end.
    const int32_t r = access().read(rec, 1, readErr);
    m_view.setProgressVisible(false);
    if (r == 0) {
        takeModuleRecord(rec);
        note += LNG_Get_Text(3725);
    } else {
        FactoryDataColumn col = m_view.column(0);
        const QString unknown = QStringLiteral("?");
        const auto& fields = factoryDataFields();
        // A check box cannot show a question mark, so only the rows bound to a text box are
        // marked.
        for (size_t i = 0; i < fields.size(); ++i)
            if (fields[i].moduleControl && boundToTextBox(fields[i]))
                col.fields[i].text = unknown;
        for (QString* f : {&col.tbSN, &col.tbFA, &col.tbResetCounter})
            *f = unknown;
        for (QString& f : col.tbResetReason)
            f = unknown;
        for (QString& d : col.canId.digits)
            d = unknown;
        col.cues.baudUnknown = true;
        // An index of -1 selects no list entry, the counterpart of the question mark in the text
        // boxes.
        col.cbBLCANBus = -1;
        col.cbCOPTimeout = -1;
        m_view.showColumn(0, col);
        // Commands and both copy buttons are now refused until a read succeeds, which keeps the
        // question marks out of the database column.
        ModuleDataRead = 0;
        note += LNG_Get_Text(3726);
    }
    critical(note, QStringLiteral("cdModuldataWrite"));
}

// Carries the module column over to dbRecord and the database column in memory; the database
// itself changes with cdSave.
void FactoryDataForm::dataToDb()
{
    const QString title = QStringLiteral("cdDataToDB_Click");
    if (!m_view.dbActive()) {
        critical(LNG_Get_Text(1452), title);
        return;
    }
    if (ModuleDataRead == 0) {
        critical(LNG_Get_Text(1453), title);
        return;
    }
    // Edits made in the module column since the read are taken into moduleRecord here and so
    // become part of the copy.
    if (Load_Data_To_Struct(moduleRecord, 0, m_view.column(0)) != 0)
        return;
    const WERKSDATEN_STR& m = moduleRecord;
    WERKSDATEN_STR& d = dbRecord;
    copyIdentity(m, d);
    d.HW_BL_active = m.HW_BL_active;
    // Port and bit are carried over only with the flag at 1. Port 3 and bit 5 in the module then
    // replace the pair in dbRecord; with the flag at 0 dbRecord keeps its own pair.
    if (m.HW_BL_active == 1) {
        d.Port_nr = m.Port_nr;
        d.Bit_nr = m.Bit_nr;
    }
    FactoryDataColumn col = m_view.column(1);
    Load_Struct_To_Data(dbRecord, 1, col);
    m_view.showColumn(1, col);
}

// The opposite direction of dataToDb, again in memory only; the values reach the module with
// moduleWrite.
void FactoryDataForm::dataToModule()
{
    const QString title = QStringLiteral("cdDataToModul_Click");
    if (!m_view.dbActive()) {
        critical(LNG_Get_Text(1454), title);
        return;
    }
    if (ModuleDataRead == 0) {
        critical(LNG_Get_Text(1455), title);
        return;
    }
    if (Load_Data_To_Struct(dbRecord, 1, m_view.column(1)) != 0)
        return;
    const WERKSDATEN_STR& d = dbRecord;
    WERKSDATEN_STR& m = moduleRecord;
    copyIdentity(d, m);
    // The window's check box decides here, not the flag in the record. When it is off, port and
    // bit are cleared together with the flag, so no stale pair goes out with the next write.
    if (m_view.hwBlActive()) {
        m.Port_nr = d.Port_nr;
        m.Bit_nr = d.Bit_nr;
        m.HW_BL_active = 1;
    } else {
        m.Port_nr = 0;
        m.Bit_nr = 0;
        m.HW_BL_active = 0;
    }
    FactoryDataColumn col = m_view.column(0);
    Load_Struct_To_Data(moduleRecord, 0, col);
    m_view.showColumn(0, col);
}

// Runs one command under the busy lock: address first, then the command, a pause and a fresh read
// of the module. result decides which final status text is shown, while r holds the answer of the
// single command until it is judged after the switch.
void FactoryDataForm::moduleCommand(ModuleCommand cmd)
{
    if (Check_Parameter_Start_Write(false, false, true) != 0)
        return;
    QString err;
    int32_t result = access().address(err);
    if (result == 0) {
        QString title;
        QString question;
        int16_t r = 0;
        int16_t baud = 0;
        int waitMs = 0;
        switch (cmd) {
        case ModuleCommand::StartKiv:
            title = QStringLiteral("cdStartKIVProgramm");
            question = LNG_Get_Text(1467);
            r = access().kivStart(err);
            waitMs = 1000;
            break;
        case ModuleCommand::StartUser:
            title = QStringLiteral("cdStartUserProgramm");
            question = LNG_Get_Text(1468);
            r = access().userStart(err);
            waitMs = 1000;
            break;
        case ModuleCommand::StopKiv:
        case ModuleCommand::StopUser: {
            const bool kiv = cmd == ModuleCommand::StopKiv;
            title = kiv ? QStringLiteral("cdStopKIVProgramm_Click") : QStringLiteral("cdStopUserProgramm");
            question = LNG_Get_Text(kiv ? 1469 : 1470);
            waitMs = kiv ? 1800 : 500;
            // The check runs before the stop command and supplies baud. The system window follows
            // that rate only after a successful stop, and a value below 1 leaves it alone.
            const int16_t check = access().stopCheckBaudrate(baud);
            if (check != 0) {
                result = check;   // declined: no stop command
                break;
            }
            r = kiv ? access().kivStop(err) : access().userStop(err);
            if (r == 0 && baud >= 1 && access().systemWindowLoaded())
                access().followSystemBaud(baud);
            break;
        }
        case ModuleCommand::Restart:
            title = QStringLiteral("cdRestartModule");
            r = access().restart(err);
            break;
        }
        // Reports a command that was sent and failed; a failure of address() or of the baud check
        // has already set result and gets no box here. Restart sets no question, so its box shows
        // err alone.
        if (result == 0 && r != 0) {
            result = r;
            critical(question.isEmpty() ? err : err + QStringLiteral("\r\n") + question, title);
        }
        // waitMs also decides whether the module is read again: a user stop waits 500 ms and then
        // reads, while Restart leaves it at 0 and gets neither. A failed read becomes the result,
        // so the command is then reported as failed.
        if (result == 0 && waitMs > 0) {
            access().pause(waitMs);
            result = Read_Module_Data();
        }
    }
    Show_Status(result, 2);
    ModuldatenDB_Release_Busy();
}

void FactoryDataForm::releaseLock()
{
    // With reading false the release needs data read from the module now selected, just as the
    // commands do.
    if (Check_Parameter_Start_Write(false, false) != 0)
        return;
    access().releaseLockAndScan();
    ModuldatenDB_Release_Busy();
}

// Puts the reset record into the module column only; moduleRecord and ModuleDataRead stay as they
// are and nothing is sent. The values go out when moduleWrite takes the column.
void FactoryDataForm::moduleReset()
{
    WERKSDATEN_STR rec = resetModuleRecord();
    FactoryDataColumn col = m_view.column(0);
    Load_Struct_To_Data(rec, 0, col);
    m_view.showColumn(0, col);
}

void FactoryDataForm::infoPortBit(const QString& graphBase)
{
    std::optional<QString> texts[2];
    const QString folders[2] = {QStringLiteral("src"), QStringLiteral("src12xeq")};
    // Both headers are needed for the text, so the first one that cannot be opened ends the method
    // with a box naming its path.
    for (int i = 0; i < 2; ++i) {
        const QString file = graphBase + QStringLiteral("/_code/") + folders[i] + QStringLiteral("/bios_io.h");
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            critical(LNG_Get_Text(1459) + file + LNG_Get_Text(1460), programTitle());
            return;
        }
        // Latin-1 maps each byte to one character, so bytes above 127 cannot make the decoding
        // fail.
        texts[i] = QString::fromLatin1(f.readAll());
    }
    msgBox(portBitInfoText(texts[0], texts[1]), OkOnly);
}

void FactoryDataForm::infoRmAdapter(const QString& adapter)
{
    QString table;
    if (factoryProductionPort().pinOverview(adapter, table) != 0) {
        critical(QStringLiteral("Relais Adapter nicht gefunden: ") + adapter, QStringLiteral("cdInfosRMAdapter_Click"));
        return;
    }
    msgBox(table, OkOnly);
}

// Reads the selected module without being asked, unless the window was activated before or
// FromProduction is set. ActivatedOnce is tested here but not set.
void FactoryDataForm::activationRead()
{
    if (ActivatedOnce != 0 || !access().moduleSelected() || FromProduction != 0)
        return;
    m_view.setElementsDisabled(true);
    if (Check_Parameter_Start_Write(true, false) == 0) {
        WERKSDATEN_STR rec = moduleRecord;
        QString err;
        // Calls the quiet read directly instead of Read_Module_Data, which passes 0 and shows the
        // progress display. A failure appears in the status text and leaves the column unchanged.
        const int32_t r = access().read(rec, 1, err);
        if (r == 0)
            takeModuleRecord(rec);
        Show_Status(r, 1);
        ModuldatenDB_Release_Busy();
    }
}

} // namespace kiv::factorydb::window
