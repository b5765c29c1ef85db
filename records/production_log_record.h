// The production event record and the automatic-mode flag, which the flasher, the graph
// window and the factory store read as well as production.
#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>

struct PRODUCTION_LOG_STR {
    QString pc_network_name;
    QString pc_user_name;
    QString domain;
    QString prog_version;
    int16_t prog_state = 0;
    int16_t order_prog_box = 0;
    QDateTime time;
    QString order_user;
    QString order_number;
    QString module_number;
    QString module_name;
    QString module_sw_version;
    QString status_text;
    int32_t order_count_max = 0;
    int32_t order_count_done = 0;
    QString log_title;
    int16_t log_category = 0;
    int16_t log_type = 0;
    QString log_text;
};

// 1 while the production window is loaded (automatic mode).
extern int16_t gSilentMode;
