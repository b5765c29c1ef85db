// Plain rules of the factory data window: number texts, relay-matrix pin lists, the
// part-number list filter and typed search, the identifier digit boxes and the port
// numbering of the code templates.
#pragma once

#include "records/werksdaten.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace kiv::factorydb::window {

// Blanks, an optional sign, digits and an optional "." or "," fraction; nullopt otherwise.
std::optional<double> numberOf(const QString& text);
// Rounded half to even (the whole-number conversion of a checked text).
int64_t wholeNumber(double value);
// The whole number of a text that passed numberOf, 0 otherwise.
int64_t wholeNumberOf(const QString& text);

// One item of the part-number combo: its text and its list index.
struct ListItem {
    QString text;
    int listIndex = 0;
};
// The entries that pass the relay filter (0 all, 1 with adapter, 2 without) and the filter
// text (terms split at "*", each found in part number or name), in list order.
std::vector<ListItem> filterList(const std::vector<WERKSDATEN_LIST_STR>& list, const QString& filter,
                                 int relayFilter, bool caseSensitive);
// The combo position to choose after a list fill: the entry of partNumber, else the fallback
// when inside, else the last; -1 for an empty combo.
int chooseItem(const std::vector<ListItem>& items, const std::vector<WERKSDATEN_LIST_STR>& list,
               const QString& partNumber, int fallback);
// First entry matching a typed text (part number contains it; names above 2 characters;
// above 6 characters the text contains the part number); -1 none.
int findProductByText(const std::vector<WERKSDATEN_LIST_STR>& list, const QString& text);
// Entry whose part number equals the text exactly; -1 none.
int findProductIndex(const std::vector<WERKSDATEN_LIST_STR>& list, const QString& partNumber);

// The text a digit box shows after a change: upper case, "X" kept, else hexadecimal
// normalised ("G" -> "0"); capped at 7 in box 2 at 11 bit and at 1 in box 7 at 29 bit.
QString digitBoxText(const QString& typed, int box, bool elevenBit);

// The port numbering box text from the two header texts (HCS08 first); "" when one is
// missing (the caller reports that file).
QString portBitInfoText(const std::optional<QString>& hcs08Header,
                        const std::optional<QString>& hcs12Header);

// "Change_Date: Change_Info" with "n/a" for empty parts.
QString changeInfoText(const WERKSDATEN_STR& rec);

// The available CAN buses of a module record (uC type 1: "CAN0"; 2: the set bits).
QString canActiveText(int16_t ucType, int16_t hwCanActive);
// The controller type name ("HCS08", "HCS12XE / XD", "HCS08DZ128", "n/a").
QString ucTypeText(int16_t ucType);

// Label counts as the display colours them: true when refused or a count below 1.
bool labelCountsDoubtful(const QString& counts);

} // namespace kiv::factorydb::window
