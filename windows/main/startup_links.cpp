// Start-up and exit steps carried out by other parts of the program.
#include "windows/main/startup.h"

#include "can/can_access.h"
#include "can/can_globals.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"

namespace kiv::startup {

void parseCommandLine()
{
    QStringList args = Split_Command_Line();
    QString report;
    Parse_Command_Line(args, report);
}

void generateS0()
{
    Cmd_Generate_S0();
}

void closeMainChannel()
{
    if (gCanChannelOpen[0] == 0)
        return;
    int16_t channel = 0;
    CAN_Interface_Close(channel);
}

} // namespace kiv::startup
