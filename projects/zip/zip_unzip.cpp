/*
 * Packs folder trees into zip archives, deletes entries from them, and lists, tests or extracts
 * archives, all through libzip. Run_Zip checks its options, collects the items, registers each
 * with libzip and lets zip_close do the reading and writing. Run_Unzip first checks the chosen
 * entries and refuses the run before writing if one has an unacceptable name, type or target; then
 * it extracts them one by one through temporary files. Progress, cancelling and questions go
 * through each object's events, and both runs share one static RunState. Failures return a code
 * and leave a text in the object's last error.
 */
#include "projects/zip/zip_unzip.h"

#include "shell/texts/lng.h"

#include <QDir>
#include <QDirIterator>
#include <dirent.h>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

// State of the current runs (one of each kind at a time).
struct RunState {
    cZip* zip = nullptr;
    cUnzip* unzip = nullptr;
    // Shared by both kinds of run and cleared when either starts, so starting one from another's
    // event handler would lose the other's cancel.
    bool stop = false;
    // False for the first password question and true for the repetition; handed to the
    // PasswordRequest handler.
    bool passwordConfirmed = false;
};

RunState& run()
{
    static RunState r;
    return r;
}

constexpr int kMaxNames = 1023;

// The line break ends each message; m_cZip_Progress cuts it off again.
void zipProgress(cZip& z, const QString& message)
{
    if (z.options().fQuiet)
        return;
    if (z.events.Progress)
        z.events.Progress(1, message + "\n");
}

void unzipProgress(cUnzip& u, const QString& message)
{
    if (u.options().fQuiet > 0)
        return;
    if (u.events.Progress)
        u.events.Progress(1, message + "\n");
}

// A spec matched against a "/" path; with recursion "*" also crosses "/".
QRegularExpression specPattern(QString spec, bool recurse)
{
    // Both slash kinds in a spec mean the same. Without recursion, src\*.c matches src/main.c but
    // not src/lib/io.c; with it, both. The match is case-sensitive and covers the whole path.
    spec.replace('\\', '/');
    QString rx;
    for (QChar c : spec) {
        if (c == '*')
            rx += recurse ? ".*" : "[^/]*";
        else if (c == '?')
            rx += recurse ? "." : "[^/]";
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // a name may hold a line break
    return QRegularExpression("\\A" + rx + "\\z", QRegularExpression::DotMatchesEverythingOption);
}

// The names in the folder whose bytes the system's encoding does not read back unchanged.
std::vector<QByteArray> undecodableNames(const QString& folder)
{
    std::vector<QByteArray> out;
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d)
        return out;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != ".." && QFile::encodeName(QFile::decodeName(name)) != name)
            out.push_back(name);
    }
    ::closedir(d);
    return out;
}

// One dotted part is enough: .git/config is hidden although config itself has no dot.
bool isHiddenPath(const QString& rel)
{
    const QStringList parts = rel.split('/');
    return std::any_of(parts.begin(), parts.end(), [](const QString& p) { return p.startsWith('.'); });
}

// What a packing run puts into the archive.
struct PackItem {
    QString path;    // on disk
    QString name;    // entry name
    bool dir = false;
    // Becomes the entry's time and is compared with the stored one when updating or freshening.
    QDateTime mtime;
};

// A file read by libzip through our callback, announcing itself when opened.
struct FileSource {
    cZip* owner = nullptr;
    QString path;
    QString name;
    QFile file;
    int64_t size = 0;
    time_t mtime = 0;
    zip_error_t error;
};

