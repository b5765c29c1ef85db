/*
 * Carries out the reads, setting writes and commands of the module data window. A handler first
 * passes the gate in Check_Parameter_Start_Write and holds the returned Transfer until it returns,
 * which keeps busy set and other accesses out. Setting writes then go through writeStep, which
 * addresses the module, runs the handler's write function and reads the data block back, so the
 * window shows what the module holds. The record and dataRead are shared by all handlers; a
 * selection event clears dataRead, and the gate then refuses writes until a new read succeeds.
 */
#include "service/moduledata/moduledata_service.h"

#include "flasher/selection/selection_events.h"
#include "service/moduledata/moduledata_rules.h"
#include "records/service_window_flags.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

namespace kiv::moduledata {

using kiv::prompt::Critical;
using kiv::service::sinkBox;

namespace {
constexpr int16_t kArea = 100;
constexpr int kWrite = 0;
constexpr int kRead = 1;
constexpr int kCommand = 2;
// A write step's result when a check refused the write before anything was sent.
constexpr int32_t kRefusedBeforeSending = 6;
} // namespace

ModuleDataService::ModuleDataService()
{
    // One module's settings are never written into another: a scan or a new selection
    // asks for a new read first.
    m_listener = kiv::selection::addSelectionListener([this](kiv::selection::SelectionEvent) { dataRead = 0; });
}

// The listener captured this, so it must be gone before the object is.
ModuleDataService::~ModuleDataService() { kiv::selection::removeSelectionListener(m_listener); }

kiv::service::ModuleAccess& ModuleDataService::access() const { return kiv::service::moduleAccess(); }

// The detail text is passed on only with an error; a result of 0 clears it. An unset callback is
// skipped, so the service also runs without a window.
void ModuleDataService::status(int kind, int32_t result, const QString& detail)
{
    if (setStatus)
        setStatus(kind, result != 0, result != 0 ? detail : QString());
}

// On refusal the user has already seen the box when nullptr comes back, so callers just return. On
// success the caller must keep the pointer in a named variable for the whole access: its
// destructor clears busy and ends the queue hold.
std::unique_ptr<ModuleDataService::Transfer>
ModuleDataService::Check_Parameter_Start_Write(int16_t readOnly, int16_t noScanNeeded, int16_t& result)
{
    result = 2;
    Gate g;
    g.channelOpen = access().channelOpen();
    g.busy = busy == 1;
    g.productionDownload = gProdDownloadActive == 1;
    g.moduleSelected = access().moduleSelected();
    g.dataRead = dataRead == 1;
    g.readOnly = readOnly != 0;
    g.noScanNeeded = noScanNeeded != 0;
    const int16_t refusal = gateRefusal(g);
    if (refusal != 0) {
        sinkBox(LNG_Get_Text(refusal), Critical, QStringLiteral("Check_Parameter_Start_Write"));
        return nullptr;
    }
    result = 0;
    return std::make_unique<Transfer>(busy);
}

// Takes no Transfer of its own; the caller must already hold one.
int32_t ModuleDataService::Moduldaten_Read_Module(int16_t silent)
{
    // The read fills a copy, so a read that fails part way leaves the shown record as it was.
    WERKSDATEN_STR rec = record;
    QString err;
    const int32_t r = access().readDataBlock(rec, silent, err);
    if (r == 0) {
        record = rec;
        dataRead = 1;
        if (showData)
            showData();
    }
    return r;
}

void ModuleDataService::firstActivation()
{
    if (activated != 0)
        return;
    // set first: an activation while the read lets events run reads no second time
    activated = 1;
    // Without a selected module there is no read and no message. activated stays 1, so a later
    // activation does not read either and the user has to start the read.
    if (!access().moduleSelected())
        return;
    int16_t result = 0;
    // t lives to the end of the if statement, so the access stays busy during the read. The read
    // is called as silent, but a refusal by the gate still shows its box.
    if (auto t = Check_Parameter_Start_Write(1, 0, result))
        status(kRead, Moduldaten_Read_Module(1));
}

void ModuleDataService::readData()
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(1, 0, result);
    if (!t)
        return;
    status(kRead, Moduldaten_Read_Module(0));
}

