// The CAN database editor frmDB_Edit: the block, data point and gateway grids of the open
// project's CAN_DP.mdb, each cell written at once; check and close, symbol-file export and
// import, and the two data point views. The rules live in candb_rules.h and
// candb_check_close.h; the window holds the controls, which come from the form frm_db_edit.ui.
#pragma once

#include "ui_frm_db_edit.h"
#include "projectdb/dbaccess/db_connection.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QScrollBar;
class clsToolTip;

namespace kiv::grid {
class GridHints;
class GridModel;
} // namespace kiv::grid

class frmDB_Edit : public QWidget, public Ui::frmDB_Edit {
    Q_OBJECT
public:
    explicit frmDB_Edit(QWidget* parent = nullptr);
    ~frmDB_Edit() override;

    void Form_Load();
    void Form_Unload();
    void cbClose_Click();
    // Commits the grids, widens too-big standard identifiers, shows "Checking..." (text 4524) with its
    // dots; false when the grids refused a write.
    bool Close_Delay();
    void cdSymExport_Click();
    void cdSymImport_Click();
    void opVisual_Click();

    bool loaded() const { return m_loaded; }
    // The data point grid's Tab wrap column in the current view.
    int dataPointWrapColumn() const;
    int blockWrapColumn() const { return m_blockWrap; }

    // The scroll area's own bars.
    QScrollBar* HScroll1 = nullptr;
    QScrollBar* VScroll1 = nullptr;
    kiv::grid::GridModel* Adodc1 = nullptr;
    kiv::grid::GridModel* Adodc2 = nullptr;
    kiv::grid::GridModel* Adodc3 = nullptr;
    QRadioButton* opVisual[2] = {nullptr, nullptr};
    clsToolTip* toolTip = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void bindGrid(QTableView* view, kiv::grid::GridModel* model, const QString& table, const QStringList& fields,
                  bool hide);
    void applyBlockRules();
    void commitEditors();
    void showRefusal(const QString& message);
    // Unloads and loads again on the same window (after an import).
    void reload();

    kiv::db::DbConnection m_conn;
    kiv::grid::GridHints* m_hints[3] = {nullptr, nullptr, nullptr};
    int m_version = 0;
    int m_family = 0;
    int m_blockWrap = 8;
    int m_dpWrap = 3;
    bool m_dpStandard = true;
    bool m_loaded = false;
    int m_refusals = 0;
    // What the graph window's status line is told when the window closes.
    bool m_changedUnchecked = false; // the database was changed since the last check
    bool m_findingsOpen = false;     // the last check reported errors
    bool m_closingChecked = false;   // closing after a check that passed
    void reportClose();
};

namespace kiv::candb {

// The file dialogs of the symbol export and import (tests replace them): nullopt when cancelled.
struct SymFileChoice {
    QString title;
    QString filter; // "Name (*.ext)|*.ext|..."
    QString defaultExt;
    QString startFolder;
    QString fileName;
};
struct DbEditDialogs {
    std::function<std::optional<QString>(const SymFileChoice&)> saveFile;
    std::function<std::optional<QString>(const SymFileChoice&)> openFile;
};
DbEditDialogs& dbEditDialogs();
void resetDbEditDialogs();
// The pause between the dots of "Checking..." (text 4524) in milliseconds (100; tests make it 0).
void setCheckingPauseMs(int ms);

// Shows the editor modeless, creating and loading it on first use.
void showDbEditWindow();
// Unloads the editor when it is loaded.
void unloadDbEditWindow();
frmDB_Edit* dbEditWindow();

} // namespace kiv::candb
