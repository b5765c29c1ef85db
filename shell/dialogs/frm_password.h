// frmPassword: the modal prompt for one line of hidden text, one object per call. The
// controls come from the form frm_password.ui.
#pragma once

#include "ui_frm_password.h"

#include <QDialog>
#include <optional>

namespace kiv::dialogs {

class PasswordDialog : public QDialog, public Ui::frmPassword {
    Q_OBJECT
public:
    PasswordDialog(const QString& prompt, const QString& title, const QString& defaultText,
                   QWidget* parent = nullptr);

    // Shows the prompt modally; the text when confirmed, nullopt when cancelled or closed.
    std::optional<QString> run();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool m_ok = false;
    QString m_text;
};

} // namespace kiv::dialogs
