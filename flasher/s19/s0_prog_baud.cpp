// The program baud rate of the S0 program data: table name, kbit/s number, register or DEF-USER.
#include "can/can_baud_table.h"
#include "flasher/s19/s0_header.h"
#include "shell/texts/lng.h"

#include <cctype>

namespace kiv::s19 {

// "<hex>h": the register word as a 16-bit signed value; false when the hex part is not hex.
static bool registerFromText(const QString& item, int32_t& code)
{
    const QString hex = item.left(item.size() - 1).trimmed();
    if (hex.isEmpty() || hex.size() > 8)
        return false;
    for (QChar c : hex)
        if (c.unicode() > 127 || !isxdigit(c.toLatin1()))
            return false;
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok)
        return false;
    code = int32_t(int16_t(uint16_t(value & 0xFFFF)));
    return true;
}

// The decimal number at the start of the text (blanks before it skipped), as written back.
static QString leadingNumber(const QString& text)
{
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    const int start = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (i < text.size() && text[i] == u'.') {
        int j = i + 1;
        while (j < text.size() && text[j].isDigit())
            ++j;
        if (j > i + 1)
            i = j;
    }
    const double value = text.mid(start, i - start).toDouble();
    return QString::number(value);
}

int32_t progBaudFromItem(const QString& item, const QString& fileName, QString& baudErrText)
{
    if (item.isEmpty())
        return -1;
    if (item.endsWith(u'h') || item.endsWith(u'H')) {
        int32_t code = 0;
        if (registerFromText(item, code))
            return code;
        baudErrText = LNG_Get_Text(2773) + item + LNG_Get_Text(2774);
        return 796;
    }
    if (item.compare(QStringLiteral("DEF-USER"), Qt::CaseInsensitive) == 0) {
        baudErrText = LNG_Get_Text(2775) + fileName + LNG_Get_Text(2776) + item + LNG_Get_Text(2777);
        return -1;
    }
    QVariant value = leadingNumber(item) + QStringLiteral("k");
    QString err = QStringLiteral("-");
    int16_t user = 0;
    const QVariant code = Combobox_CAN_Get(CAN_BAUD_TXT_TO_REG, value, err, user);
    if (!err.isEmpty() && err != QStringLiteral("-"))
        baudErrText = err;
    return code.toInt();
}

} // namespace kiv::s19
