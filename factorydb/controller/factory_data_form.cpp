/*
 * Runs the database side of the factory data window: filling the part-number list, loading the
 * chosen entry, and saving, deleting or copying entries. Load_Werksdaten_List reads the list into
 * dbRecord and hands the selected row to chooseEntry, which reads the full record and shows it in
 * column 1. Saving goes the other way, from the column through Load_Data_To_Struct into dbRecord
 * and on to the database; the list is then read again and the change is logged. The flows share
 * dbRecord.Liste and CurrentListIndex, and an index is meaningful only for the list it was taken
 * from.
 */
#include "factorydb/controller/factory_data_form.h"

#include "factorydb/saves/werksdaten_save.h"
#include "factorydb/store/store_spec.h"
#include "factorydb/werksdaten_read.h"
#include "factorydb/controller/factory_data_module_access.h"
#include "records/production_globals.h"
#include "factorydb/factory_production_port.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/texts/lng.h"

namespace kiv::factorydb::window {

using namespace kiv::prompt;

namespace {
FactoryDataModuleAccess& access() { return factoryDataModuleAccess(); }
} // namespace

// ---- list and entries -------------------------------------------------------------------

int16_t FactoryDataForm::Load_Werksdaten_List(const QString& partNumber, int fallback, const QString& filter,
                                             int relayFilter)
{
    // Events are processed before the read so that the loading indicator gets painted; both ways
    // out of this method switch it off again.
    m_view.setDbLoadVisible(true);
    m_view.processEvents();
    QString err;
    const int16_t status = DB_ADO_Read_Werksdaten(0, dbRecord, QStringLiteral("0"), 0, err);
    if (status != 0) {
        // A table without rows leaves no entry to show or edit.
        if (dbRecord.Liste.empty())
            m_view.fillProducts({}, -1);
        m_view.setDbLoadVisible(false);
        return status;
    }
    const auto items = filterList(dbRecord.Liste, filter, relayFilter, caseSensitive);
    const int chosen = chooseItem(items, dbRecord.Liste, partNumber, fallback);
    m_view.fillProducts(items, chosen);
    if (chosen >= 0) {
        // Two kinds of index meet here: chosen is a position in the filtered items, listIndex a
        // position in the full dbRecord.Liste. If the filter keeps only rows 4 and 9, chosen 1
        // gives CurrentListIndex 9.
        CurrentListIndex = items[size_t(chosen)].listIndex;
        chooseEntry(CurrentListIndex);
    }
    m_view.setDbLoadVisible(false);
    // The status covers the list read alone; a failed entry read inside chooseEntry does not show
    // in it.
    return status;
}

// Loads the entry at listIndex, a position in dbRecord.Liste and not in the filtered combo. An
// index outside the list only updates CurrentListIndex, which cdSave then treats as no entry
// shown. A failed read leaves dbRecord and the column as they were.
void FactoryDataForm::chooseEntry(int listIndex)
{
    m_view.setElementsDisabled(true);
    m_view.setDbLoadVisible(true);
    m_view.processEvents();
    CurrentListIndex = listIndex;
    if (listIndex >= 0 && size_t(listIndex) < dbRecord.Liste.size()) {
        // The read works on a copy that starts from dbRecord, list included, so a failure cannot
        // leave dbRecord half filled.
        WERKSDATEN_STR rec = dbRecord;
        QString err;
        if (DB_ADO_Read_Werksdaten(1, rec, dbRecord.Liste[size_t(listIndex)].Teilenummer, 0, err) == 0) {
            dbRecord = rec;
            // The present column is the starting point, so whatever Load_Struct_To_Data does not
            // set stays as displayed.
            FactoryDataColumn col = m_view.column(1);
            Load_Struct_To_Data(dbRecord, 1, col);
            m_view.showColumn(1, col);
            // The number of the last loaded entry goes into the settings; switchDatabaseOn uses
            // the same global to choose the entry again.
            gWerksdatenTNR = dbRecord.Teilenummer;
            Save_Config_INI(QStringLiteral("WerksdatenTNR"));
            // the record without its serial and counts: the log read failed
            if (!err.isEmpty())
                msgBox(err, Exclamation | OkOnly);
        }
    }
    m_view.setDbLoadVisible(false);
    m_view.setElementsDisabled(false);
}

int FactoryDataForm::Find_Product_By_Text(const QString& text) const { return findProductByText(dbRecord.Liste, text); }
int FactoryDataForm::Find_Product_Index(const QString& tnr) const { return findProductIndex(dbRecord.Liste, tnr); }

void FactoryDataForm::typedSearch(const QString& text)
{
    m_view.setElementsDisabled(true);
    m_view.processEvents();
    const int index = Find_Product_By_Text(text);
    if (index < 0) {
        msgBox(LNG_Get_Text(1451), Critical | OkOnly);
    } else if (m_view.chosenListIndex() != index) {
        // The match comes from the full list and may be missing in the filtered combo.
        // selectListIndex then returns false and nothing is loaded, which keeps combo and record
        // on the same entry.
        if (m_view.selectListIndex(index))
            chooseEntry(index);
    } else {
        // Enter on the entry already chosen reads it again and so replaces edits in the column
        // with the stored values.
        chooseEntry(index);
    }
    m_view.setElementsDisabled(false);
}

bool FactoryDataForm::switchDatabaseOn()
{
    if (!kiv::factorydb::store::storeExists(gWerksdatenbank_Path))
        return false;
    // The status of the list read is not passed on: true says that the store exists, not that its
    // list could be read.
    Load_Werksdaten_List(gWerksdatenTNR, -1, QString(), 0);
    return true;
}

// ---- save, delete, copy -----------------------------------------------------------------

void FactoryDataForm::cdSave()
{
    const QString title = QStringLiteral("cdSave");
    // Without a chosen item the combo text was edited by hand. The message is only a hint; the
    // save goes on with the part number from the column.
    if (m_view.chosenListIndex() < 0)
        msgBox(QStringLiteral("Haben Sie den Text in der Combobox editiert? Ändern Sie den Text / Nummer in den "
                              "unteren Textfeldern, da Änderungen in der Combobox ignoriert werden."),
               Information | OkOnly, title);
    // dbRecord takes the typed values before the questions are asked, so declining one of them
    // does not bring the earlier values back.
    if (Load_Data_To_Struct(dbRecord, 1, m_view.column(1)) != 0)
        return;
    if (dbRecord.Trace_Codes == 0 &&
        msgBox(QStringLiteral("Sind Sie ganz sicher, dass bei diesem Artikel kein Trace-Code lesbar ist?"), YesNoCancel,
               title) != Yes)
        return;
    // An index outside the present list counts as no entry shown, which sends the save down the
    // path for a new part number.
    const bool shownValid = CurrentListIndex >= 0 && size_t(CurrentListIndex) < dbRecord.Liste.size();
    const QString shownTnr = shownValid ? dbRecord.Liste[size_t(CurrentListIndex)].Teilenummer : QString();
    const QString tnr = dbRecord.Teilenummer;
    QString err, change;
    // The part number decides between insert and update. With "100" shown, a column holding "100"
    // updates that entry, while "200" is refused if it is already listed and otherwise offered as
    // a new entry.
    if (!shownValid || tnr != shownTnr) {
        if (Find_Product_Index(tnr) >= 0) {
            msgBox(QStringLiteral("Sie haben eine andere Teilenummer ") + tnr + QStringLiteral(" anstatt der ") +
                       shownTnr + QStringLiteral(" eingegeben, diese existiert aber bereits. Rufen Sie zuerst die "
                                                 "Teilenummer ") +
                       tnr + QStringLiteral(" auf oder geben Sie eine andere Teilenummer an."),
                   Critical | OkOnly, title);
            return;
        }
        if (msgBox(QStringLiteral("Sie haben eine andere Teilenummer ") + tnr +
                       QStringLiteral(" eingegeben. Soll ein neuer Artikel für ") + tnr +
                       QStringLiteral(" angelegt werden?"),
                   YesNoCancel, title) != Yes)
            return;
        QString check = QStringLiteral("Haben Sie alle Einträge wie IO_DEF-Bezeichnung, PEMicro-Image etc. überprüft? "
                                       "Fahren Sie nur fort, wenn Sie alles kontrolliert haben und alles stimmt!");
        if (!dbRecord.IO_DEF_Bezeichnung.isEmpty())
            check += QStringLiteral("\r\nHinweis: Es sollte auch die Variante in der Tabelle VARIANTEN_DEF der "
                                    "Datenbank IO_DEF_") +
                     dbRecord.IO_DEF_Bezeichnung + LNG_Get_Text(1479);
        if (msgBox(check, YesNoCancel, title) != Yes)
            return;
        // Mode 1 inserts, mode 0 further down updates and mode 2 in cdDelete deletes; change is
        // handed on as the text of the log entry.
        if (DB_ADO_Save_Werksdaten(1, dbRecord, err, change) != 0)
            return;
        // The reload below replaces dbRecord with what the database returns, so the record for the
        // log is set aside first.
        const WERKSDATEN_STR saved = dbRecord;
        // The list is read without the window's filters here, since they might leave out the new
        // entry that is to be chosen.
        if (Load_Werksdaten_List(tnr, -1, QString(), 0) != 0)
            return;
        if (gSilentMode == 1) {
            QString t = tnr;
            factoryProductionPort().updateProductList(1, 0, t);
        }
        Log_Werksdaten_Change_Event(saved, 45, change);
        return;
    }
    if (msgBox(QStringLiteral("Sind Sie ganz sicher, dass Sie den Eintrag ") + tnr + LNG_Get_Text(1478), YesNoCancel,
               title) != Yes)
        return;
    m_view.setDbLoadVisible(true);
    m_view.processEvents();
    if (DB_ADO_Save_Werksdaten(0, dbRecord, err, change) == 0) {
        const WERKSDATEN_STR saved = dbRecord;
        // An update keeps the window's filters, so the user stays in the same narrowed list. The
        // reload status is not tested because the entry is already written by then.
        Load_Werksdaten_List(tnr, -1, m_view.filterText(), RMFilterMode);
        if (gSilentMode == 1) {
            QString empty;
            factoryProductionPort().updateProductList(0, 1, empty);
            factoryProductionPort().setAuthorityMode(false, 0);
        }
        Log_Werksdaten_Change_Event(saved, 47, change);
    }
    m_view.setDbLoadVisible(false);
}

// Deletes the entry chosen in the combo after two confirmations. Both have the second button as
// default, so a stray Enter does not confirm.
void FactoryDataForm::cdDelete()
{
    const QString title = QStringLiteral("cdDelete");
    const int index = m_view.chosenListIndex();
    if (index < 0 || size_t(index) >= dbRecord.Liste.size())
        return;   // the window keeps the button disabled then
    // This has to be a copy: the reload below rebuilds dbRecord.Liste, and a reference into it
    // would dangle.
    const WERKSDATEN_LIST_STR entry = dbRecord.Liste[size_t(index)];
    if (msgBox(QStringLiteral("Sind Sie ganz sicher, dass Sie den Eintrag ") + entry.Teilenummer +
                   QStringLiteral("  ") + entry.Bezeichnung + LNG_Get_Text(1456),
               YesNoCancel | DefaultButton2, title) != Yes)
        return;
    if (msgBox(LNG_Get_Text(1457), YesNoCancel | DefaultButton2, title) != Yes)
        return;
    // dbRecord may carry another number, for instance one typed before a declined save, so the
    // number of the chosen row is set right before the delete.
    dbRecord.Teilenummer = entry.Teilenummer;
    m_view.setDbLoadVisible(true);
    m_view.processEvents();
    QString err, change;
    if (DB_ADO_Save_Werksdaten(2, dbRecord, err, change) == 0) {
        // The deleted number should no longer be found in the list, so its old index goes along as
        // the fallback for the choice.
        Load_Werksdaten_List(entry.Teilenummer, index, QString(), 0);
        if (gSilentMode == 1) {
            // Once the reload has loaded an entry, dbRecord.Teilenummer is the number of the entry
            // now shown and not the deleted one.
            QString t = dbRecord.Teilenummer;
            factoryProductionPort().updateProductList(1, 0, t);
        }
        // The log gets number and name from the row kept above, because dbRecord has moved on to
        // another entry.
        WERKSDATEN_STR gone;
        gone.Teilenummer = entry.Teilenummer;
        gone.Bezeichnung = entry.Bezeichnung;
        Log_Werksdaten_Change_Event(gone, 46, change);
    }
    m_view.setDbLoadVisible(false);
}

// Takes the relay-matrix data of another part number into col; dbRecord is not changed and showing
// col is left to the caller. A cancelled input or a failed read returns false with col untouched.
bool FactoryDataForm::cdCopyRMData(FactoryDataColumn& col)
{
    QString text;
    for (;;) {
        // The loop is left with a part number found in dbRecord.Liste or by returning false. A
        // cancelled box yields no value at all, which differs from an empty text that can be
        // retried.
        const auto typed = inputBox(QStringLiteral("Geben Sie die Teilenummer des anderen Moduls ein:"),
                                    QStringLiteral("Infor-Fertigungsartikel"), LastCopyTNR);
        if (!typed)
            return false;
        text = *typed;
        if (text.isEmpty()) {
            if (msgBox(QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"), RetryCancel) != Retry)
                return false;
            continue;
        }
        if (Find_Product_Index(text) < 0) {
            if (msgBox(QStringLiteral("Die Teilenummer ") + text + QStringLiteral(" wurde nicht gefunden, nochmals versuchen?"),
                       RetryCancel) != Retry)
                return false;
            continue;
        }
        break;
    }
    // Remembered before the read, so the next call proposes this number even when the read fails.
    LastCopyTNR = text;
    m_view.setDbLoadVisible(true);
    m_view.processEvents();
    WERKSDATEN_STR other;
    QString err;
    const int16_t r = DB_ADO_Read_Werksdaten(1, other, text, 0, err);
    m_view.setDbLoadVisible(false);
    m_view.processEvents();
    if (r != 0)
        return false;
    int16_t adapter = -1;
    col.cbRM_Adapter = other.RelMatrix_Adapter;
    col.cues.rmAdapterRed = factoryProductionPort().adapterIndex(other.RelMatrix_Adapter, adapter) != 0;
    // The combo has one item ahead of the adapters, so adapter index 2 is shown as item 3 and
    // index -1 as item 0. An unknown name has no item and gets -1 with the red cue, while its text
    // stays visible. The CAN type below follows the same rule.
    col.rmAdapterItem = col.cues.rmAdapterRed ? -1 : adapter + 1;
    int16_t canType = -1;
    col.cbRM_CAN_Type = other.RelMatrix_CAN_Type;
    col.cues.rmCanTypeRed = factoryProductionPort().canType(other.RelMatrix_CAN_Type, canType) != 0;
    col.rmCanTypeItem = col.cues.rmCanTypeRed ? -1 : canType + 1;
    const auto& fields = factoryDataFields();
    // col.fields has one element per row of the field table, so one index serves both. Relay pin
    // rows must have QString members, otherwise std::get throws.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].binding == ControlBinding::RelayPin)
            col.fields[i].text = other.*std::get<QString WERKSDATEN_STR::*>(fields[i].member);
    return true;
}

// Composes one production log entry and hands it on. Event 45 is worded as a new entry and 47 as
// an update; any other value is worded as a deletion, which cdDelete reports as 46.
int16_t FactoryDataForm::Log_Werksdaten_Change_Event(const WERKSDATEN_STR& rec, int16_t eventType,
                                                    const QString& changeText)
{
    PRODUCTION_LOG_STR ev;
    QString user;
    if (gSilentMode == 1 && gLoginLoaded == 0) {
        factoryProductionPort().logFillOrder(ev, 0, 3, eventType, gFA_Mode);
        user = gUser.Name;
    } else {
        factoryProductionPort().logFill(ev, 0, 1, eventType, QString());
        // logFill has to run first, as the user and network names are read from the entry it was
        // given.
        user = ev.pc_user_name + QStringLiteral(" / ") + ev.pc_network_name;
    }
    const QString what = rec.Teilenummer + QStringLiteral(" ") + rec.Bezeichnung;
    if (eventType == 47)
        ev.log_title = user + QStringLiteral(" hat den Eintrag ") + what + QStringLiteral(" aktualisiert:");
    else if (eventType == 45)
        ev.log_title = user + QStringLiteral(" hat einen neuen Eintrag ") + what + QStringLiteral(" angelegt:");
    else
        ev.log_title = user + QStringLiteral(" hat den Eintrag ") + what + QStringLiteral(" gelöscht:");
    ev.log_text = changeText;
    factoryProductionPort().logDbStatus(ev, true, false);
    return 0;
}

} // namespace kiv::factorydb::window