// Runs one setting write for a handler that already holds a Transfer. The write function returns 0
// when done, kRefusedBeforeSending when it stopped before sending the setting, or another value
// for a failed transfer. Only that last case leads to the silent read-back and the closing message
// box.
void ModuleDataService::writeStep(Field field, const QString& title,
                                  const std::function<int32_t(QString& err)>& write)
{
    QString err;
    int32_t r = access().address(0, err);
    if (r != 0) {
        status(kWrite, r, err);
        return;
    }
    r = write(err);
    if (r == 0) {
        // The status comes from the read-back, so a write that worked but could not be read back
        // is reported as an error.
        r = Moduldaten_Read_Module(0);
        status(kWrite, r);
        return;
    }
    // Nothing was changed in the module, so record and dataRead remain valid and no read-back is
    // needed.
    if (r == kRefusedBeforeSending) {
        status(kWrite, r, err);
        return;
    }
    // The transfer had begun: what the module holds now is read back, not assumed.
    QString note = LNG_Get_Text(3724);
    WERKSDATEN_STR rec = record;
    // A separate text for the read-back keeps err, the cause of the failed write, for the status
    // line below.
    QString readErr;
    if (access().readDataBlock(rec, 1, readErr) == 0) {
        record = rec;
        dataRead = 1;
        if (showData)
            showData();
        note += LNG_Get_Text(3725);
    } else {
        // With the module's content unknown, the gate must refuse further writes with 1365 until a
        // read succeeds.
        dataRead = 0;
        if (showUnknown)
            showUnknown(field);
        note += LNG_Get_Text(3726);
    }
    // The write still counts as failed when the read-back worked; r and err are those of the
    // write.
    status(kWrite, r, err);
    sinkBox(note, Critical, title);
}

void ModuleDataService::writeCopTimeout(int entry)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    // Entry 3 is sent as 252 * 256 + 3 = 64515. An entry outside 0 to 7, such as -1 for no
    // selection, becomes 0 and is sent as 65280.
    const int32_t word = guardedWord(copEntry(entry));
    writeStep(Field::CopTimeout, QStringLiteral("cdCOP_Timeout"),
              [&](QString& err) { return access().writeValue(158, word, QStringLiteral("integer"), kArea, 0, err); });
}

void ModuleDataService::writeBlCanBus(int entry)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    // Returning here destroys t, so the refusal also gives the busy state back.
    if (access().controllerFamily() != 3) {
        sinkBox(LNG_Get_Text(1378), Critical, QStringLiteral("cbBL_CAN_Bus_Click"));
        return;
    }
    // The bus number goes out as a plain byte, without the complement byte that guardedWord adds
    // to the other settings.
    const int32_t bus = blCanBusEntry(entry);
    writeStep(Field::BlCanBus, QStringLiteral("cdBL_CAN_Bus"),
              [&](QString& err) { return access().writeValue(157, bus, QStringLiteral("BYTE"), kArea, 0, err); });
}

void ModuleDataService::writeBaudrate(int16_t n)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    record.Baudrate = n;
    writeStep(Field::Baudrate, QStringLiteral("cdBaudrate"), [&](QString& err) -> int32_t {
        // The version is read inside the write function because the module has to be addressed
        // first, which writeStep does just before calling it.
        if (baudNeedsVersionCheck(access().controllerFamily(), n)) {
            int32_t version = 0;
            // A version that cannot be read counts as 0 and so refuses the baud rate, rather than
            // risking a rate the bootloader may not support.
            if (access().readValue(83, version, QStringLiteral("integer"), 0, err) != 0)
                version = 0;
            if (version < 20) {
                sinkBox(baudVersionMessage(version), Critical, QStringLiteral("cdBaudrate"));
                // The box has told the reason already; without this a text from the failed version
                // read would appear in the status line.
                err.clear();
                return kRefusedBeforeSending;
            }
        }
        return access().writeValue(91, guardedWord(n), QStringLiteral("integer"), kArea, 0, err);
    });
}

