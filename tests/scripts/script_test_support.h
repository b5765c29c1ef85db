// Helpers of the script tests: a fresh script state, parsing a text or a file.
#pragma once

#include "flasher/download/download_globals.h"
#include "scripts/script_command.h"
#include "scripts/script_factory_data_port.h"
#include "scripts/script_parser.h"
#include "scripts/script_window_services.h"
#include "shell/texts/lng.h"
#include "tests/common/flasher_state.h"
#include "tests/common/station_profiles.h"

#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace kivtest {

// Puts the script globals into a known state and runs Read_Script_File on a text or a file. Each
// parse returns its code, error text, log and S19 flag together in a ParseOutcome. The entries
// themselves stay in gScript_Commands, where firstCommand looks them up.
struct ParseOutcome {
    int16_t result = -1;
    QString errorText;
    QString log;
    int16_t fromS19 = 0;
};

inline void resetScriptState()
{
    resetFlasherState();
    resetScriptsGlobals();
    kiv::scripts::resetScriptWindowServices();
    setScriptFactoryDataPort({});
    kivtest::profiles::language(1);
}

inline ParseOutcome parseScriptText(const QString& text, int16_t silent = 1, int16_t fromS19 = 0,
                                    const QString& file = QStringLiteral("script.txt"))
{
    ParseOutcome o;
    QString name = file;
    QString script = text;
    o.fromS19 = fromS19;
    // Emptied before the call, so that the copy taken afterwards holds the log of this parse
    // alone.
    gScript_Log_Text.clear();
    o.result = Read_Script_File(name, silent, script, o.fromS19, o.errorText);
    o.log = gScript_Log_Text;
    return o;
}

inline ParseOutcome parseScriptFile(const QString& path, int16_t silent = 1)
{
    ParseOutcome o;
    QString name = path;
    QString script;
    gScript_Log_Text.clear();
    o.result = Read_Script_File(name, silent, script, o.fromS19, o.errorText);
    o.log = gScript_Log_Text;
    return o;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The data reaches the disk when f is destroyed on return, so callers can read the file
    // straight away.
    f.write(bytes);
}

// The entry of the first line with a non-zero code.
inline const Script_Command& firstCommand()
{
    for (const Script_Command& c : gScript_Commands)
        if (c.Code != 0)
            return c;
    // Static, because a reference is returned; it stands in when the listing is empty or holds
    // only comments.
    static const Script_Command none;
    return none;
}

} // namespace kivtest
