// The project update window frmUpdateProjects: controls only; the list and the run are
// kiv::projectupdate::ProjectUpdateList.
#pragma once

#include "projects/update/project_update_list.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class frmUpdateProjects : public QWidget {
    Q_OBJECT
public:
    explicit frmUpdateProjects(QWidget* parent = nullptr);

    kiv::projectupdate::ProjectUpdateList& list() { return m; }
    void Form_Load(int16_t firstStart);
    void showState();

    QLabel* lbHeader = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* tbPfad = nullptr;
    QPushButton* cdPfad = nullptr;
    QListWidget* listProjects = nullptr;
    QPushButton* cdUpdateAll = nullptr;
    QPushButton* cdClose = nullptr;
    QPlainTextEdit* tbLog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void itemChanged(QListWidgetItem* item);
    kiv::projectupdate::ProjectUpdateList m;
    bool m_showing = false;
};

namespace kiv::projectupdate {
// Shows the window modeless (created and loaded on first use) with that first-start flag.
void showUpdateProjectsWindow(int16_t firstStart);
void unloadUpdateProjectsWindow();
frmUpdateProjects* updateProjectsWindow();
} // namespace kiv::projectupdate
