// The name rules of pins, index names, CAN blocks and data points: the forbidden
// characters and the reserved words (codegen_globals.h) and the chain of tests.
#pragma once

#include <QString>
#include <vector>

namespace kiv::codegen {

struct NameFinding {
    enum Kind { Empty, Hyphen, Blank, LeadingDigit, Forbidden, Reserved };
    Kind kind;
    QString item; // the character as shown, or the word
};

// The findings of the chain for one name; withEmptyTest adds the empty-name test first.
std::vector<NameFinding> nameFindings(const QString& name, bool withEmptyTest);

// A character as a finding shows it: below U+0020 "#" and its code ("#13").
QString shownCharacter(const QString& c);

} // namespace kiv::codegen
