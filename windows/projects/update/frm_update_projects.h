// The project update window frmUpdateProjects: controls only (from the form
// frm_update_projects.ui); the list and the run are kiv::projectupdate::ProjectUpdateList.
#pragma once

#include "projects/update/project_update_list.h"
#include "ui_frm_update_projects.h"

#include <QWidget>

class QListWidgetItem;

class frmUpdateProjects : public QWidget, public Ui::frmUpdateProjects {
    Q_OBJECT
public:
    explicit frmUpdateProjects(QWidget* parent = nullptr);

    kiv::projectupdate::ProjectUpdateList& list() { return m; }
    void Form_Load(int16_t firstStart);
    void showState();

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
