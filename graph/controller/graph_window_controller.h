// The state and the procedures of the graphical-programming window: opening and closing a
// project, the EAGLE run and build watch, the project CAN buses, the info panel and the
// project commands. The window only shows the state and forwards its events here.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QWidget;

namespace kiv::graphwin {

// Colours of the status display and the memory line.
enum class StatusColour { Normal, Building, Built, Warnings, Failed };
struct Rgb {
    int r = 0, g = 0, b = 0;
};
// Background and text of a colour; Normal gives no colours (system button face and text).
bool statusColours(StatusColour c, Rgb& background, Rgb& text);

// The project databases the C tables are written from.
enum class ProjectDb { Can, Io };
// The compile's question and its status line when a database's check is open (%1 the files).
constexpr int16_t kCompileCheckOpenText = 4220;
constexpr int16_t kNotCompiledCheckOpenText = 4221;
constexpr int16_t kBuiltWithCheckOpenText = 4222;

// Window widths in twips with the info panel open and closed.
constexpr int kWidthPanelOpen = 8580;
constexpr int kWidthPanelClosed = 6765;

// Everything the window shows.
struct GraphWindowState {
    bool projectOpen = false;
    QString projectLabel;          // lProject
    QString status;                // lStatusDisplay
    StatusColour statusColour = StatusColour::Normal;
    QString memory;                // lStatusDisplay2
    bool memoryVisible = false;
    StatusColour memoryColour = StatusColour::Normal;

    bool closeEnabled = false;       // cbClose
    bool closeEagleEnabled = false;  // cb_close_eagle
    bool compileEnabled = false;     // cdCompile
    bool infoEnabled = false;        // cdInfo

    // EAGLE installations (cbeagle in frEagle).
    QStringList eagleItems;
    int eagleIndex = -1;
    bool eagleFrameVisible = true;

    // Buses and baud rates (frBaudrate).
    QStringList busItems;            // cbCanBus
    std::vector<int> busData;        // the bus of each item
    int busIndex = -1;
    bool busListEnabled = false;
    QStringList baudItems;           // cbbCanbaudrate
    int baudIndex = -1;
    std::array<QString, 6> baudBoxes; // tbBaudrate 0..5
    bool baudBoxesEditable = false;  // boxes 1 to 5
    QString baudTooltip;             // of box 0
    bool calcBaudVisible = false;    // cdCalcBaudrate

    // Info panel.
    bool infoPanelOpen = false;
    int width = kWidthPanelClosed;
    QString infoButtonCaption;       // cdInfo
    QString infoText;                // tbInfo
    QString infoTooltip;
    int textChoice = 0;              // opTextChoice: 0 info text, 1 script
    bool textChoiceEnabled = false;
    bool scriptActive = false;       // chScriptActive
    bool scriptActiveEnabled = false;
    QString infoStat;                // lbInfoStat
};

// What the controller asks of the loaded window.
struct GraphWindowView {
    std::function<void()> refresh;          // show the state
    std::function<void()> startInfoTimer;   // tiInfoText
    std::function<void()> focusEagleStart;  // cbEagle_Start
    std::function<QWidget*()> widget;       // for the production screenshot
};

class GraphWindowController {
public:
    const GraphWindowState& state() const { return m_s; }
    void setView(GraphWindowView view);
    void clearView();
    bool loaded() const { return m_loaded; }
    // The open dialog of OpenProject is on screen.
    bool openDialogShowing() const { return m_dialogShowing; }

    // Frame and project commands.
    void Form_Load();
    // true: the unloading is cancelled (EAGLE could not be cleaned up).
    bool Form_QueryUnload();
    void Form_Unload();
    void LngPtrn_NewConst_frmGrafikprogrammierung();
    void Clear_Project_Tables();
    void Set_Buttons_State(bool open);
    void Set_Eagle_Combo_Index(int16_t index);
    void Refresh_Compile_Button();
    bool cbClose_Click();
    void cbeagle_Click(int index);
    void cbNewProject_Click();
    void cb_Save_Project_Click();
    void cb_update_project_Click();
    void cdDB_Edit_Click();
    void cdIO_Edit_Click();
    void cbListeIO_Click();
    void cdCalcBaudrate_Click();

