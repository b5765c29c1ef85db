// frmImpressum: the about box with version, build time, company line, three links and
// the release notes button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class frmImpressum : public QDialog {
    Q_OBJECT
public:
    explicit frmImpressum(QWidget* parent = nullptr);

    void Form_Load();

    QLabel* lbVersion;
    QLabel* lbText1;
    QLabel* lbHomepage;
    QLabel* lbDownloads;
    QLabel* lbTutorials;
    QPushButton* cdReleaseNotes;
    QPushButton* cdOK;
    QLabel* Picture1;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

// Shows the about box without waiting; one instance.
void frmImpressum_Show();
// The open about box, or nullptr.
frmImpressum* impressumWindow();
