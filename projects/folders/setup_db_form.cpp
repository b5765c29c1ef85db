/*
 * Keeps a table of database files with one tick per data folder, shows it as a check list,
 * rebuilds it from a source folder and copies the ticked files into two data folders. File access
 * and services run through two replaceable function tables, which the form and the free functions
 * fetch when they need them. The form's rows are the shared state: list entries point back into
 * them by index, ticking changes them in memory, and saving hands them to the service, after which
 * they are read again. Synchronisation works on the rows in memory and prepares its copies beside
 * the data folders before it moves a file there.
 */
#include "projects/folders/setup_db_form.h"

#include "platform/state/port.h"

#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace P = kiv::prompt;

namespace kiv::setupdb {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kUnsaved = QString::fromUtf8("Änderungen noch nicht gespeichert. Trotzdem fortfahren?");
// The second button, No, is the default. Callers compare the answer with Yes, so No and Cancel
// both stop the action.
constexpr int kAsk = P::YesNoCancel | P::Question | P::DefaultButton2;

QString join(const QString& folder, const QString& name) { return folder + u'/' + name; }
} // namespace

// Builds the table that works on the real file system. syncDataFolders relies on details of these
// entries: copy and rename refuse an existing target, and listFiles leaves out hidden files, so
// those stay in a data folder untouched.
SetupFilePort fileSystemSetupOps()
{
    SetupFilePort o;
    o.folderExists = [](const QString& f) { return Folder_Exists(f); };
    o.fileExists = [](const QString& p) { return File_Exists(p); };
    o.listFiles = [](const QString& f) { return QDir(f).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase); };
    o.listFolders = [](const QString& f) {
        return QDir(f).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    };
    o.copyFile = [](const QString& s, const QString& t) { return QFile::copy(s, t); };
    o.renameFile = [](const QString& a, const QString& b) { return QFile::rename(a, b); };
    // mkpath also creates missing parents and succeeds when the folder is already there.
    o.makeFolder = [](const QString& f) { return QDir().mkpath(f); };
    // A folder that does not exist counts as removed, so clean-up can run before anything was
    // created.
    o.removeTree = [](const QString& f) { return !QFileInfo::exists(f) || QDir(f).removeRecursively(); };
    return o;
}

namespace {
using FileSlot = kiv::state::PortSlot<SetupFilePort, fileSystemSetupOps>;
} // namespace

SetupFilePort& setupFilePort() { return FileSlot::get(); }

void setSetupFilePort(SetupFilePort ops) { FileSlot::set(std::move(ops)); }

// Until the database is bound, reading and saving return a non-zero code, which the form takes as
// failure: it keeps its rows and its unsaved flag.
SetupServicePort programSetupServices()
{
    SetupServicePort s;
    // The factory store's table: bound by the wiring (kiv::wiring::wireSetupDb); 3 until then.
    s.readSetup = [](IoDefSetupList&, int16_t&) { return int16_t(3); };
    s.saveSetup = [](int16_t, IoDefSetupList&, int16_t, IoDefSetupList&, int16_t) { return int16_t(3); };
    s.browseForFolder = [](const QString& prompt, const QString& start) {
        // The prompt arrives as const, so the browse call gets a local copy of it as its title.
        QString title = prompt;
        return Browse_For_Folder(title, start);
    };
    s.homeFolder = [] { return QDir::homePath(); };
    return s;
}

namespace {
using ServiceSlot = kiv::state::PortSlot<SetupServicePort, programSetupServices>;
} // namespace

SetupServicePort& setupServicePort() { return ServiceSlot::get(); }

void setSetupServicePort(SetupServicePort s) { ServiceSlot::set(std::move(s)); }

void resetSetupSeams()
{
    FileSlot::reset();
    ServiceSlot::reset();
}

// The source path is composed without checking that it exists, so the form always has a proposal
// to show. The two data folders are filled in only when they are found on disk.
SetupFolders defaultSetupFolders(const QString& shareRoot)
{
    SetupFilePort& f = setupFilePort();
    SetupFolders d;
    d.source = shareRoot + QStringLiteral("/SW/Datenbanken/IO_DEF");
    if (shareRoot.isEmpty() || !f.folderExists(shareRoot))
        return d;
    for (const QString& sub : f.listFolders(shareRoot)) {
        if (!sub.startsWith(QLatin1String("Setup_V"), Qt::CaseSensitive))
            continue;
        const QString files = join(join(shareRoot, sub), QStringLiteral("Dateien/KIV_Tevarin_Files"));
        if (f.folderExists(files + QStringLiteral("/DATA_KIV")))
            d.kiv = files + QStringLiteral("/DATA_KIV");
        if (f.folderExists(files + QStringLiteral("/DATA_JQ")))
            d.jq = files + QStringLiteral("/DATA_JQ");
        // Only the first folder with the prefix is examined, even if it holds neither data folder.
        // With the default listing, sorted by name, "Setup_V1" is taken before "Setup_V2".
        break;
    }
    return d;
}

