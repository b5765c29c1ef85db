/*
 * Numbers messages and joins them into one text. The counter holds the next number, starting at 1,
 * so finish takes 1 to mean that nothing was added.
 */
#include "codegen/checks/findings.h"

#include "projectdb/dbaccess/db_fields.h"
#include "shell/texts/lng.h"

namespace kiv::codegen {

void Findings::add(const QString& message)
{
    m_text += LNG_Get_Text(m_errorTextId) + QString::number(m_counter) + QStringLiteral(":\t") + message +
              QStringLiteral("\r\n\r\n");
    ++m_counter;
}

int16_t Findings::finish(QString& callerText) const
{
    if (m_counter <= 1)
        return 0;
    callerText = m_text;
    return 5;
}

std::optional<double> numericValue(const QString& text) { return kiv::db::strictNumber(text); }

} // namespace kiv::codegen
