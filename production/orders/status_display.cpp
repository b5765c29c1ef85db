/*
 * Works out the completion, summary, remaining-time and module-count displays of the production
 * window. Check_Stueckzahl judges the counts with orderComplete and then lets Show_Order_Summary
 * add the logged list below its message. Both take their figures from gFA or gVA, chosen by
 * gFA_Mode, so mode, planned quantity and count must be up to date before the call. Programmed
 * serial numbers are collected in the list held by productionStation().
 */
#include "production/orders/status_display.h"

#include "production/orders/order_store.h"
#include "records/production_globals.h"
#include "production/station/production_station.h"
#include "shell/texts/lng.h"

#include <QLocale>
#include <algorithm>

namespace kiv::production {
namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

// Without a planned quantity an order is never complete. With 10 of 10 done and automat state 5,
// FA mode gives true but VA mode false, since VA also needs state 0, 72 or 73.
bool orderComplete(bool faMode, int32_t planned, int32_t done, int16_t automatState)
{
    if (planned < 1 || done < planned)
        return false;
    return faMode || automatState == 0 || automatState == 72 || automatState == 73;
}

QStringList summaryLines(const QString& list)
{
    QString l = list;
    if (l.endsWith(QLatin1Char(',')))
        l.chop(1);
    if (l.isEmpty())
        return {};
    const QStringList items = l.split(QLatin1Char(','));
    // The width follows the number of entries, so that the numbers line up: with 12 entries the
    // first line starts with "01: ".
    const int width = int(QString::number(items.size()).size());
    QStringList out;
    // The entry is appended after arg() has run, so a percent sign in it is not taken for a
    // placeholder.
    for (int i = 0; i < items.size(); ++i)
        out << QStringLiteral("%1: ").arg(i + 1, width, 10, QLatin1Char('0')) + items[i];
    return out;
}

// Never goes below zero: 1.0 s at 400 ms runs through about 0.6 and 0.2, then 0.0, because a full
// step no longer fits.
double restzeitTick(double remaining, int intervalMs)
{
    const double t = intervalMs / 1000.0;
    return t <= remaining ? remaining - t : 0.0;
}

QString restzeitText(double seconds)
{
    return LNG_Get_Text(1635) + QLocale().toString(seconds, 'f', 1) + QStringLiteral("s");
}

// Returns start and end (exclusive) of the last line, in FA mode of the last two, without the
// trailing line ends; {0, 0} means nothing to mark. For "A\nB\nC\n" that is {4, 5} in VA mode and
// {2, 5} in FA mode.
std::pair<int, int> successLinesRange(const QString& text, bool faMode)
{
    if (text.size() < 3)
        return {0, 0};
    auto isEnd = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
    int end = int(text.size());
    while (end > 0 && isEnd(text[end - 1]))
        --end;
    // the line end before that position starts the line
    auto lineStart = [&](int from) {
        int i = from;
        while (i > 0 && !isEnd(text[i - 1]))
            --i;
        return i;
    };
    int start = lineStart(end);
    // The last line is also the first one, or the text holds line ends only.
    if (start == 0)
        return {0, 0};
    if (faMode) {
        int prevEnd = start;
        while (prevEnd > 0 && isEnd(text[prevEnd - 1]))
            --prevEnd;
        // If only line ends stand before the last line, the range stays at that one line.
        if (prevEnd > 0)
            start = lineStart(prevEnd);
    }
    return {start, end};
}

// The list ends in a 0 as the free place: the new serial number overwrites it and a fresh 0
// follows, so {5, 0} with 7 becomes {5, 7, 0}.
int addProgrammedModule(int32_t serial)
{
    auto& list = productionStation().gProgrammedList;
    if (list.empty())
        list.push_back(0);
    // The search leaves out the closing 0. A positive number already listed is not entered twice;
    // zero or less skips this test.
    if (serial > 0 && std::find(list.begin(), list.end() - 1, serial) != list.end() - 1)
        return programmedCount();
    list.back() = serial;
    list.push_back(0);
    return programmedCount();
}

QString stueckzahlText()
{
    // a count the log store did not give is not shown as 0
    if (productionStation().gCountUnread)
        return QStringLiteral("? / ") + QString::number(gFA_Mode == 1 ? gFA.Stueck : gVA.Auftrag.MENG);
    if (gFA_Mode == 1)
        return QString::number(gFA.Stueck_Geloggt) + QStringLiteral(" / ") + QString::number(gFA.Stueck);
    return QString::number(gVA.Programmed_Count) + QStringLiteral(" / ") + QString::number(gVA.Auftrag.MENG);
}

void Show_Order_Summary(OrderView& view, bool keep)
{
    // Outside state 0 nothing is listed, so Check_Stueckzahl then shows its message alone.
    if (productionStation().gAutomatState != 0)
        return;
    QString list;
    bool orders = false;
    QString err;
    if (gFA_Mode == 1) {
        if (gFA.Teilenummer.isEmpty())
            return;
        // Without a planned quantity the log is asked for orders (mode 11), otherwise for the
        // programmed modules (mode 4).
        orders = gFA.Stueck <= 0;
        // The read works on a copy, so the list it returns is not written into the loaded order.
        WERKSDATEN_STR rec = gFA;
        int32_t value = 0;
        if (orderStore().readFaLog(orders ? 11 : 4, rec, gFA.Teilenummer, value, err) != 0)
            return;
        list = rec.Log_Liste;
    } else {
        if (gVA.VA_Artikelnummer.isEmpty())
            return;
        orders = gVA.Auftrag.MENG <= 0;
        VERKAUFSARTIKEL_STR rec = gVA;
        if (orderStore().readVaLog(orders ? 11 : 4, rec, gVA.VA_Artikelnummer, err) != 0)
            return;
        list = rec.Prog_History;
    }
    // Cleared only after a successful read, so a failed one leaves the pane as it was. With keep
    // the text already there stays above the list.
    if (!keep)
        view.paneLine(QString(), 0, false, 9, true);
    const QStringList lines = summaryLines(list);
    if (lines.isEmpty()) {
        view.paneLine((orders ? QStringLiteral("Keine Aufträge / Module gefunden")
                              : QStringLiteral("Keine programmierten Module gefunden")) +
                          kCrLf,
                      0, true, 9, false);
    } else {
        view.paneLine((orders ? QStringLiteral("Gefundene Aufträge:") : QStringLiteral("Erfolgreich programmierte Module:")) +
                          kCrLf,
                      0, true, 9, false);
        for (const QString& l : lines)
            view.paneLine(l + kCrLf, 0, false, 9, false);
    }
    view.paneToTop();
}

// Returns 7 when the order is complete and 0 otherwise; the pane is written to only in the first
// case.
int16_t Check_Stueckzahl(OrderView& view)
{
    const bool fa = gFA_Mode == 1;
    const int32_t planned = fa ? gFA.Stueck : gVA.Auftrag.MENG;
    const int32_t done = fa ? gFA.Stueck_Geloggt : gVA.Programmed_Count;
    if (!orderComplete(fa, planned, done, productionStation().gAutomatState))
        return 0;
    view.paneLine(QStringLiteral("Auftrag beendet!") + kCrLf + kCrLf, 255, false, 28, false);
    Show_Order_Summary(view, true);
    return 7;
}

} // namespace kiv::production

// A repeated serial number also refreshes the display, though the list does not grow.
void Update_Programmed_Modules(kiv::production::OrderView& view, int32_t serial)
{
    view.setModulesProgrammed(kiv::production::addProgrammedModule(serial));
}
