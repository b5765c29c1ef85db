// The login window of production: a badge on the scanner, or a name and a password. A thin
// view over login_rules.h; the login opens or restores the production window.
// The controls come from the form frm_login.ui.
#pragma once

#include "records/user_str.h"
#include "ui_frm_login.h"

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace kiv::production::scanner {
class ScannerLink;
}

class frmLogin : public QWidget, public Ui::frmLogin {
public:
    explicit frmLogin(QWidget* parent = nullptr);
    ~frmLogin() override;

    void Form_Load();
    // The first activation; later calls do nothing while it has run to its end.
    void Form_Activate();
    void Form_Unload();

    int16_t Execute_Login(const QString& userId, bool manual, const QString& password);
    int16_t Login_Scanner_Trigger(bool on, bool delayed);
    void Login_Scanner_Evaluate(const QString& buffer);
    int16_t Login_Init_COM_Interface_Scanner();
    void Login_Fill_COM_Ports();
    static bool Login_COM_Port_Exists(int port);

    void cdLogin_Click();
    void cdRefreshCOM_Click();
    void chScanner_Click();
    void chManuallyLogin_Click();
    void nameSearch();
    void tiLogStatus_Timer();

    QString message() const;
    kiv::production::scanner::ScannerLink& scanner() { return *m_scanner; }

    int16_t Scanner_Port_Unsaved = 0;
    int16_t Login_Activated = 0;
    int16_t Maker_Login_Mode = 0;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setMessage(const QString& text);
    void checkScannerAfterFill();
    void setScannerChecked(bool on);
    int selectedUserId() const;
    void eventRow(int16_t category, int16_t type, const QString& title, bool logRow);

    QTimer* tiLogStatus = nullptr;
    std::unique_ptr<kiv::production::scanner::ScannerLink> m_scanner;
    int m_windowsUser = -1;       // index in gUserList of the preselected Windows user
    bool m_unloaded = false;
    bool m_inScannerClick = false;
};

// What the login does with the production window; its defaults do nothing (no window).
struct LoginProductionPort {
    std::function<QWidget*()> window;   // the loaded production window, or null
    std::function<bool()> loggedOut;    // it waits for a login after an automatic logout
    std::function<void()> unload;
    std::function<void()> restore;      // back after that login
    std::function<void()> show;         // created and loaded on first use, then shown
};
LoginProductionPort& loginProductionPort();
void setLoginProductionPort(LoginProductionPort port);

// Creates the window on first use (Form_Load) and shows it; a second call shows it again.
void frmLogin_Open();
void frmLogin_Unload();
frmLogin* frmLogin_Instance();
// Hands over to the production window after a login: restores it after an automatic
// logout, else opens it.
void Login_Finish();
