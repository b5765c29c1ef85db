// Plain rules of the script window.
#include "windows/scripts/frm_scripts_rules.h"

#include "scripts/script_command.h"
#include "platform/codepage/codepage.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"

#include <QSaveFile>

namespace kiv::scripts {

// right(4) returns the whole text when the path is shorter, so short and empty paths give false.
bool isS19Path(const QString& path) { return path.right(4).toUpper() == QLatin1String(".S19"); }

QString scriptsAccessWord()
{
    return INI_Read_Key(QStringLiteral("Scripts"), QStringLiteral("AccessWord"), QStringLiteral("macro-keeper"));
}

bool isAccessWord(const QString& pathBox) { return pathBox == scriptsAccessWord(); }

} // namespace kiv::scripts

int16_t Save_New_Script(const QString& path)
{
    // QSaveFile collects the output in a temporary file, so leaving before commit() keeps the
    // existing script as it was.
    QSaveFile f(path);
    QByteArray bytes;
    for (const Script_Command& c : gScript_Commands)
        bytes += kiv::codepage::toCp1252(c.Line) + "\r\n";
    // The order matters: after a failed open or an incomplete write the remaining calls are
    // skipped, and commit() never puts a partial script in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        kiv::prompt::msgBox(QStringLiteral("ERROR: ") + f.errorString() + QStringLiteral(": ") + path, kiv::prompt::Critical,
                            QStringLiteral("Save_New_Script"));
        return 4;
    }
    return 0;
}
