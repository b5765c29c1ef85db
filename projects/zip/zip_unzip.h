// Zip archives: cZip packs files, cUnzip lists and extracts entries; Run_Zip and Run_Unzip
// perform one run of either (on libzip). Events reach the object's listener synchronously.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

// Results of a zip run (0 success).
enum ZipResult : int32_t {
    ZIP_RESULT_OK = 0,
    ZIP_RESULT_ABORT = 9,      // stopped by an event (cancel, no password or comment)
    ZIP_RESULT_NONE = 12,      // nothing matched: the archive is left as it was
    ZIP_RESULT_WRITE = 14,     // the archive could not be written
    ZIP_RESULT_PARMS = 16,     // options this build does not support, too many specifications
    ZIP_RESULT_OPEN = 18,      // a file or the archive could not be opened
};

// Results of an unzip run (0 success).
enum UnzipResult : int32_t {
    UNZIP_RESULT_OK = 0,
    UNZIP_RESULT_DAMAGED = 2,  // archive or entry data damaged (format, CRC, size)
    UNZIP_RESULT_REFUSED = 3,  // an entry that would leave the folder or is no plain file
    UNZIP_RESULT_PARAM = 10,   // options this build does not support, too many names
    UNZIP_RESULT_FIND = 11,    // no entry matched
    UNZIP_RESULT_DISK = 50,    // a file could not be written
    UNZIP_RESULT_LIMIT = 52,   // the written bytes passed the run's bound
    UNZIP_RESULT_ABORT = 80,   // stopped by an event (cancel, no password)
};

// Answers of OverwritePrompt.
enum : int32_t { REPLACE_NO = 100, REPLACE_YES = 102, REPLACE_ALL = 103, REPLACE_NONE = 104 };

// The option record of a zip run (flags 0/1).
struct ZipOptions {
    QString rootDir;
    int16_t fEncrypt = 0;
    int16_t fComment = 0;
    int16_t fSystem = 0;
    int16_t fVolume = 0;
    int16_t fNoDirEntries = 0;
    int16_t fJunkDir = 0;
    int16_t fRecurse = 0;   // 0 or 2
    int16_t fUpdate = 0;
    int16_t fFreshen = 0;
    int16_t fVerbose = 0;
    int16_t fQuiet = 0;
    int16_t fCRLF_LF = 0;
    int16_t fLF_CRLF = 0;
    int16_t fGrow = 0;
    int16_t fDeleteEntries = 0;
};

struct ZipEvents {
    std::function<void(const QString& message, bool& cancel)> Cancel;
    std::function<void(QString& password, int32_t maxLength, bool confirm, bool& cancel)> PasswordRequest;
    std::function<void(QString& comment, bool& cancel)> CommentRequest;
    std::function<void(int32_t count, const QString& message)> Progress;
};

class cZip {
public:
    cZip();

    QString ZipFile() const { return m_zipFile; }
    void setZipFile(const QString& v) { m_zipFile = v; }
    QString BasePath() const { return m_opt.rootDir; }
    void setBasePath(const QString& v) { m_opt.rootDir = v; }
    bool Encrypt() const { return m_opt.fEncrypt != 0; }
    void setEncrypt(bool v) { m_opt.fEncrypt = v ? 1 : 0; }
    bool AddComment() const { return m_opt.fComment != 0; }
    void setAddComment(bool v) { m_opt.fComment = v ? 1 : 0; }
    bool IncludeSystemAndHiddenFiles() const { return m_opt.fSystem != 0; }
    void setIncludeSystemAndHiddenFiles(bool v) { m_opt.fSystem = v ? 1 : 0; }
    bool StoreVolumeLabel() const { return m_opt.fVolume != 0; }
    void setStoreVolumeLabel(bool v) { m_opt.fVolume = v ? 1 : 0; }
    bool StoreDirectories() const { return m_opt.fNoDirEntries == 0; }
    void setStoreDirectories(bool v) { m_opt.fNoDirEntries = v ? 0 : 1; }
    bool StoreFolderNames() const { return m_opt.fJunkDir == 0; }
    void setStoreFolderNames(bool v) { m_opt.fJunkDir = v ? 0 : 1; }
    bool RecurseSubDirs() const { return m_opt.fRecurse != 0; }
    void setRecurseSubDirs(bool v) { m_opt.fRecurse = v ? 2 : 0; }
    bool UpdateOnlyIfNewer() const { return m_opt.fUpdate != 0; }
    void setUpdateOnlyIfNewer(bool v) { m_opt.fUpdate = v ? 1 : 0; }
    bool FreshenFiles() const { return m_opt.fFreshen != 0; }
    void setFreshenFiles(bool v) { m_opt.fFreshen = v ? 1 : 0; }
    // 0 verbose, 1 quiet, 2 normal.
    int32_t MessageLevel() const { return m_opt.fVerbose ? 0 : m_opt.fQuiet ? 1 : 2; }
    void setMessageLevel(int32_t v);
    bool ConvertCRLFToLF() const { return m_opt.fCRLF_LF != 0; }
    void setConvertCRLFToLF(bool v) { m_opt.fCRLF_LF = v ? 1 : 0; }
    bool ConvertLFToCRLF() const { return m_opt.fLF_CRLF != 0; }
    void setConvertLFToCRLF(bool v) { m_opt.fLF_CRLF = v ? 1 : 0; }

