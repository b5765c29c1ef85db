// The module data window frmModuldaten: identity, versions, program state and bootloader
// settings of the selected module, each setting written with a read-back, and the module
// commands. The work is done by ModuleDataService; the window holds the controls (from its
// form, frm_moduldaten.ui).
#pragma once

#include "service/moduledata/moduledata_service.h"
#include "ui_frm_moduldaten.h"

#include <QWidget>
#include <array>
#include <cstdint>

class QTimer;

class frmModuldaten : public QWidget, public Ui::frmModuldaten {
    Q_OBJECT
public:
    explicit frmModuldaten(QWidget* parent = nullptr);
    ~frmModuldaten() override;

    void Form_Load();
    void Form_Activate();
    void LngPtrn_NewConst_frmModuldaten();
    void Moduldaten_Show_Data();
    // detail: the module's or the protocol's error text after the failure text; such a line
    // stays until the next status.
    void Moduldaten_Set_Status(int16_t isError, int16_t kind, const QString& detail = QString());
    // The controls of a setting whose module value is not known.
    void Moduldaten_Show_Unknown(kiv::moduledata::ModuleDataService::Field field);
    void Moduldaten_Set_Expert_Mode();
    // F6: expert layout on (after the access code) or off.
    void Form_KeyDown_F6();
    void obCanEXT_Click(int index);
    void tbCanID_LostFocus(int index);
    void tiStat_Timer();

    // Width of the window in twips.
    int widthTwips() const { return m_widthTwips; }
    // The three blocking texts.
    const std::array<QString, 3>& blockingTexts() const { return m_blocking; }

    // Controls of the form (frm_moduldaten.ui); the ones in rows also as arrays.
    std::array<QLineEdit*, 8> tbCanID{};
    std::array<QRadioButton*, 2> obCanEXT{};
    std::array<QLabel*, 3> Label9{};
    std::array<QLineEdit*, 5> tbResetReason{};
    QTimer* tiStat = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void setCaptions();
    // Runs a handler with its button disabled; a close asked for meanwhile follows after it.
    void run(QPushButton* button, const std::function<void()>& handler);
    void unload();

    std::array<QString, 3> m_blocking;
    int m_widthTwips = 0;
    int m_running = 0;
    bool m_closePending = false;
    bool m_unloaded = false;
};

namespace kiv::moduledata {
// Shows the one window (loading it on first use), beside the system window when that is open.
void showModuleDataWindow();
// The loaded window, or null.
frmModuldaten* moduleDataWindow();
}
