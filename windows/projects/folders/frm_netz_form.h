// The factory-database folder dialog Netz_Form: a drive list, a folder tree and a typed
// folder (the controls from the form frm_netz_form.ui); the choices are
// kiv::netzform::NetzFormState.
#pragma once

#include "windows/projects/folders/netz_form_state.h"
#include "ui_frm_netz_form.h"

#include <QWidget>

class QFileSystemModel;

class Netz_Form : public QWidget, public Ui::Netz_Form {
    Q_OBJECT
public:
    explicit Netz_Form(QWidget* parent = nullptr);

    kiv::netzform::NetzFormState& state() { return m; }
    void Form_Load();
    void showState();

private:
    template <typename F> void forward(F&& handler);
    QFileSystemModel* m_model = nullptr;
    kiv::netzform::NetzFormState m;
    bool m_showing = false;
};

namespace kiv::netzform {
void showNetzForm();
void unloadNetzForm();
Netz_Form* netzForm();
} // namespace kiv::netzform
