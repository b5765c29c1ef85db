// The library builder window frmGenerateLib: controls only; the work is done by
// kiv::graph::LibBuilder.
#pragma once

#include "windows/graph/libbuilder/lib_builder.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

class frmGenerateLib : public QWidget {
public:
    explicit frmGenerateLib(QWidget* parent = nullptr);

    void Form_Load();
    // Shows the builder's fields.
    void refresh();
    // which: 0 the right list, 1 the left list; other values do nothing.
    void deselect_listbox(int16_t which);
    static void Move_Caret_To_End(QLineEdit* box);

    kiv::graph::LibBuilder& builder() { return m; }

    QComboBox* cbMCUType = nullptr;
    QLineEdit *tbProject = nullptr, *tbobjFolder = nullptr, *tbsrcFolder = nullptr, *tbLibmaker = nullptr,
              *tbDestinationPath = nullptr;
    QPushButton *cdChooseProject = nullptr, *cdChooseObj = nullptr, *cdChooseSrc = nullptr, *cdlibmaker = nullptr,
                *cdDestinationPath = nullptr, *cdToLeft = nullptr, *cdToRight = nullptr, *cdDoIt = nullptr;
    QFrame *shProject = nullptr, *shObj = nullptr, *shSrc = nullptr, *shLib = nullptr, *shDestinationPath = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* chSrcActive = nullptr;
    QRadioButton* opChoice[2] = {nullptr, nullptr};
    QListWidget *listLeft = nullptr, *listRight = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    // The window's text boxes into the builder (a user may have typed a path).
    void takeFields();
    kiv::graph::LibBuilder m;
    bool m_refreshing = false;
};

namespace kiv::graph {
// Creates the window on first use and shows it, not modal.
void showGenerateLibWindow();
void unloadGenerateLibWindow();
// The loaded window, or null.
frmGenerateLib* generateLibWindow();
} // namespace kiv::graph
