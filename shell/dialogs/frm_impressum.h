// frmImpressum: the about box with version, build time, company line, three links and
// the release notes button. The controls come from the form frm_impressum.ui.
#pragma once

#include "ui_frm_impressum.h"

#include <QDialog>

class frmImpressum : public QDialog, public Ui::frmImpressum {
    Q_OBJECT
public:
    explicit frmImpressum(QWidget* parent = nullptr);

    void Form_Load();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Shows the about box without waiting; one instance.
void frmImpressum_Show();
// The open about box, or nullptr.
frmImpressum* impressumWindow();
