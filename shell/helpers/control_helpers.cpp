/*
 * Adjusts widgets from lists that may contain null entries, which are skipped.
 */
#include "shell/helpers/control_helpers.h"

#include <QLabel>
#include <QLineEdit>

int16_t Set_BL_ID_Text_Format(int32_t& extended, const QList<QLineEdit*>& boxes, const QList<QLabel*>& labels)
{
    const bool ext = extended != 0;
    // Lowest digit first, so "XF7" reads as 7FX across the boxes. Hidden boxes 3 to 7 keep their
    // old text.
    const char* digits = ext ? "XFFFFFF1" : "XF7";
    for (int i = 0; i < boxes.size(); ++i) {
        QLineEdit* box = boxes[i];
        if (!box)
            continue;
        if (i < int(qstrlen(digits)))
            box->setText(QString(QLatin1Char(digits[i])));
        if (i >= 3)
            box->setVisible(ext);
    }
    for (QLabel* label : labels)
        if (label)
            label->setVisible(ext);
    return 0;
}

void Set_Controls_Enabled(const QList<QWidget*>& controls, QWidget* container, bool enabled)
{
    if (!container)
        return;
    // Direct children only; controls nested in a group inside the container stay unchanged.
    for (QWidget* w : controls)
        if (w && w->parentWidget() == container)
            w->setEnabled(enabled);
}
