/*
 * Prepares the open-file dialog for an S19 file and reads the S0 records of the chosen file. The
 * first step works out start folder and file name from the edited path, the document folder and
 * the remembered name; the dialog itself sits behind a replaceable port. The second step turns
 * marked records into an outcome with library text, baud rate, software version and module name.
 * It reports problems in message boxes as it goes and leaves applying the outcome to the caller.
 */
#include "production/articles/article_file_choice.h"

#include "platform/state/port.h"

#include "can/can_baud_table.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/windows/child_windows.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace kiv::production {
namespace {

const QString kTitle = QStringLiteral("cdSearchFile");
const QString kCrLf = QStringLiteral("\r\n");

// the open-file dialog over the window that owns dialogs
ArticleFilePort defaults()
{
    ArticleFilePort p;
    p.chooseFile = [](const S19FileChoice& c) {
        return kiv::dialogs::chooseOpenFile(kiv::windows::ownerWindow(), c.title, c.filter, c.defaultExt,
                                            c.startFolder, c.fileName);
    };
    return p;
}
using Slot = kiv::state::PortSlot<ArticleFilePort, defaults>;
ArticleFilePort& portStore() { return Slot::get(); }

bool isSeparator(QChar c) { return c == u'\\' || c == u'/'; }

bool folderExists(const QString& f) { return !f.isEmpty() && QFileInfo(kiv::helpers::resolveStoredPath(f)).isDir(); }

// Looks the rate name up and accepts the result only if it is a number with a row in the baud
// table; otherwise the number found for 125k is returned.
int16_t baudNumberOfName(const QString& name)
{
    QVariant v = name;
    QString err = QStringLiteral(" ");  // a miss goes into the text, no box
    int16_t user = 0;
    bool ok = false;
    const int nr = Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, v, err, user).toInt(&ok);
    if (ok && kiv::can::baudRowOfNr(nr) >= 0)
        return int16_t(nr);
    QVariant def = QStringLiteral("125k");
    QString err2 = QStringLiteral(" ");
    return int16_t(Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, def, err2, user).toInt());
}

} // namespace

ArticleFilePort& articleFilePort() { return portStore(); }
void setArticleFilePort(ArticleFilePort port) { Slot::set(std::move(port)); }

S19FileChoice s19DialogChoice(const QString& editPath, const QString& docFolder, const QString& rememberedName)
{
    S19FileChoice c;
    c.title = QStringLiteral("s19-Datei wählen:");
    c.filter = QStringLiteral("s19-Datei (*.s19) | *.s19");
    c.defaultExt = QStringLiteral("s19");
    c.fileName = rememberedName;
    QString p = editPath;
    // Trailing separators go first, so that the document folder written as "D:\docs\" is not
    // mistaken for a path below it.
    while (!p.isEmpty() && isSeparator(p.back()))
        p.chop(1);
    bool separatorAfterDoc = false;
    // Looks only at what follows the length of docFolder. With "D:\docs", the path
    // "D:\docs\a\x.s19" has a separator at index 7, so its folder part is used; "D:\docs" alone
    // has none and is itself the start folder.
    for (int i = int(docFolder.size()); i < p.size(); ++i)
        if (isSeparator(p[i]))
            separatorAfterDoc = true;
    QString start;
    if (separatorAfterDoc) {
        start = Get_Path_Folder(p);
    } else {
        start = p;
        c.fileName.clear();
    }
    if (!folderExists(start))
        start = folderExists(docFolder) ? docFolder : QString();
    // The remembered name is kept only if it contains the start folder, compared with case:
    // "D:\docs\b\x.s19" is dropped for "D:\docs\a". An empty start folder is contained in every
    // name and drops nothing.
    if (!c.fileName.isEmpty() && !c.fileName.contains(start))
        c.fileName.clear();
    c.startFolder = start;
    return c;
}

