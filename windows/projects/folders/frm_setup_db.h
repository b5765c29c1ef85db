// The setup-databases window frmSetupDB: controls only; the rows, the list, the rebuild and
// the synchronisation are kiv::setupdb::SetupDbForm.
#pragma once

#include "projects/folders/setup_db_form.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

class frmSetupDB : public QWidget {
    Q_OBJECT
public:
    explicit frmSetupDB(QWidget* parent = nullptr);

    kiv::setupdb::SetupDbForm& form() { return m; }
    void Form_Load();
    void showState();

    QLineEdit* tbPath = nullptr;
    QPushButton* cdPath = nullptr;
    QLineEdit* tbPathSetupKIV = nullptr;
    QPushButton* cdPathSetupKIV = nullptr;
    QLineEdit* tbPathSetupJQ = nullptr;
    QPushButton* cdPathSetupJQ = nullptr;
    QGroupBox* frMode = nullptr;
    QRadioButton* opMode[2] = {};
    QGroupBox* frList = nullptr;
    QListWidget* List1 = nullptr;
    QPushButton* cdSave = nullptr;
    QPushButton* cdUpdate = nullptr;
    QGroupBox* frSync = nullptr;
    QPushButton* cdSyncSetup = nullptr;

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
