// The production status display: order complete, the order summary, the count of modules
// programmed since the window was loaded, the remaining download time and the end of the
// success display.
#pragma once

#include "production/orders/order_view.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <utility>

namespace kiv::production {

// FA: planned >= 1 and done reaches it; VA: the same while the sequencer is 0, 72 or 73.
bool orderComplete(bool faMode, int32_t planned, int32_t done, int16_t automatState);
// The numbered summary lines of a comma list (a trailing comma dropped), without line ends.
QStringList summaryLines(const QString& list);
// Remaining seconds after one tick of intervalMs.
double restzeitTick(double remaining, int intervalMs);
// "Restzeit: " (text 1635) + seconds with one decimal in the locale's form + "s".
QString restzeitText(double seconds);
// The character range [from, to) of the last non-empty line (FA: with the line before it),
// or an empty range when the text is shorter than 3 characters or has no line end.
std::pair<int, int> successLinesRange(const QString& text, bool faMode);
// Adds the serial number to gProgrammedList unless it is above 0 and already there; the count.
int addProgrammedModule(int32_t serial);

// The order summary: the serial numbers of the order, or the orders of the article.
void Show_Order_Summary(OrderView& view, bool keep);
// 7 when the order is complete ("Auftrag beendet!" and the summary written), else 0.
int16_t Check_Stueckzahl(OrderView& view);
// The counter text: done + " / " + planned of the current mode's order.
QString stueckzahlText();

} // namespace kiv::production

// Counts the module (see addProgrammedModule) and shows the count.
void Update_Programmed_Modules(kiv::production::OrderView& view, int32_t serial);
