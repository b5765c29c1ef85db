// frmLogWindow: the modeless viewer of a text file (change lists, compiler logs). The
// controls come from the form frm_log_window.ui.
#pragma once

#include "ui_frm_log_window.h"

#include <QWidget>
#include <cstdint>

// 1 while the log viewer exists, 0 otherwise.
extern int16_t gLogWindowOpen;

class frmLogWindow : public QWidget, public Ui::frmLogWindow {
    Q_OBJECT
public:
    // The viewer, created (not shown) on first use.
    static frmLogWindow* instance();
    // The viewer when it exists, else nullptr.
    static frmLogWindow* existing();
    // Destroys the viewer at once (callers close it before showing a newer file).
    static void unload();

    // Loads the whole file (Windows-1252) into the viewer; a missing file changes nothing.
    // Creates the window when needed but does not show it.
    static void showLog(const QString& FilePath);

    ~frmLogWindow() override;

private:
    frmLogWindow();
    void load(const QString& path);
};
