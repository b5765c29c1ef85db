// Label jobs of the production station: the label types and counts of an article, the job
// from the label lines of the test-system store, the label-count check before a run and the
// reprint dialog (the buttons that print through the bridge are label_buttons.h).
#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace kiv::production {

// A line in the production window's log pane (not bold, CR LF after it).
void paneLine(const QString& text, int32_t colour);
// The production window's logout counter back to zero.
void resetLogoutCounter();

// The label's date in the program's language, whatever the machine's locale:
// "17.12.2026" in German, "17/12/2026" in English.
QString labelDateText(const QDate& date);

// Splits a number list at sep (one trailing sep dropped): 0, or 3 with errText.
int16_t Get_Label_Arr(const QString& text, const QString& sep, std::vector<int32_t>& numbers, QString& errText,
                      int16_t& status);

// Prints the stored labels of the types in the counts: 0 printed (or nothing to print), 20
// label still in the printer, another code on failure. A type whose send failed makes the
// job fail; errText names every such type.
void Produktion_Label_DB_Drucken(const QString& labelTypes, const QString& partNumber, const QString& boardIndex,
                                 const QString& order, int32_t serialNumber, const QString& labelCounts,
                                 QString& errText, int16_t& status);

// The label-count box before a run in factory-data mode: only when edited; the accepted
// counts become gFA.Label_Anzahl and edited goes back to 0. A refusal is shown in a box.
void Check_Label_Count(int16_t& edited, const QString& boxText, QString& errText, int16_t& status);

// What the reprint dialog remembers for the life of the window.
struct ReprintMemory {
    QString types;   // the last type list asked for, joined by ";"
    QString counts;  // the last counts entered for it, joined by ","
};
// Asks the counts for the types ("," separated): 0 with counts, 6 cancelled.
void Label_Reprint_Dialog(ReprintMemory& memory, const std::vector<int32_t>& types, QString& counts,
                          int16_t& status);

} // namespace kiv::production
