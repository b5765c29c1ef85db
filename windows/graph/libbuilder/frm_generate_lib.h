// The library builder window frmGenerateLib: controls only (from the form
// frm_generate_lib.ui); the work is done by kiv::graph::LibBuilder.
#pragma once

#include "graph/libbuilder/lib_builder.h"
#include "ui_frm_generate_lib.h"

#include <QWidget>

class frmGenerateLib : public QWidget, public Ui::frmGenerateLib {
public:
    explicit frmGenerateLib(QWidget* parent = nullptr);

    void Form_Load();
    // Shows the builder's fields.
    void refresh();
    // which: 0 the right list, 1 the left list; other values do nothing.
    void deselect_listbox(int16_t which);
    static void Move_Caret_To_End(QLineEdit* box);

    kiv::graph::LibBuilder& builder() { return m; }

    // The option pair of the form as an array.
    QRadioButton* opChoice[2] = {nullptr, nullptr};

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
