// The factory data window "Moduldaten DB Expert": two columns of factory data (module and
// database) with the part-number list, its filters and the module functions. Its controls come
// from its form (frm_moduldaten_db.ui); it forwards every event to FactoryDataForm.
#pragma once

#include "factorydb/controller/factory_data_form.h"
#include "ui_frm_moduldaten_db.h"

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

class frmModuldatenDB : public QWidget, public Ui::frmModuldatenDB, public kiv::factorydb::window::FactoryDataView {
public:
    frmModuldatenDB();
    ~frmModuldatenDB() override;

    kiv::factorydb::window::FactoryDataForm& form() { return *m_form; }

    // Public operations of the window.
    int16_t FromProduction() const;
    void setFromProduction(int16_t v);
    void LngPtrn_NewConst_frmModuldatenDB();
    void Disable_All_Elements(bool disable);
    void SetPB(int value);
    void Form_Load();
    void Form_Activate();
    // The three blocking texts.
    QString txtBusy, txtNoCan, txtDownload;

    // Controls of the form; the ones in rows as arrays (element 0 module column, 1 database column).
    std::array<QRadioButton*, 3> opFilterRM{};
    std::array<QLineEdit*, 2> tbSN{}, tbFA{};
    std::array<QComboBox*, 2> cbBaudrate{}, cbBLCANBus{};
    std::array<QLineEdit*, 8> tbCanID1{}, tbCanID2{};
    std::array<QRadioButton*, 2> obCanExt1{}, obCanExt2{};
    std::array<QLabel*, 3> lbPoint1{}, lbPoint2{};
    std::array<QLineEdit*, 5> tbResetReason{};
    std::vector<QLineEdit*> tbRM_P;   // the relay-matrix pins in the field table's order
    QTimer* tiStat = nullptr;

    // FactoryDataView
    kiv::factorydb::window::FactoryDataColumn column(int side) const override;
    void showColumn(int side, const kiv::factorydb::window::FactoryDataColumn& col) override;
    void fillProducts(const std::vector<kiv::factorydb::window::ListItem>& items, int chosen) override;
    int chosenListIndex() const override;
    bool selectListIndex(int listIndex) override;
    QString filterText() const override;
    bool dbActive() const override;
    bool hwBlActive() const override;
    void setDbLoadVisible(bool on) override;
    void setProgressVisible(bool on) override;
    void setProgress(int value) override;
    void showStatus(bool failed, const QString& text) override;
    void setElementsDisabled(bool disabled) override;
    void processEvents() override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void build();
    void dbActiveClicked();
    void applyFilter();
    void digitChanged(int column, int box);
    void extClicked(int column, int index);
    void traceCodesChanged();
    void hwBlClicked();
    void updateDeleteEnabled();
    // Runs a handler with its button disabled, then enables and focuses it again.
    void guarded(QPushButton* b, const std::function<void()>& fn);

    // A text box or check box the field table binds in one column.
    struct BoundControl {
        size_t row;            // in the field table
        QLineEdit* edit;       // one of the two
        QCheckBox* box;
    };
    std::array<std::vector<BoundControl>, 2> m_bound;
    std::unique_ptr<kiv::factorydb::window::FactoryDataForm> m_form;
    bool m_loading = false;
};

namespace kiv::factorydb::window {
// The one instance (created on first use, kept after a close).
frmModuldatenDB* factoryDataWindow();
// The instance, created when there is none yet.
frmModuldatenDB* createFactoryDataWindow();
// Opens the window (menu, system window, production).
void showFactoryDataWindow();
void unloadFactoryDataWindow();
} // namespace kiv::factorydb::window
