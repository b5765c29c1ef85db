// Formatting a label value with a user-defined format pattern: number symbols (0 # . , %
// and literals), date and time symbols (d m y h n s, AM/PM, / :) and text symbols (@ & < > !),
// with up to three ";"-separated sections for numbers. Marks and names come from the locale.
#pragma once

#include <QLocale>
#include <QString>

namespace kiv::factorydb::operators {

QString varFormat(const QString& value, const QString& pattern, const QLocale& locale);

// A text as a number in the locale (or with "." as the point); false when it is none.
bool labelNumber(const QString& text, const QLocale& locale, double& value);

} // namespace kiv::factorydb::operators