    void ClearFileSpecs() { m_specs.clear(); }
    void AddFileSpec(const QString& spec) { m_specs << spec; }
    int32_t FileSpecCount() const { return int32_t(m_specs.size()); }
    // 1-based; "" outside 1..FileSpecCount.
    QString FileSpec(int32_t index) const;

    bool AllowAppend() const { return m_opt.fGrow == 1; }
    void setAllowAppend(bool v) { m_opt.fGrow = v ? 1 : 0; }

    void Zip();
    bool Success() const { return m_result == 0; }
    void Delete();

    int32_t result() const { return m_result; }
    const ZipOptions& options() const { return m_opt; }
    ZipOptions& options() { return m_opt; }
    // Why the last run failed ("" after success).
    QString lastError() const { return m_lastError; }
    void setLastError(const QString& e) { m_lastError = e; }
    // What the last run's specifications matched but it did not pack (symbolic links,
    // devices, pipes, sockets), relative to the base folder.
    const QStringList& SkippedEntries() const { return m_skipped; }
    QStringList& skippedEntries() { return m_skipped; }
    // Entries of the last run left out because their names are not UTF-8 (as shown, each
    // unreadable byte a replacement character).
    const QStringList& UnreadableNames() const { return m_unreadable; }
    QStringList& unreadableNames() { return m_unreadable; }

    ZipEvents events;

private:
    ZipOptions m_opt;
    QString m_zipFile;
    QStringList m_specs;
    int32_t m_result = 0;
    QString m_lastError;
    QStringList m_skipped;
    QStringList m_unreadable;
};

// The option record of an unzip run (flags 0/1).
struct UnzipOptions {
    QString zipFile;
    QString unzipFolder;
    int16_t fList = 0;
    int16_t fExtractOnlyNewer = 0;
    int16_t fSpaceToUnderscore = 0;
    int16_t fPromptToOverwrite = 0;
    int32_t fQuiet = 0;
    int16_t fTest = 0;
    int16_t fDirectory = 0;   // recreate the folders of the entry names
    int16_t fOverwrite = 0;
    int16_t fConvertCR_CRLF = 0;
    int16_t fCaseSensitive = 0;
    int64_t maxTotalBytes = 0;   // the most an extraction writes in all (0: no bound)
};

// One file of the archive's listing.
struct UnzipEntry {
    QString fileName;         // after the last "/"
    QString folder;           // "/" separated, no trailing "/"; "" at the root
    int64_t size = 0;         // uncompressed size
    int32_t compressionRatio = 0;   // compressed size in percent of size
    QString method;
    QDateTime date;
    uint32_t crc = 0;
    bool encrypted = false;
    bool selected = true;
};

struct UnzipEvents {
    std::function<void(const QString& message, bool& cancel)> Cancel;
    std::function<void(const QString& file, int32_t& response)> OverwritePrompt;
    std::function<void(QString& password, bool& cancel)> PasswordRequest;
    std::function<void(int32_t count, const QString& message)> Progress;
};

