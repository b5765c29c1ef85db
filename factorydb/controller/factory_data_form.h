// The state and the flows of the factory data window without a widget: the part-number
// list and its filters, choosing an entry, saving, deleting, copying the relay-matrix
// data, the module read, write and commands and the copies between the columns. The
// window implements the view and forwards its events here.
#pragma once

#include "records/werksdaten.h"
#include "factorydb/controller/factory_data_column.h"
#include "factorydb/controller/factory_data_rules.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::factorydb::window {

// What the flows reach of the window.
class FactoryDataView {
public:
    virtual ~FactoryDataView() = default;
    virtual FactoryDataColumn column(int side) const = 0;
    virtual void showColumn(int side, const FactoryDataColumn& col) = 0;
    // Fills cbProducts (chosen -1: nothing); does not load the entry.
    virtual void fillProducts(const std::vector<ListItem>& items, int chosen) = 0;
    // Item data of the chosen item; -1 when no item is chosen (text edited by hand).
    virtual int chosenListIndex() const = 0;
    // Chooses the item with that item data without loading it; false when it is not listed.
    virtual bool selectListIndex(int listIndex) = 0;
    virtual QString filterText() const = 0;            // tbDBFilter
    virtual bool dbActive() const = 0;
    virtual bool hwBlActive() const = 0;               // chHW_BL_Active
    virtual void setDbLoadVisible(bool on) = 0;
    virtual void setProgressVisible(bool on) = 0;
    virtual void setProgress(int value) = 0;
    virtual void showStatus(bool failed, const QString& text) = 0;
    virtual void setElementsDisabled(bool disabled) = 0;
    virtual void processEvents() = 0;
};

enum class ModuleCommand { StartKiv, StartUser, StopKiv, StopUser, Restart };

class FactoryDataForm {
public:
    explicit FactoryDataForm(FactoryDataView& view) : m_view(view) {}

    // Shared state (kept between closes).
    int16_t FromProduction = 0;
    int16_t ModuleBusy = 0;
    int16_t ModuleDataRead = 0;
    int16_t ActivatedOnce = 0;
    int16_t ListShownOnce = 0;
    int CurrentListIndex = 0;
    int16_t RMFilterMode = 0;
    QString LastCopyTNR;
    bool caseSensitive = false;
    WERKSDATEN_STR moduleRecord;
    WERKSDATEN_STR dbRecord;
    QString moduleReadFrom;   // selection the module column was read from

    // List and entries.
    int16_t Load_Werksdaten_List(const QString& partNumber, int fallback, const QString& filter, int relayFilter);
    void chooseEntry(int listIndex);       // cbProducts click
    void typedSearch(const QString& text); // Enter in cbProducts
    int Find_Product_By_Text(const QString& text) const;
    int Find_Product_Index(const QString& tnr) const;
    // chDBActive switched on: false when the database file is missing.
    bool switchDatabaseOn();

    // Database column.
    void cdSave();
    void cdDelete();
    // Fills col's relay-matrix fields; true when it changed something.
    bool cdCopyRMData(FactoryDataColumn& col);
    int16_t Log_Werksdaten_Change_Event(const WERKSDATEN_STR& rec, int16_t eventType, const QString& changeText);

    // Module side.
    // writes: the operation sends the module column or a command (refused after a selection
    // change until a new read).
    int16_t Check_Parameter_Start_Write(bool reading, bool skipModuleChecks, bool writes = false);
    void ModuldatenDB_Release_Busy();
    int32_t Read_Module_Data();
    void Show_Status(int32_t failed, int kind);
    void moduleRead();       // cdModuldataRead
    void moduleWrite();      // cdModuldataWrite
    void dataToDb();         // ">>"
    void dataToModule();     // "<<"
    void moduleCommand(ModuleCommand cmd);
    void releaseLock();      // cdProgSperre
    void moduleReset();      // cdModuleReset
    // cdInfosPortBit: the box text, or a missing-file box; graphBase is gGraphBasePath.
    void infoPortBit(const QString& graphBase);
    void infoRmAdapter(const QString& adapter);
    // First activation's quiet read.
    void activationRead();

private:
    // A module write that failed: the failure with its error text, the module read back
    // quietly, or the module column marked unknown when that read fails too.
    void writeCutOff(const QString& err);
    // A record read from the module: taken as the module's and shown in the module column.
    void takeModuleRecord(const WERKSDATEN_STR& rec);

    FactoryDataView& m_view;
};

} // namespace kiv::factorydb::window
