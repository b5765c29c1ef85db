// The tool actions behind the main menu.
#include "windows/main/menu_actions.h"

#include "platform/state/port.h"

#include "can/adapters/adapter_families.h"
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/file_helpers.h"
#include "windows/main/main_caption.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/texts/lng.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cmath>

namespace kiv::menu {

using kiv::prompt::msgBox;
namespace P = kiv::prompt;

// Runs the dialogues behind the main menu's tools: ask for an entry or a file, check it, hand back
// the result and save the setting. Typed entries go through askInLoop, which repeats the input box
// until a check function accepts the text; the caller then converts the accepted text once more.
// File dialogs, database checks, converters and saving are reached through toolPort(), whose empty
// members are skipped or count as a failed check. Results return through reference parameters or
// optionals, and a changed value is set before saveConfig runs, because that call receives just
// the key name.
ToolPort defaultToolPort()
{
    ToolPort h;
    h.saveConfig = [](const QString& key) { return int(Save_Config_INI(key)); };
    h.refreshCaption = [] { Refresh_Main_Caption(); };
    // The parent is looked up when the dialog opens, not when the port is built, so the dialog
    // belongs to whichever window is active at that moment.
    h.openFile = [](const FileChoice& c) {
        return kiv::dialogs::chooseOpenFile(QApplication::activeWindow(), c.title, c.filter, c.defaultExt,
                                            c.startFolder, c.fileName);
    };
    h.browseForFolder = [](const QString& title, const QString& start) {
        return kiv::dialogs::browseForFolder(QApplication::activeWindow(), title, start);
    };
    // The checks, the converters and the table writer stay empty here; until setToolPort supplies
    // them, the tools that need them treat them as not available.
    return h;
}

ToolPort& toolPort() { return kiv::state::PortSlot<ToolPort, defaultToolPort>::get(); }
// Uses the same PortSlot arguments as toolPort, which is what makes both functions work on one
// slot; change them together.
void setToolPort(ToolPort port) { kiv::state::PortSlot<ToolPort, defaultToolPort>::set(std::move(port)); }

// An empty entry is not a cancel: it goes to check like other text, and the check decides whether
// it is allowed. Callers rely on a returned entry having passed check in its last pass.
std::optional<QString> askInLoop(const QString& prompt, const QString& title, const QString& defaultText,
                                 const QString& messageTitle,
                                 const std::function<QString(const QString&)>& check,
                                 bool previousAsDefault)
{
    QString offer = defaultText;
    for (;;) {
        std::optional<QString> entry = P::inputBox(prompt, title, offer);
        if (!entry)
            return std::nullopt;
        // Without this flag a retry offers defaultText again and the rejected entry is gone; with
        // it the user corrects what was typed.
        if (previousAsDefault)
            offer = *entry;
        QString message = check(*entry);
        if (message.isEmpty())
            return entry;
        if (msgBox(message, P::RetryCancel, messageTitle) != P::Retry)
            return std::nullopt;
    }
}

std::optional<double> numericEntry(const QString& text)
{
    bool ok = false;
    double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// std::round moves halves away from zero, so an exact half is handled separately: for 2.5, 2.5 / 2
// = 1.25 rounds to 1 and doubles to 2; for 3.5, 1.75 rounds to 2 and doubles to 4. The result must
// fit an int; callers check the range first.
int roundEven(double value)
{
    double r = std::round(value);
    if (std::fabs(value - std::trunc(value)) == 0.5)
        r = 2.0 * std::round(value / 2.0);
    return int(r);
}

// --- adapter choice

MissingLibraries testAdapterLibraries()
{
    MissingLibraries missing;
    const ToolPort& h = toolPort();
    for (const kiv::can::AdapterFamily& f : kiv::can::adapterFamilies())
        for (const QString& lib : {f.library, f.wrapperLibrary})
            if (!lib.isEmpty() && (!h.checkDll || h.checkDll(kiv::can::DriverLibrary::pathOf(lib)) == 0))
                missing.insert(lib);
    return missing;
}

// Builds one line per family, such as "1 = Label(first.so - not found, second.so)"; the wrapper
// part is left out when the family has none.
QString adapterPrompt(const MissingLibraries& missing)
{
    auto lib = [&](const QString& name) { return name + (missing.count(name) ? " - not found" : ""); };
    QStringList lines;
    for (const kiv::can::AdapterFamily& f : kiv::can::adapterFamilies())
        lines << QString::number(f.number) + " = " + f.label + "(" + lib(f.library)
                     + (f.wrapperLibrary.isEmpty() ? QString() : ", " + lib(f.wrapperLibrary)) + ")";
    return LNG_Get_Text(2335) + "\n\n" + lines.join("\n");
}

// The order of the tests decides which message appears: empty, not a number, no such adapter,
// library missing, wrapper missing. An empty return means accepted.
QString checkAdapterEntry(const QString& entry, const MissingLibraries& missing)
{
    if (entry.trimmed().isEmpty())
        return LNG_Get_Text(2337);
    std::optional<double> v = numericEntry(entry);
    if (!v)
        return LNG_Get_Text(2338);
    int16_t index = 0;
    if (!kiv::can::adapterNumberAccepted(*v, index))
        return LNG_Get_Text(2399);
    // The pointer is used without a null test, so adapterNumberAccepted must accept just those
    // numbers for which adapterFamily finds an entry.
    const kiv::can::AdapterFamily* f = kiv::can::adapterFamily(index);
    if (missing.count(f->library))
        return LNG_Get_Text(2339) + f->library + LNG_Get_Text(2340);
    if (!f->wrapperLibrary.isEmpty() && missing.count(f->wrapperLibrary))
        return LNG_Get_Text(2400) + f->wrapperLibrary + LNG_Get_Text(2401);
    return {};
}

std::optional<int> chooseAdapter(int current, const MissingLibraries& missing)
{
    std::optional<QString> entry =
        askInLoop(adapterPrompt(missing), LNG_Get_Text(2336), QString::number(current), QString(),
                  [&](const QString& e) { return checkAdapterEntry(e, missing); });
    if (!entry)
        return std::nullopt;
    // The entry passed checkAdapterEntry, so numericEntry has a value here. An accepted fraction
    // is rounded by roundEven; this must agree with the index adapterNumberAccepted derived, or a
    // different family would be returned than the one checked.
    return roundEven(*numericEntry(*entry));
}

// --- bus of a channel

QString busPrompt(const QVector<kiv::can::BusChoice>& choices)
{
    QStringList lines;
    for (int i = 0; i < choices.size(); ++i)
        lines << QString::number(i) + " = " + choices[i].text;
    return LNG_Get_Text(3901) + "\n\n" + lines.join("\n");
}

// Turns the entry into a transport setting and lets checkChannelTransport judge it. With two
// choices, "1" takes the value of the second line, "2" is refused, "vbus" and "socketcan:can0" go
// on as typed, and "can0" becomes "socketcan:can0".
QString checkBusEntry(int16_t channel, const QString& entry, const QVector<kiv::can::BusChoice>& choices,
                      QString& value)
{
    const QString e = entry.trimmed();
    if (e.isEmpty())
        return LNG_Get_Text(2337);
    bool number = false;
    // A whole number is taken as a line number, so an interface whose name is just digits has to
    // be typed with the "socketcan:" prefix.
    const int line = e.toInt(&number);
    QString wanted;
    if (number) {
        if (line < 0 || line >= choices.size())
            return LNG_Get_Text(3903);
        wanted = choices[line].value;
    } else if (e.compare("vbus", Qt::CaseInsensitive) == 0 || e.startsWith("socketcan:", Qt::CaseInsensitive)) {
        wanted = e;
    } else {
        wanted = "socketcan:" + e;
    }
    QString error;
    if (!kiv::can::checkChannelTransport(channel, wanted, value, error)) {
        // a name typed here is spoken of as typed, not as a setting read from the file
        if (!number && wanted.startsWith("socketcan:", Qt::CaseInsensitive))
            return LNG_Get_Text(4007).arg(wanted.mid(10));
        return error;
    }
    return {};
}

bool chooseChannelBus(int16_t channel)
{
    int current = 0;
    const QVector<kiv::can::BusChoice> choices = kiv::can::channelBusChoices(channel, current);
    // Filled by the check through the captured reference. After askInLoop returns an entry, it
    // holds the result of the last, accepted pass, and that is what gets saved rather than the
    // typed text.
    QString value;
    std::optional<QString> entry =
        askInLoop(busPrompt(choices), LNG_Get_Text(3902), QString::number(current), QString(),
                  [&](const QString& e) { return checkBusEntry(channel, e, choices, value); });
    if (!entry)
        return false;
    QString error;
    if (kiv::can::saveChannelTransport(channel, value, error))
        return true;
    // An empty error means the setting could not be written, so the settings module reports the
    // key; otherwise the error text itself says why the bus was refused.
    if (error.isEmpty())
        kiv::settings::showWriteFailure(kiv::can::channelTransportKey(channel));
    else
        msgBox(error, P::Critical | P::OkOnly);
    return false;
}

// --- production-week code

KwEntry classifyKwEntry(QString& entry, QDate* date)
{
    if (entry.isEmpty())
        return KwEntry::Today;
    static const char* const formats[] = {"d.M.yyyy", "d.M.yy", "yyyy-M-d", "d/M/yyyy",
                                          "d.M.yyyy H:m", "d.M.yyyy H:m:s"};
    for (const char* f : formats) {
        QDateTime dt = QDateTime::fromString(entry.trimmed(), f);
        // The last two formats carry a time, which QDate alone would not accept; the time is then
        // dropped. QDate is tried when the date-time parse fails.
        QDate d = dt.isValid() ? dt.date() : QDate::fromString(entry.trimmed(), f);
        if (d.isValid()) {
            // Qt reads a two-digit year as 19yy. Years before 1930 move on by a century: "5.3.24"
            // becomes 1924 and then 2024, while "5.3.85" stays 1985. The "yyyy" test is needed
            // because "yyyy" also contains "yy", and a typed 1924 must stay.
            if (QString(f).contains("yy") && !QString(f).contains("yyyy") && d.year() < 1930)
                d = d.addYears(100);
            if (date)
                *date = d;
            return KwEntry::Date;
        }
    }
    QString upper = entry.toUpper();
    if (upper.size() == 2 && upper[0] >= 'A' && upper[0] <= 'Z' && upper[1] >= 'A' && upper[1] <= 'Z') {
        entry = upper;
        return KwEntry::Code;
    }
    return KwEntry::Invalid;
}

void kwCodeDialog()
{
    KwEntry kind = KwEntry::Invalid;
    std::optional<QString> entry = askInLoop(
        LNG_Get_Text(2380), "mKW_Code_Click", QString(), "mKW_Code_Click",
        [&](const QString& e) {
            // The check gets a const entry while classifyKwEntry may rewrite its argument, so it
            // works on a copy; the upper-casing is repeated below on the accepted text.
            QString probe = e;
            kind = classifyKwEntry(probe);
            return kind == KwEntry::Invalid ? LNG_Get_Text(2381) : QString();
        },
        true);
    if (!entry || !toolPort().kwCodeConvert)
        return;
    QString text = *entry;
    classifyKwEntry(text);
    QString result = toolPort().kwCodeConvert(text);
    if (kind == KwEntry::Code) {
        QDate d;
        // For a code the converter returns a date as text. It is parsed with the same formats to
        // find its ISO week number; text that is no date shows week 0.
        QString dateText = result;
        classifyKwEntry(dateText, &d);
        msgBox(text + ": " + "\n" + LNG_Get_Text(2382) + result + LNG_Get_Text(2383)
                   + QString::number(d.isValid() ? d.weekNumber() : 0) + ")",
               P::OkOnly);
    } else {
        msgBox(text + ":" + "\n" + "Code = " + result, P::OkOnly | P::Information, "mKW_Code");
    }
}

// --- database paths

namespace {

// Shared by both database choices. Cancelling leaves everything as it was. A refused file keeps
// the old path and the old ok value, yet the key is still saved and the caption refreshed, with
// the old path.
void chooseDatabase(QString& path, int16_t& ok, const QString& title,
                    const std::function<int(const QString&)>& check, const QString& failText,
                    const QString& failTitle, const QString& key)
{
    FileChoice c;
    c.title = title;
    c.filter = "MDB-Datei (*.mdb) | *.mdb";
    c.defaultExt = "mdb";
    // The dialog starts at the current database only if that file still exists; otherwise folder
    // and preset name stay empty.
    QFileInfo old(path);
    if (!path.isEmpty() && old.isFile()) {
        c.startFolder = old.absolutePath();
        c.fileName = old.fileName();
    }
    const ToolPort& h = toolPort();
    std::optional<QString> chosen = h.openFile ? h.openFile(c) : std::nullopt;
    if (!chosen)
        return;
    // Without a check function no file can be confirmed, so the choice ends in the failure
    // message. A check result of 0 means valid, whereas ok uses -1 for true.
    if (check && check(*chosen) == 0) {
        path = *chosen;
        ok = -1;
    } else {
        msgBox(failText, P::OkOnly | P::Critical, failTitle);
    }
    if (h.saveConfig)
        h.saveConfig(key);
    if (h.refreshCaption)
        h.refreshCaption();
}

} // namespace

void chooseWerksdatenbank(QString& path, int16_t& ok)
{
    chooseDatabase(path, ok, "Wählen Sie die Werksdatenbank aus [KIV_Moduldaten.mdb]:",
                   toolPort().checkWerksdatenbank,
                   "Werksdatenbank ist falsch. Sie hat nicht die erwartete Struktur!",
                   "mPfad_Werksdatenbank_NEW", "Werksdatenbank");
}

void chooseLogdatenbank(QString& path, int16_t& ok)
{
    chooseDatabase(path, ok, "Wählen Sie die Logdatenbank-IDNr aus [IDNr_TraceVerwaltung.mdb]:",
                   toolPort().checkIdnrVerwaltung,
                   "Datenbank IDNrVerwaltung ist falsch. Sie hat nicht die erwartete Struktur!",
                   "mPfad_Logdatenbank_IDNr_Click", "Logdatenbank");
}

void chooseLogdatenbankOldPath(QString& path, int16_t& ok)
{
    const ToolPort& h = toolPort();
    // A stored folder that no longer exists is not offered as the starting point.
    QString start = Folder_Exists(path) ? path : QString();
    QString folder = h.browseForFolder
        ? h.browseForFolder("Wählen Sie den Ordner aus, in dem sich die Logdaten-MDBs befinden"
                            " (123456_Logdaten.mdb):", start)
        : QString();
    if (folder.isEmpty())
        return;
    QDir dir(folder);
    // Looks at the files directly in the folder, not in subfolders. QDir compares name filters
    // without regard to case, so "123456_LOGDATEN.MDB" counts too.
    QStringList found = dir.entryList({"*_Logdaten.mdb"}, QDir::Files);
    if (found.isEmpty()) {
        msgBox(LNG_Get_Text(2302), P::OkOnly | P::Critical, "mPfadWerksdaten_Logdaten");
        return;
    }
    path = folder;
    ok = -1;
    if (h.saveConfig)
        h.saveConfig("LogdatenbankOldPath");
    if (h.refreshCaption)
        h.refreshCaption();
}

// --- specific block

void specificBlock(const QString& projectFolder)
{
    msgBox(LNG_Get_Text(2295) + "\n\n" + LNG_Get_Text(2296) + LNG_Get_Text(2297) + LNG_Get_Text(2324)
               + LNG_Get_Text(2298) + LNG_Get_Text(2299),
           P::OkOnly);
    FileChoice c;
    c.title = LNG_Get_Text(2300);
    c.filter = "graph_code.c | *.c";
    c.defaultExt = "c";
    c.startFolder = projectFolder;
    const ToolPort& h = toolPort();
    std::optional<QString> chosen = h.openFile ? h.openFile(c) : std::nullopt;
    if (!chosen)
        return;
    // The filter admits other .c files, so the name is compared here, and exactly: "Graph_Code.c"
    // is refused.
    if (QFileInfo(*chosen).fileName() == "graph_code.c") {
        if (h.generateSpecificDevice)
            h.generateSpecificDevice(*chosen);
    } else {
        msgBox(LNG_Get_Text(2301), P::OkOnly | P::Critical, "mSpeziellerBaustein");
    }
}

// --- user-library export

const QStringList& userlibFiles()
{
    static const QStringList files = {"can_db_tables.c", "can_db_tables.h", "os_io_tables.c",
                                      "os_io_tables.h", "modulhardwarecode.c"};
    return files;
}

QString userlibPartialText(const QString& folder, const QStringList& saved, const QStringList& notSaved)
{
    QString text = saved.isEmpty() ? LNG_Get_Text(kUserlibNoneSavedText).arg(folder)
                                   : LNG_Get_Text(kUserlibSavedText).arg(folder, saved.join(QStringLiteral(", ")));
    text += QStringLiteral("\n\n") + LNG_Get_Text(kUserlibNotSavedText) + QStringLiteral("\n") + notSaved.join(u'\n');
    return text + QStringLiteral("\n\n") + LNG_Get_Text(kUserlibAgainText);
}

// Asks for a version, then a folder, then permission to overwrite, and writes the files one by
// one; a failed file does not stop the others. libVersion leaves with the value it came in with on
// each path.
void exportUserlib(int16_t& libVersion, int16_t& lastChoice, int mcuFamilyIndex,
                   QString& exportFolder, const QString& projectFolder)
{
    int header = mcuFamilyIndex == 4 || mcuFamilyIndex == 5 ? 2377 : mcuFamilyIndex == 3 ? 2378 : 2379;
    const int upper = libVersion;
    std::optional<QString> entry = askInLoop(
        LNG_Get_Text(2369) + LNG_Get_Text(int16_t(header)) + "):", LNG_Get_Text(2370),
        QString::number(lastChoice != 0 ? lastChoice : libVersion), LNG_Get_Text(2370),
        [&](const QString& e) {
            if (e.trimmed().isEmpty())
                return LNG_Get_Text(2371);
            std::optional<double> v = numericEntry(e);
            if (!v)
                return LNG_Get_Text(2372);
            // The limits apply before rounding: with upper 3, "2.5" passes and becomes version 2,
            // while "3.4" is refused although it would round to 3.
            if (*v < 0 || *v > upper)
                return LNG_Get_Text(2373) + QString::number(upper) + LNG_Get_Text(2374);
            return QString();
        });
    if (!entry)
        return;
    const int16_t chosenVersion = int16_t(roundEven(*numericEntry(*entry)));
    const int16_t remembered = libVersion;
    libVersion = chosenVersion;

    const ToolPort& h = toolPort();
    QString start = Folder_Exists(exportFolder) ? exportFolder : projectFolder;
    QString folder = h.browseForFolder ? h.browseForFolder(LNG_Get_Text(2375), start) : QString();
    if (!folder.isEmpty()) {
        QString existing;
        for (const QString& file : userlibFiles())
            if (QFileInfo(QDir(folder).filePath(file)).exists())
                existing += file + "\n";
        // Starts as Yes so that a folder holding none of the files is written without a question.
        int answer = P::Yes;
        if (!existing.isEmpty())
            answer = msgBox(LNG_Get_Text(2396) + "\n" + folder + "\n" + LNG_Get_Text(2397) + "\n" + existing,
                            P::YesNoCancel, "mExportUserlib");
        if (answer == P::Yes) {
            QStringList saved, notSaved;
            for (const QString& file : userlibFiles()) {
                const QString path = QDir(folder).filePath(file);
                // Must be read before saveTableFile, which may remove the file; afterwards a
                // removed file could not be told from one that was not there.
                const bool was = QFileInfo(path).isFile();
                QString why;
                if (h.saveTableFile && h.saveTableFile(file, path, why)) {
                    saved << file;
                    continue;
                }
                QString line = file;
                // a writer that refuses its table removes the old one, so no build takes it
                if (was && !QFileInfo(path).exists())
                    line = LNG_Get_Text(kUserlibRemovedText).arg(file);
                if (!why.isEmpty())
                    line += QStringLiteral(": ") + why;
                notSaved << line;
            }
            if (notSaved.isEmpty())
                msgBox(LNG_Get_Text(2376) + folder + LNG_Get_Text(2411), P::OkOnly | P::Information);
            else
                msgBox(userlibPartialText(folder, saved, notSaved), P::OkOnly | P::Exclamation);
        }
        // The folder is remembered even when overwriting was declined or some files failed; only a
        // cancelled folder dialog skips this.
        exportFolder = folder;
        if (h.saveConfig)
            h.saveConfig("ExportUserlibFolder");
    }
    // Reached after a cancelled folder dialog too, so the version typed is offered again next
    // time.
    lastChoice = chosenVersion;
    libVersion = remembered;
}

// --- EEPROM database to script

void eepromDbToScript(const QString& startFolder)
{
    FileChoice c;
    c.title = "Wählen Sie die EEPROM_DB aus [EEPROM_DB.MDB]:";
    c.filter = "MDB-Datei (*.mdb) | *.mdb";
    c.defaultExt = "mdb";
    c.startFolder = startFolder;
    const ToolPort& h = toolPort();
    std::optional<QString> chosen = h.openFile ? h.openFile(c) : std::nullopt;
    if (!chosen || !h.eepromDbString)
        return;
    QString script;
    // The input box serves as a text field to copy from; what it returns is ignored. A result
    // other than 0 shows no box.
    if (h.eepromDbString(*chosen, script) == 0)
        P::inputBox("Folgender String kann jetzt in das Script kopiert werden:", "String aus EEPROM_DB", script);
}

// --- EAGLE version

std::optional<int> askEagleVersion()
{
    std::optional<QString> entry = askInLoop(
        LNG_Get_Text(2404), LNG_Get_Text(2362), "7", "Select_Eagle_Exe", [](const QString& e) {
            if (e.trimmed().isEmpty())
                return LNG_Get_Text(2363);
            std::optional<double> v = numericEntry(e);
            if (!v)
                return LNG_Get_Text(2364);
            // Tested before rounding, so the result stays within 4 to 7: "6.5" gives 6, and "7.4"
            // is refused.
            if (*v < 4 || *v > 7)
                return LNG_Get_Text(2405);
            return QString();
        });
    if (!entry)
        return std::nullopt;
    return roundEven(*numericEntry(*entry));
}

} // namespace kiv::menu
