/*
 * Runs the menu commands that merge a bootloader with an application and that show or write the S0
 * record of an S19 file. Each handler is a chain of dialogs in which a cancel ends the command at
 * once, while most failures show a box first. File dialogs, the editor and the converter are
 * reached through s19ToolsPort(). The merge remembers its three paths in mergeMemory(), and these
 * steer the dialogs of the next run. The small helpers at the top turn user input into an
 * optional, where nullopt means stop or invalid.
 */
#include "flasher/s19tools/s19_menu_tools.h"

#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "flasher/s19tools/s19_merge.h"
#include "flasher/s19tools/s19_tools_port.h"
#include "platform/ini/ini_file.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/textfile.h"
#include "shell/prompt/msg_box.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <optional>

namespace kiv::s19tools {
namespace {

namespace P = kiv::prompt;

const QString kS19Filter = QStringLiteral("s19-Datei (*.s19, *.sx)|*.s19;*.sx");

QString folderOf(const QString& path) { return QFileInfo(path).absolutePath(); }
QString nameOf(const QString& path) { return QFileInfo(path).fileName(); }

// path lies inside folder (compared as cleaned absolute paths, without regard to case).
bool liesIn(const QString& path, const QString& folder)
{
    // An unset folder contains nothing, so callers need no test of their own for a missing
    // setting.
    if (folder.trimmed().isEmpty())
        return false;
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower();
    const QString f = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()).toLower();
    // The added slash keeps sibling folders apart: "c:/doku2/a.s19" does not lie in "c:/doku". The
    // folder itself does not count as inside either.
    return p.startsWith(f + QLatin1Char('/'));
}

std::optional<QStringList> readLines(const QString& path)
{
    QStringList lines;
    if (Read_Textfile(path, lines) != 0)
        return std::nullopt;
    return lines;
}

std::optional<double> numberEntry(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// The merge type asked of the user; nullopt when cancelled.
std::optional<int16_t> askMergeType(int16_t proposal)
{
    QString entry = QString::number(proposal);
    // Loops until a usable number or a cancel. After a refused entry the box offers the original
    // proposal again, not what was typed.
    for (;;) {
        const std::optional<QString> answer = P::inputBox(QStringLiteral("0 = HCS08\r\n1 = HCS12X\r\n2 = AW8A"),
                                                          LNG_Get_Text(2346), entry);
        if (!answer)
            return std::nullopt;
        QString question;
        const std::optional<double> n = numberEntry(*answer);
        // Tested before the number, since an empty entry also fails to parse and would otherwise
        // get the text for a non-number.
        if (answer->trimmed().isEmpty())
            question = LNG_Get_Text(2347);
        else if (!n)
            question = LNG_Get_Text(2348);
        else if (*n < 0 || *n > 2)
            question = LNG_Get_Text(2349);
        else
            return int16_t(std::nearbyint(*n));
        if (P::msgBox(question, P::RetryCancel | P::Question, QStringLiteral("mMergeS19")) != P::Retry)
            return std::nullopt;
    }
}

// A chosen S19 file read whole; nullopt when cancelled, missing or empty (the tool ends
// without a word then) or unreadable (with a box).
std::optional<QString> chooseAndRead(const FileQuestion& q, QStringList& lines)
{
    // An unset dialog hook counts as a cancel.
    const std::optional<QString> chosen = s19ToolsPort().openFile ? s19ToolsPort().openFile(q) : std::nullopt;
    if (!chosen || !File_Exists(*chosen) || QFileInfo(*chosen).size() == 0)
        return std::nullopt;
    std::optional<QStringList> read = readLines(*chosen);
    if (!read) {
        P::msgBox(LNG_Get_Text(2325) + *chosen, P::OkOnly | P::Critical, QStringLiteral("mMergeS19"));
        return std::nullopt;
    }
    // A file holding only white space is treated like one of zero size. The caller's lines are
    // assigned only after this test, so they stay untouched whenever nullopt is returned.
    if (std::all_of(read->begin(), read->end(), [](const QString& l) { return l.trimmed().isEmpty(); }))
        return std::nullopt;
    lines = *read;
    return chosen;
}

// Hands the two file names to the converter through an ini file in the program's own folder, then
// runs it. The settings must be written first, because the program is started with no arguments
// here.
void writeConverterSettings(const QString& merged, const QString& physical, const QString& program)
{
    const QString ini = QDir(folderOf(program)).filePath(QStringLiteral("Log2Phy_12.ini"));
    const std::pair<const char*, const char*> keys[] = {{"FILENAMES", "LOGICAL"},   {"FILENAMES", "PHYSICAL"},
                                                        {"DEVICE_TYPE", "INDEX"},   {"DEVICE_TYPE", "PAGES"},
                                                        {"DEVICE_TYPE", "XOFFSET"}};
    const QString values[] = {merged, physical, QStringLiteral("74"), QStringLiteral("E0FFNAFDFEFF"),
                              QStringLiteral("4194304")};
    // keys and values are paired by index, so an entry added to one needs its partner at the same
    // place in the other. The first failed write ends the function before the converter is started
    // with half its settings.
    for (size_t i = 0; i < std::size(keys); ++i) {
        const kiv::ini::WriteResult r = kiv::ini::writeKey(ini, QString::fromLatin1(keys[i].first),
                                                           QString::fromLatin1(keys[i].second), values[i]);
        if (!r.ok) {
            P::msgBox(LNG_Get_Text(2354) + ini, P::OkOnly | P::Critical, QStringLiteral("mMergeS19_Click"));
            return;
        }
    }
    // the converter's own exit code is not looked at; one that never ran is said
    if (s19ToolsPort().runAndWait(program) == kConverterNotStarted)
        P::msgBox(LNG_Get_Text(kConverterNotStartedText).arg(program, physical), P::OkOnly | P::Critical,
                  QStringLiteral("mMergeS19_Click"));
    // The suffix follows the whole name: "a.s19" leads to "a.s19.extra". It is removed after the
    // run, also when the converter could not start.
    const QString extra = merged + QStringLiteral(".extra");
    if (QFileInfo::exists(extra))
        QFile::remove(extra);
}

// The S19 file dialog of the S0 viewer and writer; "" when cancelled.
QString chooseS0File()
{
    FileQuestion q;
    q.title = QStringLiteral("Wählen Sie die *.s19-Datei aus.");
    q.filter = QStringLiteral("s19-Datei (*.s19) | *.s19");
    q.defaultExt = QStringLiteral("s19");
    q.startFolder = s19ToolsPort().projectFolder ? s19ToolsPort().projectFolder() : QString();
    // A missing hook gives the same empty path as a cancel, and both S0 commands end silently on
    // it.
    const std::optional<QString> chosen = s19ToolsPort().openFile ? s19ToolsPort().openFile(q) : std::nullopt;
    return chosen.value_or(QString());
}

} // namespace

// Collects the configured folders for one merge. Bootloader folder and converter fall back to
// places below gAppPath; the share and the production folder fall back to empty, which liesIn
// treats as matching no file.
MergeFolders mergeFolders()
{
    const QString section = QStringLiteral("Flasher");
    MergeFolders f;
    f.bootloaderFolder = INI_Read_Key(section, QStringLiteral("MergeBootloaderFolder"),
                                      QDir(gAppPath).filePath(QStringLiteral("Bootloader")));
    f.softwareShare = INI_Read_Key(section, QStringLiteral("MergeSoftwareShare"), QString());
    f.productionDocFolder = INI_Read_Key(section, QStringLiteral("MergeProductionDocFolder"), QString());
    f.converterProgram = INI_Read_Key(section, QStringLiteral("Log2PhyProgram"),
                                      QDir(gAppPath).filePath(QStringLiteral("Log2Phy/Log2Phy_12_Console.exe")));
    return f;
}

// One object for the life of the process, created on first use. It is returned by reference so
// that paths stored during one merge are still there for the next; nothing here saves them to
// disk.
MergeMemory& mergeMemory()
{
    static MergeMemory m;
    return m;
}

// Swaps the last four characters for the new ending, so "C:/x/a.s19" becomes "C:/x/a.phy.s19". The
// path must therefore end in a four-character extension.
QString physicalPath(const QString& mergedPath) { return mergedPath.left(mergedPath.size() - 4) + QStringLiteral(".phy.s19"); }

} // namespace kiv::s19tools

