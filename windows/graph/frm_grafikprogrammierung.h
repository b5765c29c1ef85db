// The graphical-programming window frmGrafikprogrammierung: controls only; the state and the
// procedures are kiv::graphwin::GraphWindowController's.
#pragma once

#include "graph/controller/graph_window_controller.h"

#include "ui_frm_grafikprogrammierung.h"

#include <QWidget>
#include <array>

class QTimer;

class frmGrafikprogrammierung : public QWidget, public Ui::frmGrafikprogrammierung {
public:
    explicit frmGrafikprogrammierung(QWidget* parent = nullptr);
    ~frmGrafikprogrammierung() override;

    void Form_Load();
    // Shows the controller's state.
    void refresh();

    // the form's control arrays by index
    std::array<QLineEdit*, 6> tbBaudrate{};
    std::array<QLabel*, 6> lb_Baudrate{};
    std::array<QRadioButton*, 2> opTextChoice{};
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
