// The production event log as the rest of the program uses it: the event record, its
// filling, the writer of the state and log rows, the production window's log pane and the
// automatic-mode flag. Rows are kept in memory until the event database is built.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

struct PRODUCTION_LOG_STR {
    QString pc_network_name;
    QString pc_user_name;
    QString domain;
    QString prog_version;
    int16_t prog_state = 0;
    QDateTime time;
    QString order_user;
    QString order_number;
    QString module_number;
    QString module_name;
    QString status_text;
    QString log_title;
    int16_t log_category = 0;
    int16_t log_type = 0;
    QString log_text;
};

// 1 while the production window is loaded (automatic mode).
extern int16_t gSilentMode;

// Fills computer, user and domain, version, state, time, operator and category and type;
// log_title and log_text are left as the caller set them.
void Production_Log_Fill(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                         const QString& userText);
// Like Production_Log_Fill, with the current order: gFA's when faFlag is set ("FAxxxxxx"
// without an order number), else gVA's ("VAxxxxxx"); the status text is done + " / " +
// ordered and the programming-box state.
void Production_Log_Fill_Order(PRODUCTION_LOG_STR& rec, int16_t categoryFlag, int16_t progState, int16_t logType,
                               int16_t faFlag);
// Writes the station's state row and, when writeLogRow is set, a log row with the record's
// title (cut to 252 characters and "..." when longer than 255) and text. 0 written.
QVariant Production_Log_DB_Status(PRODUCTION_LOG_STR& rec, int16_t& writeLogRow, int16_t& suppressError);
// A line for the production window's log pane and the run log; level 255 with flag -1 also
// adds it to the production error text.
void Production_Ext_Log(const QString& text, int32_t level, int16_t& flag, QVariant& colour, QVariant& further);
// A line for the production window's log pane.
void produktion_richtext_extern(const QString& text, int32_t level);

namespace kiv::production {

// One call of Production_Log_DB_Status as it was written.
struct LoggedStatus {
    PRODUCTION_LOG_STR rec;
    bool logRow = false;
    bool errorSuppressed = false;
};

const std::vector<LoggedStatus>& loggedStatusRows();
// The lines written into the log pane, with their levels.
const std::vector<std::pair<QString, int32_t>>& paneLines();
QString runLogText();
QString errorText();

// The name of the logged-in operator (gUser.Name; "" when nobody is logged in).
QString& operatorName();

// Everything back to the start state (tests).
void resetProductionLog();

} // namespace kiv::production
