// The new-project dialog frmProjectName: controls only (from the form frm_project_name.ui);
// the state and the handlers are kiv::newproject::ProjectNameForm.
#pragma once

#include "projects/newproject/project_name_form.h"
#include "ui_frm_project_name.h"

#include <QWidget>

class frmProjectName : public QWidget, public Ui::frmProjectName {
    Q_OBJECT
public:
    explicit frmProjectName(QWidget* parent = nullptr);
    ~frmProjectName() override;

    kiv::newproject::ProjectNameForm& form() { return m; }
    // The controls shown again from the form.
    void showState();
    // pbLoad while the product list is read.
    void setLoadProgress(int value);

    // The drawing-number boxes of the form as an array.
    QLineEdit* tbZNR[3] = {};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The typed texts into the form, the handler, the form shown again.
    template <typename F> void forward(F&& handler);
    void takeTexts();
    kiv::newproject::ProjectNameForm m;
    bool m_showing = false;
};

namespace kiv::newproject {
// Shows the dialog modeless, creating and loading it on first use; its first activation
// reads the products before this returns.
void showProjectNameWindow();
void unloadProjectNameWindow();
frmProjectName* projectNameWindow();
// The save-as opener: the dialog shown, then its caption, CopyProject 1 and the free part of
// the open project's name, selected.
void showProjectNameSaveAs(const QString& caption, const QString& freePart);
} // namespace kiv::newproject