void ModuleDataService::writeCanId(BlIdControls controls)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    QString idText;
    // The type and nibble start from the record and are handed to BL_ID_From_Controls together
    // with the controls. A nonzero result ends the handler before the record is changed.
    int32_t msgType = record.Bootloader_ID_ext;
    int32_t nibble = record.Bootloader_ID_NIBBLE;
    if (BL_ID_From_Controls(controls, idText, msgType, nibble) != 0)
        return;
    record.Bootloader_ID_ext = msgType;
    record.Bootloader_ID_NIBBLE = nibble;
    record.Bootloader_ID = int32_t(idText.toUInt(nullptr, 16));
    const auto block = canIdBlock(record.Bootloader_ID, record.Bootloader_ID_ext, record.Bootloader_ID_NIBBLE);
    const std::vector<uint8_t> bytes(block.begin(), block.end());
    writeStep(Field::CanId, QStringLiteral("cdCANID"),
              [&](QString& err) { return access().writeBytes(95, bytes, kArea, 0, err); });
}

void ModuleDataService::writeHwBootloader(const QString& port, const QString& bit)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    // The port limit depends on the controller family, 15 for family 3 and 7 otherwise. Both boxes
    // are checked before the question below, so the user confirms only values that can be sent.
    const NumberCheck p = checkTextboxNumber(port, QStringLiteral("Port-Nr"), maxPortNumber(access().controllerFamily()));
    if (p.result != 0) {
        sinkBox(p.message, Critical, QStringLiteral("Check_Textbox_Number"));
        return;
    }
    const NumberCheck b = checkTextboxNumber(bit, LNG_Get_Text(1379), 8);
    if (b.result != 0) {
        sinkBox(b.message, Critical, QStringLiteral("Check_Textbox_Number"));
        return;
    }
    if (sinkBox(LNG_Get_Text(1380), kiv::prompt::YesNoCancel) != kiv::prompt::Yes)
        return;
    // Port 2 and bit 5 pack to 2 * 16 + 5 = 37, which is sent as 218 * 256 + 37 = 55845.
    const int32_t word = guardedWord(portBitByte(p.value, b.value));
    writeStep(Field::HwBootloader, QStringLiteral("cdHWBLWrite"),
              [&](QString& err) { return access().writeValue(87, word, QStringLiteral("integer"), kArea, 0, err); });
}

void ModuleDataService::writeModuleName(const QString& name)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    // The text is brought to exactly 30 characters, matching the length given to writeText, so
    // blanks overwrite the rest of a longer old name.
    const QString stored = storedModuleName(name);
    writeStep(Field::ModuleName, QStringLiteral("cdModulname"),
              [&](QString& err) { return access().writeText(127, stored, 30, kArea, 0, err); });
}

void ModuleDataService::writeResets(const std::array<QString, 6>& boxes)
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    const QString names[6] = {LNG_Get_Text(1375),          QStringLiteral("Reset LVD"),  QStringLiteral("Reset LOC"),
                              QStringLiteral("Reset ILAD"), QStringLiteral("Reset ILOP"), QStringLiteral("Reset COP")};
    std::array<int32_t, 6> values{};
    // All six boxes are checked before the first write, so a bad number in the last one cannot
    // leave the module with only some of the values changed.
    for (int i = 0; i < 6; ++i) {
        const NumberCheck c = checkTextboxNumber(boxes[size_t(i)], names[i], 255);
        if (c.result != 0) {
            sinkBox(c.message, Critical, QStringLiteral("Check_Textbox_Number"));
            return;
        }
        values[size_t(i)] = c.value;
    }
    // The first value goes to number 70 and the other five to 73 to 77, so values[1] goes to 73
    // and values[5] to 77. The loop stops at the first failure; values sent before it may already
    // be stored, and writeStep then reads the block back.
    writeStep(Field::Resets, QStringLiteral("cdResets"), [&](QString& err) -> int32_t {
        int32_t r = access().writeValue(70, values[0], QStringLiteral("byte"), kArea, 0, err);
        for (int i = 0; i < 5 && r == 0; ++i)
            r = access().writeValue(73 + i, values[size_t(i + 1)], QStringLiteral("byte"), kArea, 0, err);
        return r;
    });
}