// libzip opens and reads a source within zip_close, so the "adding" messages and the Cancel event
// come then, not while Run_Zip loops over the items. The FileSource belongs to the libzip source
// and ends with ZIP_SOURCE_FREE; a failing command leaves its reason in s->error, which libzip
// fetches with ZIP_SOURCE_ERROR.
zip_int64_t fileSourceCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* s = static_cast<FileSource*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN: {
        if (run().stop) {
            zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        zipProgress(*s->owner, "  adding: " + s->name);
        if (s->owner->events.Cancel) {
            bool cancel = false;
            s->owner->events.Cancel(s->name, cancel);
            if (cancel) {
                // Remembered so that later sources and cancelCallback stop too, and Run_Zip
                // reports a cancel instead of a write error.
                run().stop = true;
                zip_error_set(&s->error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
        }
        s->file.setFileName(s->path);
        if (!s->file.open(QIODevice::ReadOnly)) {
            s->owner->setLastError(s->path + ": " + s->file.errorString());
            zip_error_set(&s->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        return 0;
    }
    case ZIP_SOURCE_READ: {
        // At most 1 MiB goes out per call. A short count is allowed; libzip asks again until it
        // gets 0 for the end of the file.
        const qint64 n = s->file.read(static_cast<char*>(data), qint64(std::min<zip_uint64_t>(len, 1 << 20)));
        if (n < 0) {
            s->owner->setLastError(s->path + ": " + s->file.errorString());
            zip_error_set(&s->error, ZIP_ER_READ, 0);
            return -1;
        }
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        s->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(s->size);
        st->mtime = s->mtime;
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&s->error);
        delete s;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                               ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// libzip polls this while zip_close writes; a nonzero value makes the close fail and leaves the
// archive on disk as it was.
int cancelCallback(zip_t*, void*)
{
    return run().stop ? 1 : 0;
}

// Asks for the archive password twice; "" when stopped.
QString askZipPassword(cZip& z, bool& mismatch)
{
    mismatch = false;
    QString first;
    // Both answers are trimmed and cut to 255 characters before comparing. An empty answer, a
    // cancel or a missing handler sets stop; two different answers set mismatch alone, so that the
    // caller can report the right reason.
    for (int round = 0; round < 2; ++round) {
        if (run().stop || !z.events.PasswordRequest) {
            run().stop = true;
            return {};
        }
        QString pw;
        bool cancel = false;
        z.events.PasswordRequest(pw, 256, run().passwordConfirmed, cancel);
        pw = pw.trimmed();
        if (pw.isEmpty() || cancel) {
            run().stop = true;
            return {};
        }
        if (round == 0) {
            first = pw.left(255);
            run().passwordConfirmed = true;
        } else if (pw.left(255) != first) {
            mismatch = true;
            return {};
        }
    }
    return first;
}

QString libzipError(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

// Collects what the specifications select below the root folder, never following links.
std::vector<PackItem> collectItems(cZip& z, const ZipOptions& o, const QStringList& specs)
{
    const QString root = o.rootDir.trimmed().isEmpty() ? QDir::currentPath() : o.rootDir.trimmed();
    const bool recurse = o.fRecurse != 0;
    std::vector<QRegularExpression> patterns;
    std::vector<bool> nameOnly;
    for (const QString& s : specs) {
        patterns.push_back(specPattern(s, recurse));
        // A spec without a slash also matches the bare name when recursing: main.c finds
        // src/main.c, whereas a spec with a slash must match the whole relative path.
        nameOnly.push_back(!QString(s).replace('\\', '/').contains('/'));
    }
    auto matches = [&](const QString& rel) {
        const QString base = rel.section('/', -1);
        for (size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i].match(rel).hasMatch() || (recurse && nameOnly[i] && patterns[i].match(base).hasMatch()))
                return true;
        return false;
    };

    std::vector<PackItem> files;
    std::set<QString> dirs;
    std::set<QString> matchedDirs;
    const QDir rootDir(root);
    // Without the FollowSymlinks flag the iterator reports linked folders but does not enter them,
    // so the walk stays in the tree and cannot circle.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    std::vector<QString> paths;
    while (it.hasNext())
        paths.push_back(it.next());
    // Sorting makes the order of the entries independent of the order the file system returns.
    std::sort(paths.begin(), paths.end());
    // The folder listing passes over names whose bytes are no text of this system (not UTF-8):
    // nothing can be read under them. They are found in each folder's own list and named.
    {
        std::vector<QString> folders{root};
        for (const QString& path : paths) {
            const QFileInfo fi(path);
            if (fi.isDir() && !fi.isSymLink())
                folders.push_back(path);
        }
        QStringList unreadable;
        for (const QString& folder : folders)
            for (const QByteArray& name : undecodableNames(folder)) {
                const QString rel = rootDir.relativeFilePath(folder + '/' + QFile::decodeName(name));
                // Only names that the hidden rule and the specs would have let in are reported;
                // the decoded form serves for matching and the message.
                if ((o.fSystem || !isHiddenPath(rel)) && matches(rel))
                    unreadable << rel;
            }
        unreadable.sort();
        for (const QString& rel : unreadable)
            zipProgress(z, "  skipped name that is not UTF-8: " + rel);
        z.unreadableNames() << unreadable;
    }
    for (const QString& path : paths) {
        const QFileInfo fi(path);
        const QString rel = rootDir.relativeFilePath(path);
        if (!o.fSystem && isHiddenPath(rel))
            continue;
        if (!matches(rel))
            continue;
        if (fi.isSymLink()) {
            zipProgress(z, "  skipped link: " + rel);
            z.skippedEntries() << rel;
            continue;
        }
        if (fi.isDir()) {
            matchedDirs.insert(rel);
            continue;
        }
        if (!fi.isFile()) {
            zipProgress(z, "  skipped special file: " + rel);
            z.skippedEntries() << rel;
            continue;
        }
        PackItem item;
        item.path = path;
        // Without folders, a/x.c and b/x.c both become x.c; in a fresh archive Run_Zip adds them
        // in sorted order and the later replaces the earlier.
        item.name = o.fJunkDir ? fi.fileName() : rel;
        item.mtime = fi.lastModified();
        files.push_back(item);
        // Collects the folders above a packed file: a/b/c.txt adds a/b, then a. Being in a sorted
        // set, each is listed once and parents come before their children.
        for (QString d = rel.section('/', 0, -2); !d.isEmpty(); d = d.section('/', 0, -2))
            dirs.insert(d);
    }
    std::vector<PackItem> items;
    if (!o.fNoDirEntries && !o.fJunkDir) {
        dirs.insert(matchedDirs.begin(), matchedDirs.end());
        for (const QString& d : dirs) {
            PackItem item;
            item.path = rootDir.filePath(d);
            item.name = d + "/";
            item.dir = true;
            item.mtime = QFileInfo(item.path).lastModified();
            items.push_back(item);
        }
    }
    items.insert(items.end(), files.begin(), files.end());
    return items;
}

// On success the returned source owns s and frees it through ZIP_SOURCE_FREE; on failure libzip
// has not taken it, so it is released here.
zip_source_t* fileSource(zip_t* za, cZip& z, const PackItem& item)
{
    auto* s = new FileSource;
    s->owner = &z;
    s->path = item.path;
    s->name = item.name;
    s->size = QFileInfo(item.path).size();
    s->mtime = time_t(item.mtime.toSecsSinceEpoch());
    zip_error_init(&s->error);
    zip_source_t* src = zip_source_function(za, fileSourceCallback, s);
    if (!src) {
        zip_error_fini(&s->error);
        delete s;
    }
    return src;
}

// zip_delete only marks entries: indexes and count stay valid during the loop, and the file
// changes in zip_close. Every other way out drops the marks and leaves the archive as it was.
int32_t runDelete(cZip& z, const ZipOptions& o, const QStringList& specs)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(z.ZipFile()).constData(), 0, &err);
    if (!za) {
        z.setLastError(z.ZipFile() + ": the archive cannot be opened");
        return ZIP_RESULT_OPEN;
    }
    zip_register_cancel_callback_with_state(za, cancelCallback, nullptr, nullptr);
    std::vector<QRegularExpression> patterns;
    for (const QString& s : specs)
        patterns.push_back(specPattern(s, o.fRecurse != 0));
    int deleted = 0;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS));
        // The whole entry name must match; unlike packing, the bare name is not tried, so x.txt
        // does not delete sub/x.txt.
        if (std::any_of(patterns.begin(), patterns.end(), [&](const auto& p) { return p.match(name).hasMatch(); })) {
            zipProgress(z, "deleting: " + name);
            zip_delete(za, zip_uint64_t(i));
            ++deleted;
        }
    }
    if (deleted == 0) {
        zip_discard(za);
        z.setLastError("nothing to delete");
        return ZIP_RESULT_NONE;
    }
    if (zip_close(za) != 0) {
        // The error text belongs to za and must be read before zip_discard frees it. A failed
        // zip_close does not free za.
        z.setLastError(libzipError(za));
        zip_discard(za);
        return ZIP_RESULT_WRITE;
    }
    return ZIP_RESULT_OK;
}

} // namespace

