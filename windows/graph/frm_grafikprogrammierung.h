// The graphical-programming window frmGrafikprogrammierung: controls only; the state and the
// procedures are kiv::graphwin::GraphWindowController's.
#pragma once

#include "graph/window/graph_window_controller.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

class frmGrafikprogrammierung : public QWidget {
public:
    explicit frmGrafikprogrammierung(QWidget* parent = nullptr);
    ~frmGrafikprogrammierung() override;

    void Form_Load();
    // Shows the controller's state.
    void refresh();

    QPushButton *cbOpenProject, *cbNewProject, *cb_update_project, *cb_Save_Project, *cbClose;
    QPushButton *cbEagle_Start, *cb_close_eagle, *cbShowLog, *cdDB_Edit, *cdIO_Edit;
    QGroupBox *frEagle, *frListeIOs, *frCompile, *frBaudrate, *Frame2;
    QComboBox* cbeagle;
    QPushButton *cbListeIO, *cdCompile, *cdCalcBaudrate;
    QComboBox *cbCanBus, *cbbCanbaudrate;
    std::array<QLineEdit*, 6> tbBaudrate{};
    std::array<QLabel*, 6> lb_Baudrate{};
    QLabel *Label1, *lProject, *lStatusDisplay, *lStatusDisplay2;
    QPushButton *cdInfo, *cdSaveInfo;
    QPlainTextEdit* tbInfo;
    std::array<QRadioButton*, 2> opTextChoice{};
    QCheckBox* chScriptActive;
    QLabel* lbInfoStat;
    QTimer *tWatchStates_500ms, *tiInfoText;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void place(QWidget* w, int left, int top, int width, int height);
    void layoutFrames();
    bool m_refreshing = false;
    int m_placedWidth = -1;   // the width last given by the state, in pixels
    bool m_unloaded = false;
};

namespace kiv::graphwin {
// Creates and loads the window on first use and shows it inside the main window.
void showGraphWindow();
// Closes it when loaded (the close may be refused while EAGLE does not end).
void unloadGraphWindow();
// The loaded window, or null.
frmGrafikprogrammierung* graphWindowWidget();
} // namespace kiv::graphwin
