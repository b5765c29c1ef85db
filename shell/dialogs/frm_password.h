// frmPassword: the modal prompt for one line of hidden text, one object per call.
#pragma once

#include <QDialog>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace kiv::dialogs {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    PasswordDialog(const QString& prompt, const QString& title, const QString& defaultText,
                   QWidget* parent = nullptr);

    // Shows the prompt modally; the text when confirmed, nullopt when cancelled or closed.
    std::optional<QString> run();

    QLabel* lbPrompt = nullptr;
    QLineEdit* tbInput = nullptr;
    QPushButton* cdOK = nullptr;
    QPushButton* cdCancel = nullptr;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_ok = false;
    QString m_text;
};

} // namespace kiv::dialogs