// ---- cZip ----

cZip::cZip()
{
    setStoreDirectories(false);
    setStoreFolderNames(false);
    setRecurseSubDirs(false);
}

void cZip::setMessageLevel(int32_t v)
{
    m_opt.fVerbose = v == 0 ? 1 : 0;
    m_opt.fQuiet = v == 1 ? 1 : 0;
}

// Indexes run from 1: with two specs, 1 and 2 are valid and others give an empty string.
QString cZip::FileSpec(int32_t index) const
{
    if (index < 1 || index > m_specs.size())
        return {};
    return m_specs[index - 1];
}

// The error message at the end bypasses zipProgress and is sent even in quiet mode.
void cZip::Zip()
{
    m_result = Run_Zip(*this, m_opt, m_specs, FileSpecCount());
    // the run's last message names what stopped it
    if (m_result != 0 && events.Progress)
        events.Progress(1, "zip error: " + m_lastError + "\n");
}

void cZip::Delete()
{
    m_opt.fDeleteEntries = 1;
    Run_Zip(*this, m_opt, m_specs, FileSpecCount());
    m_opt.fDeleteEntries = 0;
}

// When packing, nothing is written to the archive until zip_close: each earlier return leaves an
// existing file unchanged. The options are checked before the disk is touched.
int32_t Run_Zip(cZip& z, ZipOptions& o, const QStringList& specs, int32_t count)
{
    run().stop = false;
    run().passwordConfirmed = false;
    run().zip = &z;
    z.setLastError({});
    z.skippedEntries().clear();
    z.unreadableNames().clear();
    const QStringList used = specs.mid(0, count);
    if (count > kMaxNames || count < 0) {
        z.setLastError("more than 1023 file specifications");
        return ZIP_RESULT_PARMS;
    }
    if (o.fVolume || o.fCRLF_LF || o.fLF_CRLF) {
        z.setLastError("volume labels and line-end conversion are not supported");
        return ZIP_RESULT_PARMS;
    }
    if (z.ZipFile().trimmed().isEmpty()) {
        z.setLastError("no archive name");
        return ZIP_RESULT_PARMS;
    }
    if (o.fDeleteEntries)
        return runDelete(z, o, used);

    const std::vector<PackItem> items = collectItems(z, o, used);
    if (items.empty()) {
        z.setLastError("nothing to do");
        return ZIP_RESULT_NONE;
    }
    // Growing, updating and freshening keep the entries already there; otherwise ZIP_TRUNCATE
    // ignores them and the archive starts empty.
    const bool keepOld = o.fGrow || o.fUpdate || o.fFreshen;
    if (!keepOld) {
        // a fresh archive must not replace a symbolic link's target
        const QFileInfo target(z.ZipFile());
        if (target.isSymLink() || (target.exists() && !target.isFile())) {
            z.setLastError(z.ZipFile() + ": not a plain file");
            return ZIP_RESULT_OPEN;
        }
    }
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(z.ZipFile()).constData(), ZIP_CREATE | (keepOld ? 0 : ZIP_TRUNCATE), &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        z.setLastError(z.ZipFile() + ": " + QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return ZIP_RESULT_OPEN;
    }
    zip_register_cancel_callback_with_state(za, cancelCallback, nullptr, nullptr);

    QString password;
    if (o.fEncrypt) {
        bool mismatch = false;
        password = askZipPassword(z, mismatch);
        if (password.isEmpty()) {
            zip_discard(za);
            z.setLastError(mismatch ? QStringLiteral("the passwords do not match") : QStringLiteral("no password given"));
            return ZIP_RESULT_ABORT;
        }
    }
    if (o.fComment) {
        QString comment;
        bool cancel = false;
        if (!run().stop && z.events.CommentRequest)
            z.events.CommentRequest(comment, cancel);
        comment = comment.trimmed();
        if (comment.isEmpty() || cancel || run().stop) {
            run().stop = true;
            zip_discard(za);
            z.setLastError("no comment given");
            return ZIP_RESULT_ABORT;
        }
        const QByteArray c = comment.toUtf8().left(255);
        zip_set_archive_comment(za, c.constData(), zip_uint16_t(c.size()));
    }

    int added = 0;
    for (const PackItem& item : items) {
        const QByteArray name = item.name.toUtf8();
        const zip_int64_t existing = zip_name_locate(za, name.constData(), ZIP_FL_ENC_UTF_8);
        // Freshening touches only names already in the archive, updating also adds new ones; both
        // skip a file that is not newer than its entry: times 1000 and 1000 skip, 1001 against
        // 1000 replaces. With fGrow alone an existing file entry is replaced whatever its time.
        if (o.fFreshen && existing < 0)
            continue;
        if ((o.fFreshen || o.fUpdate) && existing >= 0) {
            zip_stat_t st;
            if (zip_stat_index(za, zip_uint64_t(existing), 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME) &&
                item.mtime.toSecsSinceEpoch() <= qint64(st.mtime))
                continue;
        }
        zip_int64_t idx = -1;
        if (item.dir) {
            if (existing >= 0)
                continue;
            idx = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* src = fileSource(za, z, item);
            if (src) {
                // za takes over the source only if zip_file_add succeeds; after a failure it must
                // be freed here. ZIP_FL_OVERWRITE lets an entry of the same name be replaced
                // instead of refused.
                idx = zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
                if (idx < 0)
                    zip_source_free(src);
            }
        }
        if (idx < 0) {
            z.setLastError(item.name + ": " + libzipError(za));
            zip_discard(za);
            return ZIP_RESULT_WRITE;
        }
        zip_file_set_mtime(za, zip_uint64_t(idx), time_t(item.mtime.toSecsSinceEpoch()), 0);
        // ordinary modes, whatever the files have on disk: rw-r--r-- files, rwxr-xr-x folders
        const zip_uint32_t mode = item.dir ? (S_IFDIR | 0755) : (S_IFREG | 0644);
        // The upper 16 bits hold the Unix mode, which isSpecialEntry reads back: octal 100644 is
        // hex 81A4 and is stored as 81A40000.
        zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                         (mode << 16) | (item.dir ? 0x10u : 0u));
        if (!password.isEmpty() && !item.dir)
            zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_AES_256, password.toUtf8().constData());
        ++added;
    }
    if (added == 0) {
        zip_discard(za);
        z.setLastError("nothing to do");
        return ZIP_RESULT_NONE;
    }
    // libzip writes a temporary file beside the archive and renames it here
    if (zip_close(za) != 0) {
        // A reason left by the source callback, such as a file that cannot be opened, is more
        // exact than libzip's text and is kept; a cancel overrides both. zip_close leaves za alive
        // when it fails, hence the discard.
        const bool cancelled = run().stop;
        if (z.lastError().isEmpty() || cancelled)
            z.setLastError(cancelled ? QStringLiteral("cancelled") : libzipError(za));
        zip_discard(za);
        return cancelled ? ZIP_RESULT_ABORT : ZIP_RESULT_WRITE;
    }
    return ZIP_RESULT_OK;
}

