// The command record of one script line, the command table and the run state of scripts.
#pragma once

#include "can/can_message.h"
#include "records/werksdaten.h"
#include "platform/state/global_list.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// One collected script line and what the parser made of it.
struct Script_Command {
    QString Line;            // the line as collected (trimmed)
    QString Text;            // the line without its comment; empty for comment and empty lines
    int16_t CommentPos = 0;  // 1-based column of the comment's "#", 0 none, 1 comment/empty line
    int16_t Code = 0;        // keyword code 1..24, 0 comment or empty line
    QString Param1;
    QString Param2;
    QString Param3;
    QString Param4;
    QString Param5;
    QString Param6;
    CAN_Message Msg;
    QStringList Values;
};

using ScriptCommandTable = std::vector<Script_Command>;

// Bootloader identifier of a run's start: message type (2 extended, 0 standard), value and
// position of the counting hex digit.
struct ScriptSavedBlId {
    int16_t MsgType = 0;
    int32_t ID = 0;
    int16_t Nibble = 0;
};

#define KIV_SCRIPTS_GLOBALS(X)                                                                \
    X(ScriptCommandTable, gScript_Commands)                                                  \
    X(WERKSDATEN_STR, gScript_FactoryData)                                                   \
    X(int16_t, gScript_Step, 0)                                                              \
    X(int16_t, gScript_State, 0)                                                             \
    X(int16_t, gScript_Download_Result, 0)                                                   \
    X(int16_t, gScript_BL_ID_Set, 0)                                                         \
    X(int16_t, gScript_Baud_Set, 0)                                                          \
    X(ScriptSavedBlId, gScript_Saved_BL_ID)                                                  \
    X(int32_t, gScript_Saved_Baud, 0)                                                        \
    X(QString, gScript_Log_Text)

KIV_DECLARE_GLOBALS(KIV_SCRIPTS_GLOBALS)

// Every shared variable of the script language back to its start value.
void resetScriptsGlobals();
