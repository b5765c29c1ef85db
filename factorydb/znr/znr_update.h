// The drawing-number update: the state behind the window "ZNR aus Infor sammeln" and its
// rules (filter pass, clean-up of short texts, standard row, add and drop lists, gathering,
// row checks, writing). The window forwards its events here and shows the state.
#pragma once

#include "factorydb/znr/znr_infor.h"
#include "projectdb/io_def_records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv::factorydb::znr {

// The clean-up words: the installation's (setting ZnrCleanWords, "|"-separated), then the fixed ones.
QStringList cleanWords();
void Clean_Text(QString& text, const QStringList& words);
// The list line of a row (tab-separated columns).
void Get_List_Line(const ZNR_INFOR_STR& row, QString& line);
// The filter pass over rows 0..count-1: Aktiv set, ZNR shortened; information lines appended
// to log. Returns the number of kept rows.
int filterRows(ZnrInforList& rows, int count, QStringList& log);
// Copies a search row into a table entry and checks it: 0, or 5 with the message.
int16_t Check_ZNR_Rows(const ZNR_INFOR_STR& row, ZNR_TNR_DEF_STR& entry, QString& message);
// Infor_Teilenummer rebuilt from the table: each part number once (whole comma entries compared).
QString rebuildPartNumbers(const std::vector<ZNR_TNR_DEF_STR>& table);
// The old list with the added text appended ("," only between two non-empty texts).
QString appendPartNumbers(const QString& old, const QString& added);

// What the window asks of its user and shows while an action runs.
struct ZnrUi {
    std::function<int(const QString& text, int style, const QString& title)> msgBox;
    std::function<void(int item)> itemChanged;  // a list line or tick changed during the pass
    std::function<void(int percent)> progress;
    std::function<void()> processEvents;
};

struct ZnrItem {
    QString line;
    bool checked = false;
    int data = 0;
};

class ZnrUpdate {
public:
    ZnrUpdate();

    // Window state (the controls' contents).
    ZnrInforList Infor_Rows;
    bool searched = false;  // Infor_Rows filled by a search
    int Standard_Index = -1;
    int Blink_Count = 0;
    bool Search_Running = false;
    std::vector<ZnrItem> items;
    int highlighted = -1;
    QString productFile;   // file name of the chosen module type ("" none)
    bool versionOk = false;
    QString pattern1, pattern2, tnrs, tnrAdd, tnrDel, standardText;
    QStringList log;
    bool chFANr = false, chUpdateTNR = false, chDeleteTNR = false, chDeleteTNREnabled = false;
    bool tnrDelEnabled = true;
    bool tnrDelRed = false;  // "TNR weg:" red; "TNR dazu:" is green whenever it is not empty
    std::function<int16_t(ZNR_INFOR_STR&, QString&)> loadMnr;  // DB_ADO_ZNR_Load_MNR unless replaced

    QString dbPath() const;
    // The module type of that index chosen: database read, boxes filled, stored rows listed.
    void Combo1_Click(int productIndex);
    void cdShowDB_Click();
    void cdSearchInfor_Click(const ZnrUi& ui);
    void cdInsertDB_Click(const ZnrUi& ui);
    // The highlighted item becomes the standard row; false when nothing changed.
    bool List1_DblClick();
    void Update_TNR_Nr_List(const ZnrUi& ui);
    void chUpdateTNR_Click();
    void chDeleteTNR_Click();
    // One blink step: true when the box is red now; the timer goes off when stop is set.
    bool blinkTick(bool& stop);

private:
    void Add_Log(const QString& text) { log << text; }
    void Clear_Log() { log.clear(); }
    bool knownSearchRow(int data) const;
};

} // namespace kiv::factorydb::znr
