// The production event log as the whole program uses it: the event record, its filling,
// the writer of this PC's state row and of event rows in the production event store
// (Production_Events.mdb under ProductionSharePath, an SQLite file), and the production log
// line.
#pragma once

#include "records/production_log_record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <functional>

// Fills computer, user and domain, version, state, time, operator and category and type;
// log_title and log_text are left as the caller set them.
void Production_Log_Fill(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                         const QString& userText);
// Like Production_Log_Fill, with the current order: gFA's when faFlag is set ("FAxxxxxx"
// without an order number), else gVA's ("VAxxxxxx"); the status text is done + " / " +
// ordered and the programming-box state.
void Production_Log_Fill_Order(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                               int16_t faFlag);
// Writes this PC's pc_states row (inserted the first time, updated after) and, when
// writeLogRow is non-zero, a pc_logs row with the record's title (cut to 252 characters
// and "..." when longer than 255) and text, in one transaction. 0 written, or the store
// file does not exist or is no file (one warning per run); 3 on a failure, shown in a box
// unless silent is non-zero or the error handlers are off. A store that is there but cannot
// be written is named with the reason on standard error once per run, boxes or not. While
// other stations hold the store the call waits for it, kiv::production::kEventStoreWaitMs
// at most, and then fails as above.
QVariant Production_Log_DB_Status(PRODUCTION_LOG_STR& rec, int16_t& writeLogRow, int16_t& silent);
// The production log line (text with its own CR LF, colour 0x00BBGGRR, bold, size in
// points, clear first): shown in the production window's log pane, appended to the run's
// log text, and, bold in red (255), with an extra CR LF to the run's error text.
void Production_Ext_Log(const QString& text, int32_t colour, int16_t& bold, QVariant& size, QVariant& clear);
// A line for the production window's log pane: bold, 9 points, no clearing.
void produktion_richtext_extern(const QString& text, int32_t colour);

namespace kiv::production {

// How long one event call goes on trying while other stations hold the store (a try that
// began waits up to the connection's busy time-out more).
constexpr int kEventStoreWaitMs = 10000;

// One call of Production_Log_DB_Status, as it was asked for (also when the store is
// missing), with the status it returned.
struct LoggedStatus {
    PRODUCTION_LOG_STR rec;
    bool logRow = false;
    bool errorSuppressed = false;
    int16_t status = 0;
};

// Who watches the event log from outside: every call of Production_Log_DB_Status and every
// line of the log pane that no production window shows, and each resetProductionLog. The
// program keeps none of them; tests record them.
struct EventLogWatch {
    std::function<void(const LoggedStatus&)> status;
    std::function<void(const QString& text, int32_t colour)> paneLine;
    std::function<void()> reset;
};
void setEventLogWatch(EventLogWatch watch);
// A line of the log pane while no production window shows it (the bridge).
void appendPaneLine(const QString& text, int32_t colour);
// gProdLogText and gProdErrText of the station state.
QString runLogText();
QString errorText();

// The full path of the production event store: ProductionSharePath + "/Production_Events.mdb".
QString eventStorePath();
// The program version as the event rows carry it.
QString eventProgramVersion();

// The text of a logout's event row: how many runs wait for the mirror store, else
// "Keine weiteren Infos".
QString logoutEventText();

// The name of the logged-in operator (gUser.Name; "" when nobody is logged in).
QString& operatorName();

// Everything back to the start state (tests).
void resetProductionLog();

} // namespace kiv::production