// ---- cUnzip ----

const UnzipEntry& cUnzip::at(int32_t i) const
{
    // Indexes run from 1; one outside the list yields this shared empty entry, so callers get a
    // valid reference in any case.
    static const UnzipEntry none;
    if (i < 1 || i > FileCount())
        return none;
    return m_files[size_t(i - 1)];
}

void cUnzip::setFileSelected(int32_t i, bool v)
{
    if (i >= 1 && i <= FileCount())
        m_files[size_t(i - 1)].selected = v;
}

// The entries belong to the previous archive; Directory must run again to fill the list.
void cUnzip::setZipFile(const QString& v)
{
    m_zipFile = v;
    m_files.clear();
}

// fList makes Run_Unzip fill the entries and names and return before its extraction part.
void cUnzip::Directory()
{
    m_allNames.clear();
    m_opt.zipFile = m_zipFile;
    m_opt.unzipFolder = QString(QChar(0));
    m_opt.fList = 1;
    m_result = Run_Unzip(*this, m_opt, 0, {}, 0, {});
}

bool cUnzip::Unzip()
{
    if (m_zipFile.isEmpty())
        return false;
    QStringList include;
    bool all = true;
    for (const UnzipEntry& e : m_files) {
        if (!e.selected) {
            all = false;
            continue;
        }
        // The name is rebuilt with "/" as Run_Unzip compares it: folder src and file a.c give
        // src/a.c.
        QString item = (e.folder.isEmpty() || e.folder == QString(QChar(0))) ? e.fileName : e.folder + "/" + e.fileName;
        include << item.replace('\\', '/');
    }
    // With every entry selected the list is dropped and no filter applies; this also takes in
    // folder entries, which the listing omits, and lets an archive of more than 1023 files pass
    // the limit on names.
    if (all)
        include.clear();
    m_opt.zipFile = m_zipFile;
    m_opt.unzipFolder = m_unzipFolder;
    m_opt.fList = 0;
    m_result = Run_Unzip(*this, m_opt, int32_t(include.size()), include, 0, {});
    return m_result != 0;
}

