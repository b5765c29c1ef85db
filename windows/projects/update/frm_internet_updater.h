// The update dialog: the offered version and its changes, "Not now" with the skip box,
// and one button that downloads, cancels and installs. The controls come from the form
// frm_internet_updater.ui.
#pragma once

#include "windows/projects/update/internet_updater.h"
#include "ui_frm_internet_updater.h"

#include <QDialog>

class frmInternetUpdater : public QDialog, public Ui::frmInternetUpdater {
    Q_OBJECT
public:
    explicit frmInternetUpdater(kiv::updater::UpdaterEnv env, QWidget* parent = nullptr);
    ~frmInternetUpdater() override;

    // Fills the labels and the public values from the version check's offer.
    void fill(const kiv::update::UpdateOffer& offer);

    kiv::updater::InternetUpdater& model() { return m_model; }
    // The one open dialog, or null.
    static frmInternetUpdater* current();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showView();

    kiv::updater::InternetUpdater m_model;
};
