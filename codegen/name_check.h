// The name rules of pins, index names, CAN blocks and data points: the forbidden
// characters and the reserved words (codegen_globals.h) and the chain of tests. A name the
// C tables can carry is an ASCII C identifier that is no C keyword and no name the tables
// declare themselves (codegen/writers/table_names.h).
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace kiv::codegen {

struct NameFinding {
    // Declared: a name the generated tables declare themselves.
    enum Kind { Empty, Hyphen, Blank, LeadingDigit, Forbidden, Reserved, Declared };
    Kind kind;
    QString item; // the character as shown, or the word
};

// The findings of the chain for one name; withEmptyTest adds the empty-name test first.
// tableNames: the names the generated tables declare.
std::vector<NameFinding> nameFindings(const QString& name, bool withEmptyTest, const QSet<QString>& tableNames);

// The character and word tests alone (after the hyphen, blank and digit tests): the
// forbidden characters, then every other character no C identifier holds (each once, in
// the order it first occurs), the reserved words, then the C keywords outside them, then a
// name of the tables.
std::vector<NameFinding> characterAndWordFindings(const QString& name, const QSet<QString>& tableNames);

// The keywords of C99.
const QStringList& cKeywords();

// True for an ASCII C identifier that is no C keyword and not in tableNames.
bool usableCName(const QString& name, const QSet<QString>& tableNames);

// The separator rows of the pin tables: names the tables declare as their own.
inline constexpr const char* kAnalogSeparatorName = "OS_ANALOG_PIN_MAX";
inline constexpr const char* kPwmSeparatorName = "OS_PWM_PIN_MAX";
bool isPortSeparatorName(const QString& name); // OS_PORT_INPUT_PIN_MAX, OS_PORT_PIN_MAX

// A character as a finding shows it: below U+0020 "#" and its code ("#13").
QString shownCharacter(const QString& c);

} // namespace kiv::codegen
