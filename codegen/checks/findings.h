// The numbered findings text of a check: "Error " text, counter, ":", tab, message, two line breaks.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::codegen {

class Findings {
public:
    explicit Findings(int16_t errorTextId) : m_errorTextId(errorTextId) {}
    void add(const QString& message);
    bool empty() const { return m_counter <= 1; }
    const QString& text() const { return m_text; }
    // 5 and the text into callerText when something was found, else 0 and callerText unchanged.
    int16_t finish(QString& callerText) const;

private:
    int16_t m_errorTextId;
    int32_t m_counter = 1;
    QString m_text;
};

// The whole text (blanks around it allowed) as a decimal number; nullopt when it is none.
std::optional<double> numericValue(const QString& text);

} // namespace kiv::codegen
