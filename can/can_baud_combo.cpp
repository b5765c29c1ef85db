// Baud-rate combo boxes.
#include "can/can_baud_combo.h"
#include "can/can_baud_table.h"
#include "shell/texts/lng.h"

#include <QComboBox>
#include <QVariant>

namespace {
const char* kNotFoundStyle = "QComboBox { background-color: rgb(255, 192, 192); }";
}

// Items are appended without clearing, so the box must be empty beforehand. Item indexes then
// equal table rows, which Combobox_CAN_Select relies on.
void Combobox_CAN_Fill(QComboBox* box, int16_t fillMode)
{
    CAN_Baud_Table_Init();
    for (const CAN_Baud_Entry& row : gCanBaudTable)
        box->addItem(row.Name, fillMode == 0 ? QVariant(int(row.Nr)) : QVariant(int(row.Reg)));
}

int16_t Combobox_CAN_Select(QComboBox* box, int16_t& nr, int16_t& selectMode, int32_t& userReg)
{
    const int row = kiv::can::baudRowOfNr(nr);
    if (row < 0 && selectMode != 1) {
        box->setCurrentIndex(0);
        box->setStyleSheet(QString::fromLatin1(kNotFoundStyle));
        box->setToolTip(LNG_Get_Text(2532));
        return -1;
    }
    // The tag must be in place before setCurrentIndex, because a selection handler runs inside
    // that call and reads the register word from it. It is emptied again afterwards.
    if (nr == 99)
        box->setProperty("Tag", QString::number(userReg));
    box->setCurrentIndex(row >= 0 ? row : kCanBaudUserRow);
    if (nr == 99)
        box->setProperty("Tag", QString());
    if (row < 0)
        box->setToolTip(QString());
    box->setStyleSheet(QString());
    return int16_t(row);
}

namespace kiv::can {
// Compares the whole style sheet text, so a box given another style reads as unmarked.
bool baudComboMarkedNotFound(const QComboBox* box) { return box->styleSheet() == QLatin1String(kNotFoundStyle); }
}