// Passes the gate as read-only, so it needs a selected module but no data read beforehand.
void ModuleDataService::startUserProgram()
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(1, 0, result);
    if (!t)
        return;
    const QString title = QStringLiteral("cdStartUserProgramm_Click()");
    QString err;
    int32_t r = access().address(0, err);
    if (r == 0) {
        int32_t state = 0;
        r = access().readValue(85, state, QStringLiteral("integer"), 1, err);
        if (r != 0)
            sinkBox(err, Critical, title);
        // Only the low byte of the state counts. Yes writes 0 to the same six numbers that
        // writeResets uses; any other answer starts the program with the values kept.
        if (r == 0 && (state & 0xFF) == 2
            && sinkBox(LNG_Get_Text(1384), kiv::prompt::YesNoCancel, title) == kiv::prompt::Yes) {
            r = access().writeValue(70, 0, QStringLiteral("byte"), kArea, 1, err);
            for (int i = 0; i < 5 && r == 0; ++i)
                r = access().writeValue(73 + i, 0, QStringLiteral("byte"), kArea, 1, err);
            if (r != 0)
                sinkBox(err, Critical, title);
            else
                access().pause(100);
        }
    }
    // Runs only when the state was read and, if asked for, the zeroing worked; an earlier error
    // skips the start and the read and goes straight to the status.
    if (r == 0) {
        r = access().userStart(err);
        if (r != 0)
            sinkBox(err + QStringLiteral("\r\n") + LNG_Get_Text(1376), Critical, QStringLiteral("cdStartUserProgramm"));
    }
    if (r == 0) {
        access().pause(1000);
        r = Moduldaten_Read_Module(0);
    }
    status(kCommand, r);
}

// Each step runs only while r is 0, so the first failure skips the rest and reaches the status
// line. Unlike the start, this needs the module data to have been read.
void ModuleDataService::stopUserProgram()
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    QString err;
    int32_t r = access().address(0, err);
    int16_t baud = 0;
    if (r == 0)
        r = access().stopCheckBaudrate(baud);
    if (r == 0) {
        r = access().userStop(err);
        if (r != 0)
            sinkBox(err + QStringLiteral("\r\n") + LNG_Get_Text(1377), Critical, QStringLiteral("cdStopUserProgramm"));
    }
    if (r == 0) {
        // A baud of 0, its starting value, means there is nothing to follow. The list is changed
        // only after the stop worked and while the system window is loaded.
        if (baud >= 1 && access().systemWindowLoaded())
            access().followSystemBaud(baud);
        access().pause(500);
        r = Moduldaten_Read_Module(0);
    }
    status(kCommand, r);
}

// Sends only the restart; unlike start and stop it reads no data afterwards, so the window goes on
// showing the earlier record.
void ModuleDataService::restartModule()
{
    int16_t result = 0;
    auto t = Check_Parameter_Start_Write(0, 0, result);
    if (!t)
        return;
    QString err;
    int32_t r = access().address(0, err);
    if (r == 0) {
        r = access().restart(err);
        if (r != 0)
            sinkBox(err, Critical, QStringLiteral("cdRestartModule"));
    }
    status(kCommand, r);
}

void ModuleDataService::releaseLock()
{
    int16_t result = 0;
    // Both exemptions are set, so this works with no module selected and no data read. An open
    // channel, no running access and no production download are still required.
    auto t = Check_Parameter_Start_Write(1, 1, result);
    if (!t)
        return;
    access().releaseLockAndScan();
}

// Built on the first call, which is also when the selection listener is registered.
ModuleDataService& moduleDataService()
{
    static ModuleDataService s;
    return s;
}

} // namespace kiv::moduledata