S19FileOutcome readS19FileInfo(const QString& path, const QString& eraseUserEeprom, bool canOpen)
{
    S19FileOutcome o;
    const QString file = kiv::helpers::resolveStoredPath(path);
    QStringList records;
    // On failure the first list entry serves as the error text; value(0) gives an empty string if
    // the list is empty.
    if (s19_Read_S0(file, records) != 0) {
        o.readFailed = true;
        kiv::prompt::msgBox(QStringLiteral("Fehler: ") + records.value(0), kiv::prompt::Critical, kTitle);
        return o;
    }
    const QString check = QString::fromLatin1(kS0MarkerCheck);
    const QString prog = QString::fromLatin1(kS0MarkerProgData);
    bool commentMode = false;
    for (QString r : records) {
        QString text;
        if (s19_Check_Line(r, text, QStringLiteral("S0"), 0) != 0)
            continue;
        // A check record with "//" starts the library text anew, and later ones without it are
        // appended trimmed, with no blank between: "// Lib 1" followed by "rev B" gives "Lib 1rev
        // B". Those before the first "//" are ignored.
        if (text.startsWith(check)) {
            const int slash = int(text.indexOf(QStringLiteral("//")));
            if (slash >= 0) {
                o.libText = text.mid(slash + 2).trimmed();
                o.libGreen = true;
                commentMode = true;
            } else if (commentMode) {
                o.libText += text.mid(check.size()).trimmed();
            }
            continue;
        }
        if (!text.startsWith(prog))
            continue;
        // Position decides the meaning: "500;1.04;Pump" gives rate name "500k", version "1.04" and
        // module "Pump". An empty item leaves its field alone, and a later record overwrites an
        // earlier one.
        const QStringList items = text.mid(prog.size()).split(u';');
        for (int i = 0; i < items.size() && i < 3; ++i) {
            const QString item = items[i];
            if (item.isEmpty())
                continue;
            if (i == 0) {
                static const QRegularExpression digits(QStringLiteral("^\\s*(\\d+)"));
                const auto m = digits.match(item);
                const QString baudName = (m.hasMatch() ? QString::number(m.captured(1).toLongLong()) : QStringLiteral("0")) +
                                         QStringLiteral("k");
                // With CANopen on, user EEPROM data other than "0" keep the file's baud rate from
                // being taken, whatever its form; version and module name are still read.
                const QString user = eraseUserEeprom.trimmed();
                if (!user.isEmpty() && user != QStringLiteral("0") && canOpen) {
                    kiv::prompt::msgBox(QStringLiteral("Im Feld 'User EEPROM Daten' sind die Daten") + kCrLf +
                                            eraseUserEeprom + kCrLf +
                                            QStringLiteral("eingetragen, daher wird die Baudrate ") + baudName +
                                            QStringLiteral(" der s19-Datei nicht automatisch gesetzt. Prüfen Sie im "
                                                           "Zweifel die korrekte Baudrate!"),
                                        kiv::prompt::Information, kTitle);
                } else if (item.endsWith(u'h') || item.endsWith(u'H')) {
                    const QString hex = item.left(item.size() - 1).trimmed();
                    bool ok = false;
                    const uint v = hex.toUInt(&ok, 16);
                    // toUInt also accepts a 0x prefix and longer numbers; the pattern limits the
                    // text to four digits, so the cast to 16 bits loses nothing.
                    static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-Fa-f]{1,4}$"));
                    if (!ok || !hexOnly.match(hex).hasMatch()) {
                        kiv::prompt::msgBox(QStringLiteral("Angegebene Registereinstellung ") + item +
                                                QStringLiteral(" in der S0-Zeile der s19-Datei ist ungültig!"),
                                            kiv::prompt::Critical, kTitle);
                    } else {
                        // For example "001Ch" gives 28, while "C01Ch" is 49180 unsigned and
                        // becomes -16356.
                        const int32_t reg = int16_t(uint16_t(v));  // sign-extended as in the baud table
                        QVariant value = reg;
                        QString err = QStringLiteral(" ");
                        int16_t userFlag = 1;
                        o.baudNumber = int16_t(Combobox_CAN_Get(CAN_BAUD_REG_TO_NR, value, err, userFlag).toInt());
                        o.baudUserSwitch = 1;
                        o.baudRegister = reg;
                        o.baudChanged = true;
                    }
                } else if (item.compare(QStringLiteral("DEF-USER"), Qt::CaseInsensitive) == 0) {
                    kiv::prompt::msgBox(QStringLiteral("Benutzerdefinierte Baudrate in s19-Datei ") + Get_Path_Name(path) +
                                            QStringLiteral(" nicht erkannt. Kompilieren Sie mindestens mit Version v1.39."),
                                        kiv::prompt::Information, kTitle);
                } else {
                    o.baudNumber = baudNumberOfName(baudName);
                    o.baudUserSwitch = 0;
                    o.baudRegister = 0;
                    o.baudChanged = true;
                    o.baudGreen = true;
                }
            } else if (i == 1) {
                o.swVersion = item;
            } else {
                o.modulname = item;
            }
        }
        // One record with the program data marker is enough to suppress the closing message, even
        // if its items are empty.
        o.progData = true;
    }
    if (!o.progData)
        kiv::prompt::msgBox(QStringLiteral("Die s19-Datei enthält keine Daten für Baudrate, SW-Version oder Modulnamen. "
                                           "Um die Daten zu bekommen muss das Programm entweder auf ein Modul geflasht "
                                           "werden um nachzusehen oder beim Kunden nachgefragt werden!"),
                            kiv::prompt::Information);
    return o;
}

} // namespace kiv::production
