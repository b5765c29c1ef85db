// The factory-database folder dialog Netz_Form: a drive list, a folder tree and a typed
// folder; the choices are kiv::netzform::NetzFormState.
#pragma once

#include "windows/projects/folders/netz_form_state.h"

#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTreeView;

class Netz_Form : public QWidget {
    Q_OBJECT
public:
    explicit Netz_Form(QWidget* parent = nullptr);

    kiv::netzform::NetzFormState& state() { return m; }
    void Form_Load();
    void showState();

    QGroupBox* Fr_Netz = nullptr;
    QComboBox* drvList = nullptr;
    QTreeView* dirList = nullptr;
    QLineEdit* tb_Path = nullptr;
    QPushButton* b_ok = nullptr;
    QPushButton* b_Exit = nullptr;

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
