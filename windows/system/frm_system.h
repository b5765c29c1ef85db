// The system window frmSystem: the adapter opened at load, the bootloader id editor, the
// baud list, the scan and download buttons, the module list, the log pane, the CAN trace
// pane and the timers that drive the CAN automaton, the script automaton, the module
// search, the reflash and the activity bar. The logic lives in the automaton, the search,
// the reflash and the small handlers here; the window keeps its controls (from its form,
// frm_system.ui).
#pragma once

#include "ui_frm_system.h"

#include <QString>
#include <QWidget>
#include <array>
#include <utility>
#include <cstdint>

class QTimer;

// Pixels of a twip figure at 96 dpi. The form (frm_system.ui) holds its start figures so: the
// narrow size kNarrowTwips × kHeightTwips, the trace pane kWideTwips − kNarrowTwips less 8.
constexpr int frmSystemTwips(int twips) { return (twips + 7) / 15; }

class frmSystem : public QWidget, public Ui::frmSystem {
    Q_OBJECT
public:
    explicit frmSystem(QWidget* parent = nullptr);
    ~frmSystem() override;

    // Window widths and height in twips, trace pane closed and open.
    static constexpr int kNarrowTwips = 9744;
    static constexpr int kWideTwips = 14220;
    static constexpr int kHeightTwips = 8430;

    void Form_Load();
    void Form_Unload();
    bool loaded() const { return m_loaded; }

    // Public procedures other parts call.
    void LngPtrn_NewConst_frmSystem();
    void Disable_All_Elements(bool enable);
    void disableNotBuiltButtons();
    void Enable_Buttons(bool enable);
    void Teilnehmer_Select_Module();
    void Check_List1_Overrun();
    void Write_Log_Local(const QString& text);
    void cbScan_Click();
    void TiCanPoll_Timer();

    // Event handlers.
    void cbDownload_Click();
    void cdModuldaten_Click();
    void cdWerksdaten_Click();
    void cbModultest_Click();
    void cdStartScripts_Click();
    void cdCancel_Click();
    void lbTeilnehmer_Click();
    void lbTeilnehmer_MouseMove(int y);
    void cbBootup_Start_Click();
    void tiScript_Timer();
    // Starts (or stops) tiScript for a run; command-line flashing ticks it as the script
    // window ticks its own timer.
    void setScriptTimer(bool on);
    void tiSearchModule_Timer();
    void TiReFlash_Timer();
    void Timer1_Timer();
    void Form_Activate();

    // Baud, adapter, identifier editor and trace controls.
    void cbBaudrate_Click();
    void cdCanReset_Click();
    void cbCAN_Status_Click();
    void Command3_Click();
    void cbCanTrace_Click();
    void cbClear_Click();
    void chList1Active_Click();
    void chFlasherOld_Click();
    void chSlow_Click();
    void obCanEXT_Click(int index);
    void tbCanID_LostFocus(int index);
    // True when the key was taken (a hex digit or X replaced the box's text).
    bool tbCanID_KeyDown(int index, int key, const QString& text);

    // Selects a baud row by program so that cbBaudrate_Click acts on it.
    void selectBaudRow(int row);
    // Selects a baud row by program with the tag "X": no adapter change, nothing saved.
    void selectBaudRowQuietly(int row);
    // The adapter's refusal of the last rate chosen in the baud list ("" when it took it),
    // forgotten once taken.
    QString takeBaudRefusal() { return std::exchange(m_baudRefusal, QString()); }
    // Shows the lines the trace writer collected (at most every 100 ms, and on the timer).
    void refreshTrace();
    bool traceOpen() const { return m_traceOpen; }

    // The window's hints (loaded at load).
    QString corruptApplicationHint() const { return m_hintCorrupt; }
    QString canOpenHint() const { return m_hintCanOpen; }
    int blinkLevel() const { return m_blinkLevel; }

    // Controls of the form, named as other parts expect them; the ones in rows as arrays.
    std::array<QLineEdit*, 8> tbCanID{};
    std::array<QRadioButton*, 2> obCanEXT{};
    std::array<QLabel*, 3> Label9{};
    QTimer* tiCanPoll = nullptr;
    QTimer* tiScript = nullptr;
    QTimer* tiSearchModule = nullptr;
    QTimer* TiReFlash = nullptr;
    QTimer* Timer1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setCaptions();
    void installPorts();
    void resetPorts();
    void setTraceWidth(bool open);
    void fillBaudList();

    bool m_loaded = false;
    bool m_activated = false;
    bool m_traceOpen = false;
    int m_blinkLevel = 0;
    int m_traceShown = 0;
    bool m_logScrollPending = false;
    bool m_baudIndexChanged = false;   // cbBaudrate's row changed in this event round
    QString m_baudRefusal;
    QString m_openFailure;   // the lead line of the last failed open of the adapter
    QString notOpenText() const;
    // Opens the adapter on the bus the settings choose now; 0, else the failure (its lead
    // line kept for the status line) with its text in errText.
    int16_t startAdapter(QString& errText);
    // An adapter left closed by a failed open is opened again on the bus chosen since (at a
    // Scan or CAN Reset); false when it stays closed, with the reason of a new failure in errText.
    bool reopenClosedAdapter(QString& errText);
    int m_rowBeforeKey = -2;   // lbTeilnehmer's row when a key went down, -2 none
    QString m_hintCorrupt;
    QString m_hintCanOpen;
};

namespace kiv::flasher {
// From now on frmSystem_Show creates and loads the real window (until then it is recorded).
void installSystemWindow();
// The loaded system window, or null.
frmSystem* systemWindow();
} // namespace kiv::flasher