// A missing part of the version counts as 0: 1.10 would give 1, 10 and 0. The fourth argument is
// left untouched.
QString cUnzip::GetVersion(int32_t& major, int32_t& minor, int32_t& revision, int32_t&) const
{
    const QString v = QString::fromLatin1(zip_libzip_version());
    const QStringList p = v.split('.');
    major = p.value(0).toInt();
    minor = p.value(1).toInt();
    revision = p.value(2).toInt();
    return v;
}

namespace kiv::zip {

// Returns the reason for refusing a name, or an empty string. Run_Unzip turns backslashes into
// slashes when it builds the target, so both are treated as separators here.
QString unsafeEntryName(const QString& name)
{
    if (name.contains(QChar(0)))
        return QStringLiteral("contains a NUL character");
    if (name.startsWith('/') || name.startsWith('\\'))
        return QStringLiteral("is an absolute path");
    if (name.size() >= 2 && name[1] == ':' && name[0].isLetter())
        return QStringLiteral("has a drive letter");
    QString n = name;
    n.replace('\\', '/');
    // Only one trailing slash is dropped, the mark of a folder entry: src/ is accepted, while
    // src// and a//b have an empty part, as has an empty name.
    if (n.endsWith('/'))
        n.chop(1);
    for (const QString& part : n.split('/')) {
        if (part == "." || part == "..")
            return QStringLiteral("has a \".\" or \"..\" part");
        if (part.isEmpty())
            return QStringLiteral("has an empty part");
        if (part.contains(':'))
            return QStringLiteral("has a drive letter");
    }
    return {};
}

} // namespace kiv::zip