namespace MDIForm1 {

using namespace kiv::s19tools;
namespace P = kiv::prompt;

// Nothing is written until both inputs are read, the type is chosen and the merge has succeeded,
// so a cancel before the save leaves the disk as it was. Once the merged file is written,
// converter trouble is reported but no longer ends the command.
void mMergeS19_Click()
{
    MergeMemory& mem = mergeMemory();
    const MergeFolders folders = mergeFolders();

    // 1: the bootloader
    FileQuestion q;
    q.filter = kS19Filter;
    q.defaultExt = QStringLiteral("s19");
    q.title = LNG_Get_Text(2344);
    if (File_Exists(mem.bootloaderFile)) {
        q.startFolder = folderOf(mem.bootloaderFile);
        q.fileName = nameOf(mem.bootloaderFile);
    } else {
        q.startFolder = Folder_Exists(folders.bootloaderFolder) ? folders.bootloaderFolder : gAppPath;
    }
    QStringList bl;
    const std::optional<QString> blPath = chooseAndRead(q, bl);
    if (!blPath)
        return;
    // Stored as soon as the file has been read, so a cancel in a later step still leaves it as the
    // next proposal.
    mem.bootloaderFile = *blPath;

    // 2: the application
    q.title = LNG_Get_Text(2345);
    // q is reused with its filter and extension; without this the bootloader's name would be
    // proposed for the application.
    q.fileName.clear();
    const QString projects = s19ToolsPort().projectsRoot ? s19ToolsPort().projectsRoot() : QString();
    if (File_Exists(mem.applicationFile)) {
        q.startFolder = folderOf(mem.applicationFile);
        q.fileName = nameOf(mem.applicationFile);
    } else if (!liesIn(mem.bootloaderFile, folders.softwareShare)) {
        // A bootloader outside the software share is taken as a hint to where the application is.
        // One from the share gives no such hint, so the projects root is tried, then the program
        // folder. With no share configured, this branch is taken.
        q.startFolder = folderOf(mem.bootloaderFile);
    } else {
        q.startFolder = Folder_Exists(projects) ? projects : gAppPath;
    }
    QStringList app;
    const std::optional<QString> appPath = chooseAndRead(q, app);
    if (!appPath)
        return;
    mem.applicationFile = *appPath;

    // 3: the type, 4: the merge
    const std::optional<int16_t> type = askMergeType(Merge_S19_Guess_Type(app));
    if (!type)
        return;
    QStringList merged;
    QString mergeErr;
    // The bootloader lines go in before the application lines. merged is used only on a zero
    // return; otherwise mergeErr supplies the text.
    if (Merge_S19_Lines(*type, bl, app, merged, &mergeErr) != 0) {
        P::msgBox(LNG_Get_Text(2325) + mergeErr, P::OkOnly | P::Critical, QStringLiteral("mMergeS19"));
        return;
    }

    // 5: where it goes
    FileQuestion s;
    s.title = LNG_Get_Text(2350);
    s.filter = QStringLiteral("s19-Datei (*.s19)|*.s19");
    s.defaultExt = QStringLiteral("s19");
    if (File_Exists(mem.mergedFile)) {
        s.startFolder = folderOf(mem.mergedFile);
        s.fileName = nameOf(mem.mergedFile);
    } else if (liesIn(mem.applicationFile, folders.productionDocFolder)) {
        s.startFolder = folderOf(mem.applicationFile);
    } else {
        s.startFolder = Folder_Exists(folders.productionDocFolder) ? folders.productionDocFolder : gAppPath;
    }
    const std::optional<QString> target = s19ToolsPort().saveFile ? s19ToolsPort().saveFile(s) : std::nullopt;
    if (!target)
        return;
    // Kept before the write is known to work. A target that never came into being is not proposed
    // later, because the File_Exists test above then fails.
    mem.mergedFile = *target;
    const int written = Save_Textfile(*target, &merged, 0);
    if (written != 0) {
        P::msgBox(QStringLiteral("Fehler beim Schreiben der Datei:\r\n") + *target + QStringLiteral("\r\nret=") +
                      QString::number(written),
                  P::OkOnly | P::Critical, QStringLiteral("mMergeS19"));
        return;
    }

    // 6: the physical file of an HCS12X merge
    if (*type == MERGE_HCS12X) {
        const QString program = folders.converterProgram;
        if (File_Exists(program)) {
            const QString phys = physicalPath(*target);
            // Declining skips only the conversion; the merged file stays and the closing box still
            // appears.
            if (P::msgBox(LNG_Get_Text(2351) + phys + LNG_Get_Text(2352), P::YesNo | P::Question,
                          LNG_Get_Text(2353)) == P::Yes)
                writeConverterSettings(*target, phys, program);
        } else {
            P::msgBox(LNG_Get_Text(2355) + program + LNG_Get_Text(2356), P::OkOnly | P::Critical,
                      QStringLiteral("mMergeS19"));
        }
    }

    // 7: the result
    int32_t defaultButton = 2;
    const int32_t pressed = frmMsgBox::MsgCstm(LNG_Get_Text(2359) + *target + LNG_Get_Text(2360),
                                               QStringLiteral("mMergeS19"), 2, defaultButton, false, false, QString(),
                                               false, {QStringLiteral("OK"), QStringLiteral("S19-Datei in Notepad öffnen")});
    // Buttons count from 1, so 2 is the second entry of the list, the one that opens the file in
    // Notepad.
    if (pressed == 2 && s19ToolsPort().openInEditor)
        s19ToolsPort().openInEditor(*target);
}

// Shows only the first S0 record of the chosen file, decoded to text. On failure the reader puts
// its message in the first list entry, and value(0) yields an empty string if there is none.
void mS19ReadS0_Click()
{
    const QString path = chooseS0File();
    if (path.isEmpty())
        return;
    QStringList s0;
    if (s19_Read_S0(path, s0) != 0) {
        P::msgBox(LNG_Get_Text(2325) + s0.value(0), P::OkOnly | P::Critical);
        return;
    }
    QString record = s0.first();
    QString text;
    if (s19_Check_Line(record, text, QStringLiteral("S0"), 0) != 0) {
        P::msgBox(LNG_Get_Text(2326) + text, P::OkOnly | P::Critical);
        return;
    }
    // The input box serves as a display here: its answer is dropped, so editing the text does not
    // change the file.
    P::inputBox(QStringLiteral("S0-Zeile ASCII:"), LNG_Get_Text(2333), text);
}

// Asks for the file first, then the text, and writes it as a single S0 record. The file is not
// touched until a text has been accepted.
void mS19WriteS0_Click()
{
    const QString path = chooseS0File();
    if (path.isEmpty())
        return;
    QString text;
    for (;;) {
        const std::optional<QString> answer = P::inputBox(
            QStringLiteral("Geben Sie den gewünschten Text ein (Zeichenanzahl wird auf 255 begrenzt): "),
            LNG_Get_Text(2327));
        if (!answer)
            return;
        // A cancel was handled above as nullopt, so this catches OK on an empty box. Spaces alone
        // pass as text.
        if (!answer->isEmpty()) {
            text = *answer;
            break;
        }
        if (P::msgBox(QStringLiteral("Sie haben nichts eingegeben, nochmals versuchen?"), P::RetryCancel | P::Question) !=
            P::Retry)
            return;
    }
    QString record, out;
    s19_Generate_S0(text, record);
    // The writer takes a list, here of one record, and out carries its message when the result is
    // not 0.
    if (s19_Write_S0(path, {record}, out, 0) != 0) {
        P::msgBox(LNG_Get_Text(2328) + out, P::OkOnly | P::Critical);
        return;
    }
    P::msgBox(QStringLiteral("Die S0 Zeile wurde erfolgreich in die s19-Datei geschrieben."), P::OkOnly | P::Information);
}

} // namespace MDIForm1
