// The S19 manager window frmS19Manage: a checksum tool for one S-record, and an editor of
// an S19 file's S0 texts that can generate the info texts from a module type's database.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frmS19Manage : public QWidget {
    Q_OBJECT
public:
    explicit frmS19Manage(QWidget* parent = nullptr);

    void Form_Load();
    void cdPath_Click();
    void cdSave_Click();
    void cdSetS0Info_Click();
    void cdChecksum_Click();

    QGroupBox* Frame1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame4 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* tbs19 = nullptr;
    QPushButton* cdChecksum = nullptr;
    QLineEdit* tbChecksum = nullptr;
    QPlainTextEdit* tbLog = nullptr;
    QPushButton* cdPath = nullptr;
    QLineEdit* tbPath = nullptr;
    QPlainTextEdit* tbLines = nullptr;
    QPushButton* cdSave = nullptr;
    QComboBox* cbProdukte = nullptr;
    QComboBox* cbBaudrate = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* tbSWVersion = nullptr;
    QLabel* lbxx = nullptr;
    QLineEdit* tbModulename = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* tbZeichnungsnr = nullptr;
    QPushButton* cdSetS0Info = nullptr;
};

// The single instance: shown modeless, created and loaded on first use.
void frmS19Manage_Show();
void frmS19Manage_Unload();
// The loaded window, or nullptr.
frmS19Manage* s19ManageWindow();