class cUnzip {
public:
    bool ExtractOnlyNewer() const { return m_opt.fExtractOnlyNewer != 0; }
    void setExtractOnlyNewer(bool v) { m_opt.fExtractOnlyNewer = v ? 1 : 0; }
    bool SpaceToUnderScore() const { return m_opt.fSpaceToUnderscore != 0; }
    void setSpaceToUnderScore(bool v) { m_opt.fSpaceToUnderscore = v ? 1 : 0; }
    bool PromptToOverwrite() const { return m_opt.fPromptToOverwrite != 0; }
    void setPromptToOverwrite(bool v) { m_opt.fPromptToOverwrite = v ? 1 : 0; }
    int32_t MessageLevel() const { return m_opt.fQuiet; }
    void setMessageLevel(int32_t v) { m_opt.fQuiet = v; }
    bool TestZip() const { return m_opt.fTest != 0; }
    void setTestZip(bool v) { m_opt.fTest = v ? 1 : 0; }
    bool UseFolderNames() const { return m_opt.fDirectory != 0; }
    void setUseFolderNames(bool v) { m_opt.fDirectory = v ? 1 : 0; }
    bool OverwriteExisting() const { return m_opt.fOverwrite != 0; }
    void setOverwriteExisting(bool v) { m_opt.fOverwrite = v ? 1 : 0; }
    bool ConvertCRToCRLF() const { return m_opt.fConvertCR_CRLF != 0; }
    void setConvertCRToCRLF(bool v) { m_opt.fConvertCR_CRLF = v ? 1 : 0; }
    bool CaseSensitiveFileNames() const { return m_opt.fCaseSensitive != 0; }
    void setCaseSensitiveFileNames(bool v) { m_opt.fCaseSensitive = v ? 1 : 0; }
    // The most an extraction writes in all, in bytes (0: no bound); passing it ends the run
    // with UNZIP_RESULT_LIMIT, the file being written removed.
    int64_t MaxTotalBytes() const { return m_opt.maxTotalBytes; }
    void setMaxTotalBytes(int64_t v) { m_opt.maxTotalBytes = v; }

    int32_t FileCount() const { return int32_t(m_files.size()); }
    // 1-based; empty values outside 1..FileCount.
    QString Filename(int32_t i) const { return at(i).fileName; }
    QString FileDirectory(int32_t i) const { return at(i).folder; }
    int64_t FileSize(int32_t i) const { return at(i).size; }
    int64_t FilePackedSize(int32_t i) const { return at(i).size * at(i).compressionRatio / 100; }
    int32_t FileCompressionRatio(int32_t i) const { return at(i).compressionRatio; }
    QDateTime FileDate(int32_t i) const { return at(i).date; }
    uint32_t FileCRC(int32_t i) const { return at(i).crc; }
    QString FileCompressionMethod(int32_t i) const { return at(i).method; }
    bool FileEncrypted(int32_t i) const { return at(i).encrypted; }
    bool FileSelected(int32_t i) const { return at(i).selected; }
    void setFileSelected(int32_t i, bool v);

    void Directory();
    // True when the extraction failed.
    bool Unzip();

    void setUnzipFolder(const QString& v) { m_unzipFolder = v; }
    QString UnzipFolder() const { return m_unzipFolder; }
    QString ZipFile() const { return m_zipFile; }
    void setZipFile(const QString& v);
    // The libzip version text; major, minor and revision from it (fourth stays).
    QString GetVersion(int32_t& major, int32_t& minor, int32_t& revision, int32_t& fourth) const;

    UnzipOptions& options() { return m_opt; }
    std::vector<UnzipEntry>& files() { return m_files; }
    // Every entry name of the last listing as stored, folder entries included.
    QStringList& allNames() { return m_allNames; }
    int32_t result() const { return m_result; }
    QString lastError() const { return m_lastError; }
    void setLastError(const QString& e) { m_lastError = e; }

    UnzipEvents events;

private:
    const UnzipEntry& at(int32_t i) const;

    QString m_zipFile;
    QString m_unzipFolder;
    std::vector<UnzipEntry> m_files;
    QStringList m_allNames;
    UnzipOptions m_opt;
    int32_t m_result = 0;
    QString m_lastError;
};

// One packing run of the object; its result (0 success).
int32_t Run_Zip(cZip& zip, ZipOptions& options, const QStringList& specs, int32_t count);
// One listing (options.fList) or extracting run; its result (0 success).
int32_t Run_Unzip(cUnzip& unzip, UnzipOptions& options, int32_t includeCount, const QStringList& include,
                  int32_t excludeCount, const QStringList& exclude);

namespace kiv::zip {
// Why an entry name may not be extracted ("" when it may): absolute, drive letter, "." or
// ".." part, NUL; split at "/" and "\".
QString unsafeEntryName(const QString& name);
}
