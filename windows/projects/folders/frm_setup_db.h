// The setup-databases window frmSetupDB: controls only (from the form frm_setup_db.ui); the
// rows, the list, the rebuild and the synchronisation are kiv::setupdb::SetupDbForm.
#pragma once

#include "projects/folders/setup_db_form.h"
#include "ui_frm_setup_db.h"

#include <QWidget>

class frmSetupDB : public QWidget, public Ui::frmSetupDB {
    Q_OBJECT
public:
    explicit frmSetupDB(QWidget* parent = nullptr);

    kiv::setupdb::SetupDbForm& form() { return m; }
    void Form_Load();
    void showState();

    // The option pair of the form as an array.
    QRadioButton* opMode[2] = {};

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    template <typename F> void forward(F&& handler);
    kiv::setupdb::SetupDbForm m;
    bool m_showing = false;
};

namespace kiv::setupdb {
void showSetupDbWindow();
void unloadSetupDbWindow();
frmSetupDB* setupDbWindow();
} // namespace kiv::setupdb
