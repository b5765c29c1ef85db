// The program's command line: splitting, its values, the exit codes with their report
// texts, and the S0 stamping run (the parse: command_line_parse.h).
#pragma once

#include "platform/state/global_list.h"

#include <QString>
#include <QStringList>
#include <cstdint>

#define KIV_CMDLINE_FLASH_GLOBALS(X)                                   \
    /* Values of the command-line flashing run. */                     \
    X(QString, gCmdS19File) /* /S19_FILE */                            \
    X(QString, gCmdModule) /* /MODULE ("ALL") */                       \
    X(int32_t, gCmdBlId, -1) /* /BL_ID, -1 not given */                \
    X(int32_t, gCmdBlIdExt, -1) /* /BL_ID_EXT, /BL_ID; -1 not given */ \
    X(int32_t, gCmdBlIdNibble, -1) /* /BL_ID; -1 not given */          \
    X(int32_t, gCmdBaudCode, 796) /* /BAUDRATE as bit-timing code */   \
    X(QString, gCmdScriptFile) /* /SCRIPT */                           \
    X(QString, gCmdLogFile) /* /LOG, /NOLOG ("NO") */                  \
    X(int16_t, gCmdInterface, 5) /* /INTERFACE */                      \
    X(QString, gCmdDeviceName) /* /DEVICENAME */                       \
    X(QString, gCmdNetName) /* /NETNAME */                             \
    X(int16_t, gCmdSontheimNet, 21) /* /SH_NETNUMBER */                \
    X(int16_t, gCmdNetHandle, 0) /* /NETHANDLE */                      \
    X(int16_t, gCmdChannelIndex, 0) /* /CHANNELINDEX */                \
    X(bool, gIgnoreModuleCheck, false) /* /IGNORE_MODULE_CHECK */      \

KIV_DECLARE_GLOBALS(KIV_CMDLINE_FLASH_GLOBALS)

#define KIV_CMDLINE_S0_GLOBALS(X)                                                        \
    /* Values of the S0 stamping run. */                                                 \
    X(QString, gGenS0S19File) /* /S19_FILE */                                            \
    X(QString, gGenS0IoDefFile) /* full path of the IO_DEF database from /IO_DEF_NAME */ \
    X(QString, gGenS0LibVersion) /* /LIB_VERSION */                                      \
    X(QString, gGenS0BaudName) /* /BAUDRATE as written */                                \
    X(QString, gGenS0SwVersion) /* /SW_VERSION */                                        \

KIV_DECLARE_GLOBALS(KIV_CMDLINE_S0_GLOBALS)

// Exit codes of the command-line runs.
enum CmdExitCode : int16_t {
    CMD_EXIT_OK = 0,
    CMD_EXIT_FLASH_FAILED = 1,
    CMD_EXIT_ABORTED = 2,
    CMD_EXIT_SCAN_NO_MODULE = 16,
    CMD_EXIT_SCAN_TIMEOUT = 17,
    CMD_EXIT_SCAN_MORE_MODULES = 18,
    CMD_EXIT_CAN_INIT = 21,
    CMD_EXIT_CAN_SEND = 22,
    CMD_EXIT_S19_READ = 26,
    CMD_EXIT_S19_NOT_FOUND = 32,
    CMD_EXIT_BL_ID_X = 33,
    CMD_EXIT_BL_ID_FORMAT = 34,
    CMD_EXIT_BAUDRATE_INVALID = 36,
    CMD_EXIT_MODULE_INVALID = 38,
    CMD_EXIT_S19_MISSING = 48,
    CMD_EXIT_BL_ID_MISSING = 49,
    CMD_EXIT_BL_ID_NIBBLE_MISSING = 50,
    CMD_EXIT_BAUDRATE_MISSING = 51,
    CMD_EXIT_UNKNOWN_COMMAND = 52,
    CMD_EXIT_UNKNOWN_NEXT = 53,
    CMD_EXIT_SCRIPT_NOT_FOUND = 64,
    CMD_EXIT_SCRIPT_READ = 65,
    CMD_EXIT_SCRIPT_LOG_INVALID = 69,
    CMD_EXIT_LOG_WRITE = 70,
    CMD_EXIT_SCRIPT_FAILED = 71,
    CMD_EXIT_INTERFACE_INVALID = 80,
    CMD_EXIT_NETNAME_NOT_FOUND = 81,
    CMD_EXIT_NETHANDLE_INVALID = 82,
    CMD_EXIT_SONTHEIM_NET_INVALID = 85,
    CMD_EXIT_VECTOR_INDEX_INVALID = 88,
    CMD_EXIT_VECTOR_CONFIG = 89,
    CMD_EXIT_VECTOR_NONE = 90,
    CMD_EXIT_VECTOR_INDEX_NOT_FOUND = 91,
    CMD_EXIT_VECTOR_NO_CAN_CAP = 92,
    CMD_EXIT_IO_DEF_NOT_FOUND = 112,
    CMD_EXIT_IO_DEF_MISSING = 117,
    CMD_EXIT_LIB_VERSION_MISSING = 118,
    CMD_EXIT_LIB_VERSION_NOT_NUMERIC = 119,
    CMD_EXIT_S0_WRITE = 122,
    CMD_EXIT_USER_ABORT = 128,
    CMD_EXIT_HELP = 144,
};

// The arguments of the program's command line as the process got them (at most
// maximum + 1; an empty command line gives one empty argument; droppedArguments() holds
// the rest).
QStringList Split_Command_Line(int maximum = 50);

// The S0 stamping run after the parse; ends the process.
[[noreturn]] void Cmd_Generate_S0();

// The report text of an exit code.
QString Cmd_Exit_Report(int code, const QString& text, const QString& extra);

// The text followed by blanks up to width; a longer text whole.
QString Pad_Right(const QString& text, int width);

// The text converted from the ANSI to the OEM code page character for character: each
// character of the result has the code of the OEM byte (so writing the result as ANSI
// gives the OEM bytes).
QString To_OEM_Text(const QString& text);

namespace kiv::cmdline {

// The splitter on a given raw command line (without the program name); dropped receives the
// arguments beyond maximum + 1 that were left out.
QStringList splitCommandLine(const QString& raw, int maximum = 50);
QStringList splitCommandLine(const QString& raw, int maximum, QStringList* dropped);
// Arguments that the last Split_Command_Line left out (a flashing run refuses them).
QStringList droppedArguments();
void setDroppedArguments(const QStringList& dropped);

// The help text of "/?" in the current language.
QString helpText();

// The S0 stamping run without ending the process: its exit code.
int generateS0();
// The same; why gets the reason of a file that could not be written (code 122).
int generateS0(QString& why);

// The values of the column "before parsing in flashing mode".
void resetFlashValues();
// Every command-line value back to its program-start value (tests).
void resetCommandLine();

} // namespace kiv::cmdline
