// Stand-ins for what other modules provide, until those modules are part of this build.
#include "shell/settings/settings_links.h"

#include "can/can_baud_table.h"
#include "can/can_globals.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace kiv::settings::links {
namespace {
struct Store {
    int16_t flashCmdMode = 0, startMode = 0, kivMode = 0;
    QString appPath, iniFileName, defFileName;
    QString projectPath, projectFolder, eaglePath;
    int16_t eagleVersionSet = 0, eagleVersionLocked = 0;
    int16_t productIndex = 0;
};
Store& store()
{
    // Built at the first call, so code that runs during static initialisation also finds it ready.
    // The object never moves, and references handed out by the accessors stay valid across
    // resetLinks.
    static Store s;
    return s;
}
} // namespace

int16_t& flashCmdMode() { return store().flashCmdMode; }
int16_t& startMode() { return store().startMode; }
int16_t& kivMode() { return store().kivMode; }
QString& appPath() { return store().appPath; }
QString& iniFileName() { return store().iniFileName; }
QString& defFileName() { return store().defFileName; }
// completeBaseName cuts only the last suffix: "kiv.upd.exe" gives "kiv.upd", so an ".upd" ending
// stays visible.
QString exeName() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

int32_t cmdBaudCode() { return 796; }
int32_t cmdBlId() { return 0x1FFFFFF0; }
int32_t cmdBlIdExt() { return 1; }
int32_t cmdBlIdNibble() { return 0; }

QString& projectPath() { return store().projectPath; }
QString& projectFolder() { return store().projectFolder; }
QString& eaglePath() { return store().eaglePath; }
int16_t& eagleVersionSet() { return store().eagleVersionSet; }
int16_t& eagleVersionLocked() { return store().eagleVersionLocked; }
bool eagleActive() { return false; }

int16_t readProductList() { return 1; }
QStringList productNames() { return {QString()}; }
int16_t& productIndex() { return store().productIndex; }
void setSingleEmptyProduct() { store().productIndex = 0; }

// Success is judged by the error text alone. A result that does not convert to a number comes back
// as 0, so callers must look at ok and not at the code.
int32_t baudNameToCode(const QString& name, bool& ok)
{
    QVariant value = name;
    QString err;
    int16_t user = 0;
    const QVariant code = Combobox_CAN_Get(CAN_BAUD_TXT_TO_REG, value, err, user);
    ok = err.isEmpty();
    return code.toInt();
}

QString baudCodeToName(int32_t code)
{
    // An unknown code is answered here and does not reach the table lookup below.
    if (!CAN_Baud_Reg_Known(code))
        return QStringLiteral("USER");
    QVariant value = code;
    QString err;
    int16_t user = 1;
    return Combobox_CAN_Get(CAN_BAUD_REG_TO_TXT, value, err, user).toString();
}

QString& apiNetName() { return gCanApiClients[0].NetName; }
QString& apiDeviceName() { return gCanApiClients[0].DeviceName; }
int16_t& apiActive() { return gCanApiClients[0].Active; }
int16_t& apiReconnect() { return gCanApiClients[0].Reconnect; }
uint8_t& pcanBasicHandle() { return gCanApiClients[0].BasicChannel; }

void locateDatabases() {}

// Splits an identifier with one X as its counting digit. "1FFFFFFX" gives valueText "1FFFFFF0",
// nibble 0 (no digits after the X) and extended 1. The caller's text is changed to upper case even
// when the call fails.
int32_t parseBlIdText(QString& text, QString& valueText, int32_t& extended, int32_t& nibble)
{
    text = text.toUpper();
    const qsizetype first = text.indexOf(QLatin1Char('X'));
    // Exactly one X is required, so a "0x" prefix together with a counting digit is refused with
    // 33.
    if (first < 0 || first != text.lastIndexOf(QLatin1Char('X')))
        return 33;
    nibble = int32_t(text.size() - (first + 1));
    valueText = text.trimmed().replace(QLatin1Char('X'), QLatin1Char('0'));
    bool ok = false;
    const qulonglong v = valueText.toULongLong(&ok, 16);
    // Code 34 covers text that is not hexadecimal and values above 32 bits; nibble and valueText
    // are already overwritten by then.
    if (!ok || valueText.isEmpty() || v > 0xFFFFFFFFull)
        return 34;
    extended = v >= 0x7FF ? 1 : 0;
    return 0;
}

// Builds the text from the right, with position 0 as the last digit. "1FFFFFF0" with extended 1
// and nibble 0 gives "1FFFFFFX"; "120" with extended 0 and nibble 1 gives "1X0". Missing digits
// become 0, and surplus leading digits are dropped.
QString formatBlIdText(const QString& hexText, int16_t extended, int16_t nibble)
{
    const int digits = extended != 0 ? 8 : 3;
    QString out;
    for (int pos = 0; pos < digits; ++pos) {
        QChar c = QLatin1Char('0');
        if (pos == nibble)
            c = QLatin1Char('X');
        else if (pos < hexText.size())
            c = hexText[hexText.size() - 1 - pos];
        out.prepend(c);
    }
    return out;
}

void resetLinks()
{
    // Assigning in place keeps references to the store valid. Of the client slots, only slot 0 is
    // reset.
    store() = Store();
    gCanApiClients[0] = CAN_Api_Client();
}

} // namespace kiv::settings::links