// Works in stages: check the sources, copy into staging folders, move the old files out, move the
// new ones in, delete the old ones. Until the moves begin, the data folders are untouched and
// removing the staging folders is enough; after that a failure has to run undo. With no ticked
// row, both data folders end up without their plain files.
QString syncDataFolders(const IoDefSetupList& rows, int16_t count, const QString& source, const QString& kivFolder,
                        const QString& jqFolder)
{
    SetupFilePort& f = setupFilePort();
    // The smaller of the two numbers keeps the index inside rows when count is larger; a negative
    // count yields no loop pass.
    const int n = std::min<int>(count, int(rows.size()));
    const QString targets[2] = {kivFolder, jqFolder};
    for (int i = 0; i < n; ++i) {
        const IO_DEF_SETUP_STR& r = rows[size_t(i)];
        if ((r.Select_KIV == -1 || r.Select_JQ == -1) && !f.fileExists(join(source, r.DB_Name)))
            return QStringLiteral("Datei nicht gefunden: ") + join(source, r.DB_Name);
    }
    // beside each data folder: the new files, then the old ones while they are replaced
    QString fresh[2], old[2];
    for (int t = 0; t < 2; ++t) {
        const QFileInfo fi(targets[t]);
        // "/x/DATA_KIV" gets "/x/.DATA_KIV.sync-new" and "/x/.DATA_KIV.sync-old". Lying in the
        // same parent folder, the files can normally be moved by renaming, without copying their
        // contents again.
        fresh[t] = join(fi.path(), u'.' + fi.fileName() + QStringLiteral(".sync-new"));
        old[t] = join(fi.path(), u'.' + fi.fileName() + QStringLiteral(".sync-old"));
    }
    const auto cleanUp = [&] {
        for (int t = 0; t < 2; ++t) {
            f.removeTree(fresh[t]);
            f.removeTree(old[t]);
        }
    };
    // The staging folders must start empty: copying refuses an existing target, and a stray file
    // in the new folder would be moved into the data folder with the rest.
    cleanUp();
    for (int t = 0; t < 2; ++t)
        if (!f.makeFolder(fresh[t]) || !f.makeFolder(old[t])) {
            cleanUp();
            return QStringLiteral("Ordner kann nicht angelegt werden: ") + fresh[t];
        }
    for (int i = 0; i < n; ++i) {
        const IO_DEF_SETUP_STR& r = rows[size_t(i)];
        const bool wanted[2] = {r.Select_KIV == -1, r.Select_JQ == -1};
        // A row ticked for both folders is copied twice, once into each staging folder, because
        // the later moves use up their source.
        for (int t = 0; t < 2; ++t)
            if (wanted[t] && !f.copyFile(join(source, r.DB_Name), join(fresh[t], r.DB_Name))) {
                cleanUp();
                return QStringLiteral("Kopieren fehlgeschlagen: ") + join(source, r.DB_Name) + QStringLiteral(" -> ")
                       + targets[t];
            }
    }
    // every move is noted so that a failed one puts everything back
    std::vector<std::pair<QString, QString>> moved;
    // Goes backwards on purpose. If A.MDB was moved out and a new A.MDB moved in, the new one must
    // leave first; otherwise its name is still taken when the old one returns.
    const auto undo = [&] {
        for (auto it = moved.rbegin(); it != moved.rend(); ++it)
            f.renameFile(it->second, it->first);
        cleanUp();
    };
    // Returns the path of the file that could not be moved, or an empty string when the whole
    // folder went through. Only completed moves are noted, so undo does not touch the failed one.
    const auto moveAll = [&](const QString& from, const QString& to) {
        for (const QString& name : f.listFiles(from)) {
            if (!f.renameFile(join(from, name), join(to, name)))
                return join(from, name);
            moved.emplace_back(join(from, name), join(to, name));
        }
        return QString();
    };
    // The old files of both folders leave before a new one enters, since renaming does not replace
    // a file of the same name.
    for (int t = 0; t < 2; ++t)
        if (const QString bad = moveAll(targets[t], old[t]); !bad.isEmpty()) {
            undo();
            return QStringLiteral("Datei kann nicht gelöscht werden: ") + bad;
        }
    for (int t = 0; t < 2; ++t)
        if (const QString bad = moveAll(fresh[t], targets[t]); !bad.isEmpty()) {
            undo();
            return QStringLiteral("Kopieren fehlgeschlagen: ") + bad;
        }
    // Up to here the old files still exist in their staging folders; this call deletes them, and
    // undo is no longer possible.
    cleanUp();
    return {};
}

