// The S19 manager window frmS19Manage: a checksum tool for one S-record, and an editor of
// an S19 file's S0 texts that can generate the info texts from a module type's database.
// The controls come from the form frm_s19_manage.ui.
#pragma once

#include "ui_frm_s19_manage.h"

#include <QWidget>

class frmS19Manage : public QWidget, public Ui::frmS19Manage {
    Q_OBJECT
public:
    explicit frmS19Manage(QWidget* parent = nullptr);

    void Form_Load();
    void cdPath_Click();
    void cdSave_Click();
    void cdSetS0Info_Click();
    void cdChecksum_Click();
};

// The single instance: shown modeless, created and loaded on first use.
void frmS19Manage_Show();
void frmS19Manage_Unload();
// The loaded window, or nullptr.
frmS19Manage* s19ManageWindow();
