// frmIO_Edit: the I/O definition editor. Five grids on five tabs over the tables of the
// project's I/O definition database, each on its own connection, every committed cell
// written at once; tabs by database version, header tips and input hints, and check and
// close (io_check_close.h). Layouts come from io_grid_layout.h; the controls from the form
// frm_io_edit.ui.
#pragma once

#include "ui_frm_io_edit.h"
#include "windows/editors/iodef/io_check_close.h"
#include "windows/editors/iodef/io_grid_layout.h"
#include "projectdb/dbaccess/db_connection.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QSortFilterProxyModel;
class QTimer;
class clsToolTip;

namespace kiv::grid {
class GridModel;
}

class frmIO_Edit : public QWidget, public Ui::frmIO_Edit {
public:
    explicit frmIO_Edit(QWidget* parent = nullptr);
    ~frmIO_Edit() override;

    void Form_Load();
    void Form_Activate();
    void SSTab1_Click();
    void Form_Unload();
    void Init_ToolTips_Tab();
    void Init_DataGrid_PORT_PIN_DEF();
    void Init_DataGrid_ANALOG_PIN_DEF();
    void Init_DataGrid_PWM_PIN_DEF();
    void Init_DataGrid_EEPROM_INDEX_DEF();
    void Init_DataGrid_USERVAR_INDEX_DEF();
    void cbClose_Click();

    // The pointer over grid g at pos (the grid's own coordinates, pixels).
    void gridMouseMove(int g, QPoint pos);
    // A cell of column c of grid g starts being edited.
    void gridStartEdit(int g, int c);
    // One 100 ms step of a running check and close (the window's timer calls it).
    void checkCloseTick();

    // For the wiring and tests.
    QTableView* grid(int g) const { return DataGrid[size_t(g)]; }
    kiv::grid::GridModel* gridModel(int g) const { return m_models[size_t(g)]; }
    QTabWidget* tabs() const { return SSTab1; }
    clsToolTip* tip(int slot) const { return m_tips[size_t(slot)].get(); }
    QPushButton* closeButton() const { return cbClose; }
    QTimer* checkTimer() const { return m_dotsTimer; }
    int version() const { return m_version; }
    bool checkRunning() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void setUpGrid(int g, kiv::iodef::IoGrid which, const char* procedure);
    bool commitOpenEditor(int g, QString& refused);
    bool storePendingEdits(QString& error);
    void editFinished(int g);
    QPoint gridTopLeft(int g) const;

    std::array<QGroupBox*, 5> Frame{};
    std::array<QTableView*, 5> DataGrid{};
    std::array<kiv::grid::GridModel*, 5> m_models{};
    std::array<QSortFilterProxyModel*, 5> m_proxies{};
    std::array<std::unique_ptr<kiv::db::DbConnection>, 5> m_conn; // Adodc1 .. Adodc5
    std::array<kiv::iodef::IoGridLayout, 5> m_layouts;
    std::array<std::unique_ptr<clsToolTip>, 5> m_tips;
    QTimer* m_dotsTimer;
    std::unique_ptr<kiv::iodef::IoCheckClose> m_check;

    double m_lastX = -1;
    int16_t m_lastY = -1;
    std::array<int16_t, 2> m_requery{0, 0};
    bool m_activated = false;
    bool m_unloaded = false;
    bool m_openReported = false;
    int m_version = 0;
    bool m_capturing = false; // an open edit is being stored: a refusal is kept, not shown
    // What the graph window's status line is told when the window closes.
    bool m_changedUnchecked = false; // the database was changed since the editor opened
    bool m_closingChecked = false;   // closing after the check wrote the sources
    void reportClose();
    QString m_refused;
};

// The one editor: created and loaded on first use, shown inside the main window.
frmIO_Edit* frmIO_Edit_Show();
frmIO_Edit* frmIO_Edit_Instance();
void frmIO_Edit_Unload();