// The mode is set before fillList because it decides which tick column the list shows.
void SetupDbForm::Form_Load(const QString& shareRoot)
{
    unsaved = false;
    const SetupFolders d = defaultSetupFolders(shareRoot);
    tbPath = d.source;
    tbPathSetupKIV = d.kiv;
    tbPathSetupJQ = d.jq;
    mode = 0;
    fillList();
}

// Optionally reads the rows again, then rebuilds the list from them. Reading goes into a copy, so
// a failed read leaves rows, count and the shown list as they were.
void SetupDbForm::fillList(bool readAgain)
{
    if (readAgain) {
        IoDefSetupList read = rows;
        int16_t n = 0;
        if (setupServicePort().readSetup(read, n) != 0)
            return;
        // Cuts the buffer to the number of rows reported, with a negative number taken as 0.
        // Afterwards count equals rows.size(), which the loops that index rows by count depend on.
        read.resize(size_t(std::max<int16_t>(n, 0)));
        rows = std::move(read);
        count = int16_t(rows.size());
    }
    list.clear();
    // The first pass takes ticked rows, the second the others, each in row order. With A off, B on
    // and C off the list reads B, A, C and the entries carry rows 1, 0, 2.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < count; ++i) {
            const IO_DEF_SETUP_STR& r = rows[size_t(i)];
            const bool on = (mode == 1 ? r.Select_JQ : r.Select_KIV) == -1;
            if (on == (pass == 0))
                list.push_back({r.DB_Name, on, i});
        }
}

void SetupDbForm::opMode_Click(int index)
{
    mode = index == 1 ? 1 : 0;
    // ticks not saved yet stay: the list shows the rows in memory then
    fillList(!unsaved);
}

// Writes the tick through to the row, using the entry's stored row index because list order
// differs from row order. The entry keeps its place until the list is filled again; a position
// outside the list is ignored.
void SetupDbForm::List1_ItemCheck(int entry, bool ticked)
{
    if (entry < 0 || size_t(entry) >= list.size())
        return;
    SetupListEntry& e = list[size_t(entry)];
    e.ticked = ticked;
    IO_DEF_SETUP_STR& r = rows[size_t(e.row)];
    (mode == 1 ? r.Select_JQ : r.Select_KIV) = ticked ? -1 : 0;
    r.Changed = -1;
    unsaved = true;
}

void SetupDbForm::cdSave_Click()
{
    saveEnabled = false;
    IoDefSetupList none;
    if (setupServicePort().saveSetup(1, rows, count, none, 0) == 0) {
        // Clearing the Changed marks comes after this call, so it also covers rows that were just
        // read again, or the kept ones if reading failed. When saving fails, the marks and the
        // unsaved flag stay.
        fillList();
        for (auto& r : rows)
            r.Changed = 0;
        unsaved = false;
    }
    saveEnabled = true;
}

// Asks only when something is unsaved; without changes it returns true at once.
bool SetupDbForm::continueUnsaved(const QString& title)
{
    return !unsaved || P::msgBox(kUnsaved, kAsk, title) == P::Yes;
}

