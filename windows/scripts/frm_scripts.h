// The script window frmScripts: path box, open, reload, start/stop, edit and save, outside
// editor, embedding into an S19 file and the coloured run log. The parsing, the run and the
// embedding are the script layer's; the window holds the controls and its timer. The controls
// come from the form frm_scripts.ui.
#pragma once

#include "ui_frm_scripts.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QTimer;

class frmScripts : public QWidget, public Ui::frmScripts {
    Q_OBJECT
public:
    explicit frmScripts(QWidget* parent = nullptr);
    ~frmScripts() override;

    // Called by the parser's listing, the run's end and start, and the run log.
    void Read_In_File_Local();
    void Script_Automat_Finished_Local(bool ok);
    void Script_Automat_Start_Local();
    void Write_Log(const QString& text, int32_t colour, bool bold);

    void cdRefresh_Click();
    void cdOpenScript_Click();
    void cdScriptStart_Click();
    void cdEditScript_Click();
    void cdScriptTextEditor_Click();
    void cdAppendS19_Click();
    void tiScript_Timer();
    int16_t Refresh_Script_List();

    // The file dialogs (tests replace it): title, filter, start folder; "" when cancelled.
    std::function<QString(const QString& title, const QString& filter, const QString& folder)> chooseFile;
    // Opening a file in its program (tests replace it).
    std::function<void(const QString& path)> openWithProgram;

    QTimer* tiScript = nullptr;

    int16_t editFlag() const { return m_edit; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void Form_Load();
    void Form_Activate();
    void showMaintenance();
    void setPathTooltip();

    int16_t m_edit = 0;
    int16_t m_started = 0;
};

namespace kiv::scripts {
// The one script window, or nullptr while it is not loaded.
frmScripts* scriptsWindow();
// Loads the window when needed and shows it (inside parent when one is given).
frmScripts* showScriptsWindow(QWidget* parent = nullptr);
// Closes and deletes the window.
void unloadScriptsWindow();
} // namespace kiv::scripts