    // Opening.
    int16_t OpenProject(const QString& projectName);
    void Read_Sym_File(const QString& symPath);
    void cbOpenProject_Click();

    // EAGLE run and build watch.
    void cbEagle_Start_Click();
    void cb_close_eagle_Click();
    void cdCompile_Click();
    void cbShowLog_Click();
    void tWatchStates_500ms_Timer();
    void Show_Memory_Usage(uint8_t mode);
    // 4 when an error (warning) line with context was found or "ERROR MSGBOX" was seen, else 0.
    int16_t Read_Error_from_log_txt();
    int16_t Read_Warning_from_log_txt();
    void showBuildRunning();           // the watch's yellow "building" state
    void setCloseEagleEnabled(bool on); // the EAGLE session's hand on cb_close_eagle

    // Buses and baud rates.
    int16_t Selected_CAN_Bus = 0;
    void Init_Project_CAN_Buses();
    void Copy_Baud_Def_To_Project(int16_t bus, int16_t def);
    void Save_Config_CAN_Baudrate();
    void Refresh_Anzeige_CAN_Baudrate(int16_t bus);
    void Get_Project_Oscillator_Baudrate(int16_t clockSource, int32_t& hz) const;
    void Read_Baudrate_Parameters(int16_t bus);
    void cbCanBus_Click(int index);
    void cbbCanbaudrate_Click(int index);
    void tbBaudrate_Change(int box, const QString& text);
    void tbBaudrate_KeyPress(int box, int keyAscii);
    // Check_Timing_Parameters: 0 valid, 5 after its message.
    int16_t Check_Timing_Parameters();

    // Info panel.
    void Show_Info_Panel(int16_t open);
    void Save_Project_Info();
    void cdInfo_Click();
    void cdSaveInfo_Click();
    void opTextChoice_Click(int index);
    void chScriptActive_Click(bool ticked);
    void tbInfo_Change(const QString& text);
    void tiInfoText_Timer();

    // The status display.
    void appendStatus(const QString& line);

    // The database's last check did not pass, or it was changed and not checked since: a
    // compile asks first. Cleared by a passing check, set again by the next failing one; a
    // closed project keeps none.
    void setCheckOpen(ProjectDb db, bool open);
    bool checkOpen(ProjectDb db) const { return m_checkOpen[db == ProjectDb::Can ? 0 : 1]; }
    // The database files whose check is open, as the compile names them ("" none).
    QString checkOpenFiles() const;

    // Form variables.
    bool mManualCompileConfirmed = false;
    bool mWarningShown = false;
    QString mCompileChangedText;
    QString mCompileChangedShortText;
    std::array<int16_t, 6> mBaudListIndex{-1, -1, -1, -1, -1, -1};

    // Back to the state of a program start (tests).
    void reset();

private:
    void refresh();
    void resetStatusColours();
    void writeFiveSources(const QString& title);
    bool closeEagleNow();
    int16_t chooseProject(const QString& projectName);
    void chooseEagleForSchematic();
    void updateRecentList();
    void logProjectOpened();
    int16_t readScriptAndAppend(const QString& title, int16_t syntaxText, int16_t appendText);
    QString ioDefPath() const;
    QString productName() const;
    bool baudIsUser() const;

    GraphWindowState m_s;
    GraphWindowView m_view;
    bool m_loaded = false;
    bool m_eagleListHandled = false;
    bool m_dialogShowing = false;
    int16_t mInfoPanelOpen = 0;
    std::array<bool, 2> m_checkOpen{false, false};
};

// The program's one controller.
GraphWindowController& graphWindow();

} // namespace kiv::graphwin