// Compares the source folder's .MDB files with the rows by name and hands both lists to the
// service. Each early exit goes through done, which enables the button again.
void SetupDbForm::cdUpdate_Click()
{
    updateEnabled = false;
    const auto done = [this] { updateEnabled = true; };
    SetupFilePort& f = setupFilePort();
    if (!continueUnsaved(QStringLiteral("cdUpdate_Click")))
        return done();
    const QString source = tbPath.trimmed();
    if (!f.folderExists(source)) {
        P::msgBox(QStringLiteral("Pfad nicht gefunden: ") + kCrLf + source, P::Critical, QStringLiteral("cdUpdate_Click"));
        return done();
    }
    IoDefSetupList files;
    for (const QString& name : f.listFiles(source))
        if (name.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive)) {
            IO_DEF_SETUP_STR e;
            e.DB_Name = name;
            files.push_back(e);
        }
    QStringList missing;
    for (int i = 0; i < count; ++i) {
        IO_DEF_SETUP_STR& r = rows[size_t(i)];
        r.Removed = 0;
        // The suffix test above ignores case, but names are compared exactly: "a.mdb" and "A.MDB"
        // count as two different databases.
        const bool found = std::any_of(files.begin(), files.end(), [&](const auto& e) { return e.DB_Name == r.DB_Name; });
        if (!found) {
            r.Removed = -1;
            // Only missing databases with a tick are named in the question; unticked ones are
            // marked as removed without asking.
            if (r.Select_KIV == -1 || r.Select_JQ == -1)
                missing << r.DB_Name;
        }
    }
    if (!missing.isEmpty()) {
        const QString q = QStringLiteral("Die Datenbanken ") + missing.join(QStringLiteral(", ")) + QStringLiteral(" wurden unter")
                          + kCrLf + source + kCrLf
                          + QString::fromUtf8(" nicht gefunden und werden aus der Datenbank entfernt. Fortfahren?");
        if (P::msgBox(q, kAsk, QStringLiteral("cdUpdate")) != P::Yes)
            return done();
    }
    // The new list starts without ticks, so known files take theirs over from the old rows; a file
    // with no matching row is marked as added.
    for (auto& e : files) {
        const auto it = std::find_if(rows.begin(), rows.begin() + count, [&](const auto& r) { return r.DB_Name == e.DB_Name; });
        if (it != rows.begin() + count) {
            e.Select_KIV = it->Select_KIV;
            e.Select_JQ = it->Select_JQ;
        } else {
            e.Added = -1;
        }
    }
    // Mode 0 passes the new list first and the old rows, with their Removed marks, second, whereas
    // cdSave_Click uses mode 1 with an empty second list.
    if (setupServicePort().saveSetup(0, files, int16_t(files.size()), rows, count) == 0)
        fillList();
    done();
}

void SetupDbForm::cdSyncSetup_Click()
{
    syncEnabled = false;
    const auto done = [this] { syncEnabled = true; };
    if (!continueUnsaved(QStringLiteral("cdUpdate_Click")))
        return done();
    const QString title = QStringLiteral("cdSyncSetup");
    // The three folders must exist before the user is asked to confirm the deletion.
    for (const QString& folder : {tbPath, tbPathSetupKIV, tbPathSetupJQ})
        if (!setupFilePort().folderExists(folder)) {
            P::msgBox(QStringLiteral("Verzeichnis nicht gefunden:") + kCrLf + folder, P::Critical, title);
            return done();
        }
    const QString q = QStringLiteral("ACHTUNG: Alle Dateien in") + kCrLf + tbPathSetupKIV + kCrLf + QStringLiteral("und") + kCrLf
                      + tbPathSetupJQ + kCrLf + QString::fromUtf8("werden gelöscht und neu kopiert. Fortfahren?");
    if (P::msgBox(q, kAsk, title) != P::Yes)
        return done();
    // Uses the rows in memory, so ticks that were not saved count as well once the user has chosen
    // to continue.
    const QString failure = syncDataFolders(rows, count, tbPath, tbPathSetupKIV, tbPathSetupJQ);
    if (failure.isEmpty())
        P::msgBox(QStringLiteral("Datenbanken wurden erfolgreich kopiert!"), P::OkOnly, title);
    else
        P::msgBox(QStringLiteral("ERROR: \"") + failure + u'"', P::Critical, QStringLiteral("cdSyncSetup_Click"));
    done();
}

// Index which selects prompt and text box together, so both arrays must keep the same order.
// Browsing starts in the folder already entered, or in the home folder if that one does not exist.
void SetupDbForm::folderButton_Click(int which)
{
    static const char* const prompts[3] = {
        "Wählen Sie den Ordner aus, in dem sich die IO_DEF-MDBs befinden:",
        "Wählen Sie den Ordner aus, in dem sich das Setupverzeichnis KIV DATA befindet:",
        "Wählen Sie den Ordner aus, in dem sich das Setupverzeichnis JQ DATA befindet:"};
    if (which < 0 || which > 2)
        return;
    QString* box[3] = {&tbPath, &tbPathSetupKIV, &tbPathSetupJQ};
    const QString start = setupFilePort().folderExists(*box[which]) ? *box[which] : setupServicePort().homeFolder();
    const QString chosen = setupServicePort().browseForFolder(QString::fromUtf8(prompts[which]), start);
    // An empty answer leaves the old path in the box.
    if (!chosen.isEmpty())
        *box[which] = chosen;
}

bool SetupDbForm::Form_QueryUnload() { return continueUnsaved(QStringLiteral("cdUpdate_Click")); }

} // namespace kiv::setupdb
