// The production window: mode choice, article and order choice, the coloured log pane,
// the switches of scanner, printer, programming box and CAN, and the timers of the
// production run. A thin view: the bridge (production/bridge) reaches it through
// ProductionView; the rules are in produktion_rules.h.
#pragma once

#include "production/bridge/production_view.h"
#include "production/orders/article_lists.h"
#include "production/orders/order_intake.h"
#include "production/orders/order_view.h"
#include "production/printer/label_job.h"
#include "production/login/authority.h"
#include "production/scanner/scan_evaluation.h"

#include "ui_frm_produktion.h"

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

class QFrame;
class QTimer;
namespace kiv::production {
class ArticleEditFrame;
}

namespace kiv::production::scanner {
class ScannerLink;
}

class frmProduktion : public QWidget,
                      private Ui::frmProduktion,
                      public kiv::production::ProductionView,
                      public kiv::production::OrderView,
                      public kiv::production::scanner::ScanView {
public:
    explicit frmProduktion(QWidget* parent = nullptr);
    ~frmProduktion() override;

    void Form_Load();
    // The first activation; later calls do nothing.
    void Form_Activate();
    void opProgMode_Click(int16_t index);
    void Production_Disable_Elements(bool enable);
    // The close guard: 0 go on, non-zero keep the order.
    int16_t frmProduktion_QueryUnload();
    // Closes the channels, ends the silent mode and records the logout (once).
    void Form_Unload();
    // The start/stop button: starts a run at state 1, or asks the running one to stop.
    void cbProg_Click();
    // One sequencer state; the timer stays off while the step runs (ticks never overlap).
    void Timer_Programm_Timer();
    void tiCanPoll_Timer();
    // Whether a run is active (the timer on, or a step running).
    bool runActive() const;

    // Operator road: rights, automatic logout, logging switch, scanner and AE dialog.
    int16_t Init_Authority_Matrix();
    void Set_Authority_Mode(bool lockAll, bool lockProg);
    void Reset_Logout_Counter();
    void tiLogout_Timer();
    void chLogoutLong_Click();
    void chLogOFF_Click();
    int16_t Produktion_Scanner_Trigger(int16_t on, int16_t& delayed);
    int16_t Init_COM_Interface_Scanner();
    static bool COM_Port_Exists(int port);
    void Fill_COM_Port_Lists();
    void chScanner_Click();
    void cdRefreshCOM_Click();
    void cdAEAuftrag_Click();
    // The production window's half of a re-login: enabled again, the order kept.
    void loginRestore();
    // True between an automatic logout and the next login.
    bool loggedOut() const { return m_loggedOut; }
    kiv::production::scanner::ScannerLink& scanner() { return *m_scanner; }
    kiv::production::scanner::ScanEvaluation& scanEvaluation() { return *m_scan; }
    int16_t Scanner_Port_Unsaved = 0;

    // ScanView
    void scanLine(const QString& text, int32_t colour, bool bold, bool clear) override;
    QString scanPaneText() const override;
    void scanClearTextAndGraphics() override;
    int16_t scanQueryUnload() override;
    void scanFocusProg() override;
    bool scanBgCheck() const override;
    void scanResetIdle() override;
    void scanRetriggerDelayed() override;
    void scanAuthority() override;
    void scanProcessEvents() override;
    void scanRedisplay() override;
    void scanPortSeen() override;
    void scannerPromptNext() override;

    // Public variables of the window.
    double RemainingSeconds = 0;
    int16_t EditFrameOpen = 0;
    int16_t IdleMinutes = 0;
    int16_t Label_Count_Edited = 0;
    int16_t ScanCounter = 0;

    // ProductionView
    void produktion_richtext(const QString& text, int32_t colour, bool bold, int16_t size, bool clear) override;
    void Clear_Text_And_Graphics() override;
    void selectMode(int16_t mode) override;
    void setProgress(int value) override;
    int progressMaximum() const override;
    void startRemainingTime(double seconds) override;
    void setCanPollEnabled(bool enabled) override;
    void setProgCaption(const QString& caption) override;
    QString editPath() const override;
    bool flashActiveChecked() const override;
    void setProgramTimerInterval(int ms) override;
    void stopRunTimers() override;
    void setAuthorityMode(bool allControls, bool startButton) override;
    void setIdleMinutes(int16_t minutes) override;
    void showResult(bool success) override;
    void redisplayArticle() override;
    int16_t checkStueckzahl() override;
    int16_t checkLabelCount(QString& errText) override;
    void updateProgrammedModules(int32_t serial) override;
    void scannerTrigger(bool on) override;
    void screenshot() override;
    void processEvents() override;

    // OrderView
    void setArticleEntries(const std::vector<kiv::production::ArticleComboEntry>& entries) override;
    void selectArticlePosition(int position) override;
    void setArticleText(const QString& text) override;
    QString articleText() const override;
    int articlePosition() const override;
    int articleIndexAt(int position) const override;
    int articleCount() const override;
    void setArticleGreen(bool green) override;
    void startChosenTimer() override;
    kiv::production::ArticleFilter articleFilter() const override;
    QString orderText() const override;
    void setOrderText(const QString& text) override;
    void setOrderEntries(const QStringList& entries) override;
    void selectOrderTextForCorrection() override;
    void setOrderBackgroundNormal() override;
    void paneLine(const QString& text, int32_t colour, bool bold, int16_t size, bool clear) override;
    QString savePane() const override;
    void restorePane(const QString& saved) override;
    void paneToTop() override;
    void clearTextAndGraphics() override;
    void displayArticle() override;
    void lockControls(bool locked) override;
    int16_t selectModeByProgram(int16_t mode) override;
    void focusProgButton() override;
    void setModulesProgrammed(int count) override;
    void resetIdle() override;
    void factoryWindowSelect(int index) override;
    void vaArticleLoaded() override;
    void beginLoadNotes() override;
    void showLoadNotes(bool again) override;

    // The grid layout and titles of the mode; the display of gVA or gFA.
    void Init_Grid_Titles();
    void display_mshflexgrid(int16_t keepPictures);
    kiv::production::OrderIntake& orderIntake() { return *m_intake; }
    kiv::production::ArticleSelection& articleSelection() { return *m_articles; }

    QTextEdit* logPane() const { return RichTextBox1; }
    // The register of the article's user-defined program baud.
    int32_t& userBaudRegister() { return UserBaudRegister; }
    // The article edit frame and the pictures button (the article editor).
    void cdBearbeiten_Click();
    void cdBilder_Click();
    kiv::production::ArticleEditFrame& articleEditor() { return *m_editFrame; }
    bool activatedOnce() const { return ActivatedOnce != 0; }

    // Label printer controls (frm_produktion_printer.cpp).
    void opPrinter_Click(int16_t index);
    void cbCOMDrucker_Click();
    void chDrucker_Click();
    void cdPrintRepeat_Click();
    void cdShoot_Click();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildControls();
    void fillArticleCombo(bool fa, int16_t loadMode);
    void chFilter_Click();
    void tiGreen_Timer();
    void tiS0Line_Timer();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void modeCaptions(bool fa);
    // Label printer (frm_produktion_printer.cpp).
    void connectPrinterControls();
    void printerAuthority(bool lockAll);
    void printerOnForFaMode();
    // off without changing the saved choice (the window unloads, or leaves the FA mode)
    void printerOffKeepingTheChoice();
    int16_t printerCheckLabelCount(QString& errText);
    kiv::production::ReprintMemory m_reprint;
    bool m_firstActivation = false;   // inside the first activation
    // A printer line in the pane, kept while an order load runs.
    void printerLine(const QString& text, int32_t colour);
    struct LoadNote {
        QString text;
        int32_t colour = 0;
    };
    std::vector<LoadNote> m_loadNotes;
    bool m_keepLoadNotes = false;

    // Controls of the form (frm_produktion.ui); the option pairs also as arrays.
    QRadioButton* opProgMode[2] = {nullptr, nullptr};
    QRadioButton* opPrinter[2] = {nullptr, nullptr};
    // The article edit frame's controls, made here, laid out by the frame.
    QGroupBox* frEdit = nullptr;
    QLineEdit* tbEditPfad = nullptr;
    QCheckBox* chFlashActive = nullptr;
    QPushButton* cdNew = nullptr;
    QPushButton* cdUpdate = nullptr;
    QPushButton* cdDelete = nullptr;
    QPushButton* cdSearchFile = nullptr;
    QComboBox* cbBaudrate = nullptr;
    QLineEdit* tbPictures = nullptr;
    QLabel* lbS0Info = nullptr;
    QRadioButton* opModulname[2] = {nullptr, nullptr};
    QLabel* lbLib = nullptr;
    QLabel* lbProgBaud = nullptr;
    QComboBox* cbBLCANNr = nullptr;
    QComboBox* cbKIV_Codes = nullptr;

    QTimer* Timer_Programm = nullptr;
    QTimer* tiCanPoll = nullptr;
    QTimer* tiCOMTimeout = nullptr;
    QTimer* TiScannerTrigger = nullptr;
    QTimer* tiLogout = nullptr;
    QTimer* tiS0Line = nullptr;
    QTimer* tiGreen = nullptr;
    QTimer* TiChoosen = nullptr;
    QTimer* tiRestzeit = nullptr;

    int16_t ActivatedOnce = 0;
    int16_t PicturesAvailable = 0;
    int32_t UserBaudRegister = 0;
    std::unique_ptr<kiv::production::ArticleSelection> m_articles;
    std::unique_ptr<kiv::production::OrderIntake> m_intake;
    kiv::production::ArticleEditFrame* m_editFrame = nullptr;
    bool m_locked = false;
    kiv::production::authority::Matrix AuthorityMatrix{};
    bool m_matrixBuilt = false;
    bool m_loggedOut = false;
    bool m_scannerBeforeLogout = false;
    std::unique_ptr<kiv::production::scanner::ScannerLink> m_scanner;
    std::unique_ptr<kiv::production::scanner::ScanEvaluation> m_scan;
    void connectOperatorRoad();
    bool m_unloaded = false;
    QString SavedCaptionArticle;
    QString SavedCaptionProg;
    QString SavedCaptionWindow;
};

// Creates the window on first use (Form_Load) and shows it.
void frmProduktion_Show();
// Unloads the window when it is loaded, without the close guard.
void frmProduktion_Unload();
// The loaded window, or nullptr.
frmProduktion* frmProduktion_Instance();