namespace {

// The raw entry name as stored; NUL characters kept.
QString rawName(zip_t* za, zip_uint64_t i)
{
    return QString::fromUtf8(zip_get_name(za, i, ZIP_FL_ENC_GUESS));
}

// Link, device, pipe or socket stored by a Unix zipper.
bool isSpecialEntry(zip_t* za, zip_uint64_t i)
{
    zip_uint8_t opsys = 0;
    zip_uint32_t attr = 0;
    if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0)
        return false;
    if (opsys != ZIP_OPSYS_UNIX)
        return false;
    // The mode sits in the upper half: hex A1FF0000 gives octal 120777, a symbolic link. A mode
    // without type bits, such as 644 alone, counts as ordinary.
    const mode_t mode = mode_t(attr >> 16);
    const mode_t type = mode & S_IFMT;
    return type != 0 && type != S_IFREG && type != S_IFDIR;
}

// Makes the folders of rel below root without following links; false when one is no folder.
bool makeFolders(const QString& root, const QStringList& parts, QString& error)
{
    QString path = root;
    for (const QString& p : parts) {
        path += "/" + p;
        const QFileInfo fi(path);
        // exists() looks through a link and is false for a dangling one, so links are tested
        // separately. Each level is checked before the next is made; root itself must exist.
        if (fi.isSymLink() || (fi.exists() && !fi.isDir())) {
            error = path + ": exists and is no folder";
            return false;
        }
        if (!fi.exists() && !QDir().mkdir(path)) {
            error = path + ": cannot be created";
            return false;
        }
    }
    return true;
}

// Why writing parts below root would leave it ("" when it would not): an existing part
// that is a link, or a folder part that is no folder.
QString diskConflict(const QString& root, const QStringList& parts, bool lastIsDir)
{
    QString path = root;
    for (int k = 0; k < parts.size(); ++k) {
        path += "/" + parts[k];
        const QFileInfo fi(path);
        // Below a part that does not exist nothing can exist either, so the check ends here.
        if (!fi.exists() && !fi.isSymLink())
            return {};
        // For a/b.txt, a must be a folder and b.txt a plain file; for the entry a/b/, both must be
        // folders.
        const bool wantDir = k + 1 < parts.size() || lastIsDir;
        if (fi.isSymLink())
            return path + " is a link";
        if (wantDir ? !fi.isDir() : !fi.isFile())
            return path + (wantDir ? " is no folder" : " is no plain file");
    }
    return {};
}

struct Selected {
    zip_uint64_t index;
    QString name;   // "/" separated
    QStringList parts;   // of the target below the folder
    bool dir;
    int64_t size;
    time_t mtime;
    bool encrypted;
};

int32_t fail(cUnzip& u, int32_t code, const QString& error)
{
    u.setLastError(error);
    return code;
}

} // namespace

