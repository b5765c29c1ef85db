// The drawing-number update window frmUpdateZNR ("ZNR aus Infor sammeln"): controls only;
// the work is done by kiv::factorydb::znr::ZnrUpdate. The controls come from the form
// frm_update_znr.ui.
#pragma once

#include "factorydb/znr/znr_update.h"
#include "ui_frm_update_znr.h"

#include <QWidget>

class QListWidgetItem;
class QTimer;

class frmUpdateZNR : public QWidget, public Ui::frmUpdateZNR {
    Q_OBJECT
public:
    explicit frmUpdateZNR(QWidget* parent = nullptr);
    ~frmUpdateZNR() override;

    void Form_Load();
    void Form_Unload();
    void Combo1_Click();
    void cdShowDB_Click();
    void cdSearchInfor_Click();
    void cdInsertDB_Click();
    void List1_DblClick();
    void List1_ItemCheck(QListWidgetItem* item);
    void chUpdateTNR_Click();
    void chDeleteTNR_Click();
    void tiZNRSelected_Timer();
    void Enable_Elements(bool flag);

    kiv::factorydb::znr::ZnrUpdate& state() { return m; }

    QTimer* tiZNRSelected = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Controls into the state, and back.
    void toState();
    void fromState();
    void showItem(int k);
    void colourBox(QPlainTextEdit* box, const QColor& colour);
    kiv::factorydb::znr::ZnrUi ui();

    kiv::factorydb::znr::ZnrUpdate m;
    bool m_loaded = false;
    bool m_filling = false;
};

namespace kiv::factorydb {
// Shows the window modeless, creating it on first use.
void showUpdateZnrWindow();
void unloadUpdateZnrWindow();
frmUpdateZNR* updateZnrWindow();
} // namespace kiv::factorydb