int32_t Run_Unzip(cUnzip& u, UnzipOptions& o, int32_t includeCount, const QStringList& include,
                  int32_t excludeCount, const QStringList& exclude)
{
    run().unzip = &u;
    run().stop = false;
    u.setLastError({});
    if (includeCount > kMaxNames || excludeCount > kMaxNames)
        return fail(u, UNZIP_RESULT_PARAM, "more than 1023 names");
    int err = 0;
    // ZIP_CHECKCONS makes libzip compare the archive's headers with each other and reject a file
    // whose parts disagree.
    zip_t* za = zip_open(QFile::encodeName(o.zipFile).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString text = o.zipFile + ": " + QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return fail(u, UNZIP_RESULT_DAMAGED, text);
    }
    // Closes the archive on each return below. It is declared before fileGuard, so an open entry
    // is closed first.
    std::unique_ptr<zip_t, void (*)(zip_t*)> guard(za, [](zip_t* a) { zip_discard(a); });
    const zip_int64_t n = zip_get_num_entries(za, 0);

    if (o.fList) {
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
                continue;
            QString name = rawName(za, zip_uint64_t(i));
            u.allNames() << name;
            name = name.left(name.indexOf(QChar(0)) < 0 ? name.size() : name.indexOf(QChar(0)));
            name.replace('\\', '/');
            UnzipEntry e;
            const int slash = name.lastIndexOf('/');
            // src/a.c gives folder src and file a.c; src/ leaves the file name empty and is
            // skipped below. allNames keeps the name as it was read.
            if (slash > 0) {
                e.folder = name.left(slash);
                e.fileName = name.mid(slash + 1);
            } else {
                e.fileName = name;
            }
            if (e.fileName.isEmpty())
                continue;   // folder entry
            e.size = int64_t(st.size);
            // Packed size in percent of the full one: 250 of 1000 bytes give 25. Empty files get
            // 0, which avoids a division by zero.
            e.compressionRatio = st.size ? int32_t(st.comp_size * 100 / st.size) : 0;
            e.method = st.comp_method == ZIP_CM_STORE ? QStringLiteral("Stored") : QStringLiteral("Defl:N");
            e.date = QDateTime::fromSecsSinceEpoch(qint64(st.mtime));
            e.crc = st.crc;
            e.encrypted = st.encryption_method != ZIP_EM_NONE;
            u.files().push_back(e);
        }
        return UNZIP_RESULT_OK;
    }

    if (o.fConvertCR_CRLF)
        return fail(u, UNZIP_RESULT_PARAM, "line-end conversion is not supported");
    const Qt::CaseSensitivity cs = o.fCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    auto listed = [&](const QStringList& list, int32_t count, const QString& name) {
        for (int32_t k = 0; k < count && k < list.size(); ++k)
            if (QString::compare(list[k], name, cs) == 0)
                return true;
        return false;
    };

    // Every selected entry is checked before anything is written.
    std::vector<Selected> chosen;
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        // While listing skips an unreadable entry, extraction ends here, before anything is
        // written.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0)
            return fail(u, UNZIP_RESULT_DAMAGED, LNG_Get_Text(4532).arg(i));
        const QString raw = rawName(za, zip_uint64_t(i));
        QString name = raw;
        name.replace('\\', '/');
        const bool dir = name.endsWith('/');
        if (includeCount > 0 && !listed(include, includeCount, name))
            continue;
        if (excludeCount > 0 && listed(exclude, excludeCount, name))
            continue;
        const QString why = kiv::zip::unsafeEntryName(raw);
        if (!why.isEmpty())
            return fail(u, UNZIP_RESULT_REFUSED, LNG_Get_Text(4533).arg(raw, why));
        if (isSpecialEntry(za, zip_uint64_t(i)))
            return fail(u, UNZIP_RESULT_REFUSED,
                        "refused entry \"" + raw + "\": a link or device; nothing was extracted");
        const QString clean = dir ? name.chopped(1) : name;
        QStringList parts = clean.split('/');
        if (o.fSpaceToUnderscore)
            for (QString& part : parts)
                part.replace(' ', '_');
        if (!o.fDirectory)
            parts = QStringList{parts.last()};
        // No target is written when testing, nor for folder entries while folders are dropped, so
        // the disk does not matter then.
        if (!o.fTest && !(dir && !o.fDirectory)) {
            const QString conflict = diskConflict(o.unzipFolder, parts, dir);
            if (!conflict.isEmpty())
                return fail(u, UNZIP_RESULT_REFUSED,
                            "refused entry \"" + raw + "\": " + conflict + "; nothing was extracted");
        }
        chosen.push_back({zip_uint64_t(i), clean, parts, dir, int64_t(st.size), st.mtime,
                          st.encryption_method != ZIP_EM_NONE});
    }
    if (chosen.empty() && includeCount > 0)
        return fail(u, UNZIP_RESULT_FIND, LNG_Get_Text(4534));

    const bool test = o.fTest != 0;
    const QString root = o.unzipFolder;
    if (!test && !QFileInfo(root).isDir())
        return fail(u, UNZIP_RESULT_DISK, LNG_Get_Text(4535).arg(root));
    // Either flag, once set by an answer, holds for the rest of the run.
    bool replaceAll = o.fOverwrite != 0;
    bool replaceNone = false;
    QString password;
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int64_t written = 0;   // by this run, all entries

    for (const Selected& e : chosen) {
        if (run().stop)
            return fail(u, UNZIP_RESULT_ABORT, LNG_Get_Text(4536));
        if (u.events.Cancel) {
            bool cancel = false;
            u.events.Cancel(e.name, cancel);
            if (cancel) {
                run().stop = true;
                return fail(u, UNZIP_RESULT_ABORT, LNG_Get_Text(4537).arg(e.name));
            }
        }
        const QStringList& parts = e.parts;
        if (e.dir) {
            if (!test && o.fDirectory) {
                QString error;
                if (!makeFolders(root, parts, error))
                    return fail(u, UNZIP_RESULT_DISK, error);
            }
            continue;
        }
        QString target;
        if (!test) {
            QString error;
            // Archives need not hold entries for their folders, so the parents are made here as
            // well.
            if (!makeFolders(root, parts.mid(0, parts.size() - 1), error))
                return fail(u, UNZIP_RESULT_DISK, error);
            target = root + "/" + parts.join('/');
            // Checked again because the first pass saw the disk before this run wrote to it.
            const QFileInfo fi(target);
            if (fi.isSymLink() || (fi.exists() && !fi.isFile()))
                return fail(u, UNZIP_RESULT_DISK, LNG_Get_Text(4538).arg(target));
            if (fi.exists()) {
                // Equal times count as not newer: 2000 on disk against 2000 in the archive is
                // skipped, 2001 in the archive goes on to the replace decision.
                if (o.fExtractOnlyNewer && fi.lastModified().toSecsSinceEpoch() >= qint64(e.mtime))
                    continue;
                bool replace = replaceAll;
                if (!replace && !replaceNone && o.fPromptToOverwrite && u.events.OverwritePrompt) {
                    // A handler that sets nothing leaves the file alone; so does a missing
                    // handler, unless fOverwrite is set.
                    int32_t response = REPLACE_NO;
                    u.events.OverwritePrompt(target, response);
                    replace = response == REPLACE_YES || response == REPLACE_ALL;
                    replaceAll = response == REPLACE_ALL;
                    replaceNone = response == REPLACE_NONE;
                }
                if (!replace)
                    continue;
            }
        }
        unzipProgress(u, (test ? "    testing: " : "  inflating: ") + e.name);

        zip_file_t* zf = nullptr;
        // Repeats until the entry opens. One password serves for all encrypted entries; when
        // libzip rejects it, it is cleared, the error reset and the user asked again, until an
        // empty answer or a cancel aborts the run. A missing handler leaves it empty, which ends
        // the loop too.
        while (true) {
            if (e.encrypted && password.isEmpty()) {
                bool cancel = false;
                if (u.events.PasswordRequest)
                    u.events.PasswordRequest(password, cancel);
                password = password.trimmed().left(254);
                if (password.isEmpty() || cancel) {
                    run().stop = true;
                    return fail(u, UNZIP_RESULT_ABORT, LNG_Get_Text(4539).arg(e.name));
                }
            }
            zf = e.encrypted ? zip_fopen_index_encrypted(za, e.index, 0, password.toUtf8().constData())
                             : zip_fopen_index(za, e.index, 0);
            if (zf)
                break;
            if (e.encrypted && zip_error_code_zip(zip_get_error(za)) == ZIP_ER_WRONGPASSWD) {
                password.clear();   // asked again
                zip_error_clear(za);
                continue;
            }
            return fail(u, UNZIP_RESULT_DAMAGED, e.name + ": " + libzipError(za));
        }
        std::unique_ptr<zip_file_t, void (*)(zip_file_t*)> fileGuard(zf, [](zip_file_t* f) { zip_fclose(f); });

        // the data goes to a temporary file renamed only after size and CRC were checked
        QSaveFile out(target);
        // Without this QSaveFile could write straight into the target where no temporary file can
        // be made, and a failed run would leave a damaged file.
        out.setDirectWriteFallback(false);
        if (!test && !out.open(QIODevice::WriteOnly))
            return fail(u, UNZIP_RESULT_DISK, target + ": " + out.errorString());
        int64_t total = 0;
        while (true) {
            // A CRC mismatch also shows up as a negative count, since libzip compares it at the
            // end of the data.
            const zip_int64_t got = zip_fread(zf, buffer.data(), zip_uint64_t(buffer.size()));
            if (got < 0) {
                out.cancelWriting();
                return fail(u, UNZIP_RESULT_DAMAGED, e.name + ": " + QString::fromUtf8(zip_file_strerror(zf)));
            }
            if (got == 0)
                break;
            total += got;
            // Checked per block, so that data longer than declared is stopped early: with 100
            // declared bytes, blocks of 60 and 60 fail at 120.
            if (total > e.size) {
                out.cancelWriting();
                return fail(u, UNZIP_RESULT_DAMAGED, LNG_Get_Text(4530).arg(e.name));
            }
            written += got;
            // The limit counts the bytes of the whole run, also when testing; 0 or less means
            // none.
            if (o.maxTotalBytes > 0 && written > o.maxTotalBytes) {
                out.cancelWriting();
                return fail(u, UNZIP_RESULT_LIMIT,
                            e.name + ": more than " + QString::number(o.maxTotalBytes) + " bytes unpacked");
            }
            if (!test && out.write(buffer.constData(), got) != got) {
                out.cancelWriting();
                return fail(u, UNZIP_RESULT_DISK, target + ": " + out.errorString());
            }
        }
        // The loop caught data that is too long; this catches data that ends early.
        if (total != e.size) {
            out.cancelWriting();
            return fail(u, UNZIP_RESULT_DAMAGED, LNG_Get_Text(4531).arg(e.name));
        }
        if (!test) {
            if (!out.commit())
                return fail(u, UNZIP_RESULT_DISK, target + ": " + out.errorString());
            // The time is set on the renamed file, and fExtractOnlyNewer compares it in a later
            // run.
            QFile f(target);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(e.mtime)), QFileDevice::FileModificationTime);
        }
    }
    return UNZIP_RESULT_OK;
}
