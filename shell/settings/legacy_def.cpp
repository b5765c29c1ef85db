// The legacy binary settings file and its migration to the INI file.
#include "shell/settings/legacy_def.h"

#include "shell/settings/instance_slots.h"
#include "shell/settings/program_name.h"
#include "records/graph_records.h"
#include "platform/codepage/codepage.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_eagle.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_port.h"
#include "shell/shell_globals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace {

// Sequential reader over the record.
class Record {
public:
    explicit Record(const QByteArray& bytes) : m_bytes(bytes) {}
    // Low byte first: the bytes 1C 03 give 0x031C, which is 796.
    int16_t integer() { return int16_t(uint16_t(byte()) | uint16_t(byte()) << 8); }
    int32_t longValue()
    {
        // Collected unsigned, so that shifting a high top byte cannot overflow a signed value. The
        // bytes F0 FF FF 1F give 0x1FFFFFF0.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(byte()) << (8 * i);
        return int32_t(v);
    }
    // There is no end check here; Read_Config_DEF makes sure of a full record before it creates
    // the reader.
    uint8_t byte() { return uint8_t(m_bytes[m_at++]); }
    QString text(int size)
    {
        // The position moves on by the full field size, however short the text is, because the
        // fields have fixed places.
        QString t = kiv::codepage::fromCp1252(m_bytes.mid(m_at, size));
        m_at += size;
        // Unwritten fixed texts hold NULs.
        while (t.endsWith(QChar(0)))
            t.chop(1);
        return t;
    }
    int at() const { return m_at; }

private:
    QByteArray m_bytes;
    int m_at = 0;
};

QString trimRight(QString t)
{
    // Only blanks go; tabs and other white space stay, unlike with QString::trimmed.
    while (t.endsWith(QLatin1Char(' ')))
        t.chop(1);
    return t;
}

QString trimBlanks(const QString& t)
{
    qsizetype a = 0;
    while (a < t.size() && t[a] == QLatin1Char(' '))
        ++a;
    return trimRight(t.mid(a));
}

void report(const QString& description)
{
    // With gErrorHandlersOn at 0 the failure shows only in the return value 4.
    if (gErrorHandlersOn)
        kiv::prompt::msgBox(QStringLiteral("ERROR: ") + description, kiv::prompt::Critical,
                            QStringLiteral("Read_Config_DEF"));
}

// The sub-folders directly inside a folder (a folder's tree always holds its sub-folder's).
qsizetype folderCount(const QString& folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// The texts of the record that steps 3 and 4 apply.
struct LegacyTexts {
    // Filled either from the record or with the values for a missing file, so both ways end in
    // applyTexts. Fields left unset are applied as empty texts and zeros.
    QString eagle, werks, logOld, projects, subFolder, marker, va, editor, logDb, fa, script;
    int16_t vaIndex = 0, faIndex = 0;
};

void applyTexts(const LegacyTexts& t)
{
    gEaglePath = t.eagle;
    gWerksdatenbank_Path = t.werks;
    gLogdatenbankOldPath = t.logOld;
    gLogdatenbank_Path = t.logDb;
    // A project folder that does not exist on this PC leaves the current project path and folder
    // as they are.
    if (Folder_Exists(t.projects)) {
        gProjectPath = t.projects;
        gProjectFolder = t.projects;
    }
    gProductionVAIndex = t.vaIndex;
    gProductionFAIndex = t.faIndex;
    gProductionVA = t.va;
    gProductionFA = t.fa;
    gProductionEditor = t.editor;
    gScriptPath = t.script;

    if (t.marker == QLatin1String("1441") || t.marker == QLatin1String("1331")) {
        gInitialStart = int16_t(t.marker.toInt());
        const QString sub = t.projects + QLatin1Char('/') + t.subFolder;
        // The sub-folder replaces the project folder only when it directly holds more folders.
        // With 3 in the project folder and 5 in the sub-folder the sub-folder wins; with 3 and 3
        // the project folder stays.
        if (!t.subFolder.isEmpty() && Folder_Exists(t.projects) && Folder_Exists(sub)
            && folderCount(sub) > folderCount(t.projects)) {
            gProjectPath = sub;
            gProjectFolder = sub;
        }
    } else {
        gInitialStart = 0;
    }
    // Index 0 ends as 2 here, even when it was read from a complete record.
    if (gMcuFamilyIndex == 0)
        gMcuFamilyIndex = 2;
}

} // namespace

int16_t Read_Config_DEF(const QString& path)
{
    // A missing file still sets values before returning 4. The other failures return before a
    // settings variable is assigned from the record.
    if (!QFileInfo(path).isFile()) {
        gPeakBaudRate = 0x31C;
        LegacyTexts t;
        t.eagle = QStringLiteral("C:\\Programme\\EAGLE-4.16\\bin");
        t.projects = gAppPath + QStringLiteral("\\Quadrel\\projects");
        gMcuFamilyIndex = 2;
        settingsPort().setProductIndex(0);
        gBootloaderNibble = 0;
        gBlMsgType = 2;
        gBootloaderID = 0x1FFFFFF0;
        applyTexts(t);
        return 4;
    }
    // The product index of the record refers to the current product list.
    settingsPort().readProductList();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("cannot open %1").arg(path));
        return 4;
    }
    // Reads one record at most, so bytes after it in a longer file are ignored.
    const QByteArray bytes = f.read(kLegacyDefRecordSize);
    f.close();
    if (bytes.isEmpty())
        return 4;
    if (bytes.size() < kLegacyDefRecordSize) {
        report(QStringLiteral("%1 holds %2 bytes, not a record of %3").arg(path).arg(bytes.size()).arg(kLegacyDefRecordSize));
        return 4;
    }
    Record r(bytes);
    LegacyTexts t;
    // Reads whose result is dropped must stay: each moves the position past a field that is not
    // taken over. Removing one would shift all fields after it.
    r.integer();
    gPeakBaudRate = r.integer();
    r.integer();
    t.eagle = trimRight(r.text(150));
    int16_t family = r.integer();
    // An index outside the family list would select no family: the default family instead.
    gMcuFamilyIndex = family >= 0 && family < kMcuFamilyCount ? family : int16_t(2);
    const int16_t product = r.integer();
    // Only negative values are caught here; an index past the end of the product list is cut back
    // by writeProduct when the settings are saved.
    settingsPort().setProductIndex(product >= 0 ? product : int16_t(0));
    gBootloaderNibble = int16_t(r.longValue());
    gBlMsgType = int16_t(r.longValue());
    gBootloaderID = r.longValue();
    r.longValue();
    r.longValue();
    r.longValue();
    r.integer();
    t.werks = trimBlanks(r.text(200));
    r.text(50);
    t.logOld = trimBlanks(r.text(200));
    r.byte();
    t.projects = trimBlanks(r.text(200));
    t.subFolder = trimBlanks(r.text(50));
    // Not trimmed, because applyTexts compares the four characters exactly.
    t.marker = r.text(4);
    t.vaIndex = r.integer();
    r.integer();
    t.va = trimBlanks(r.text(10));
    t.editor = trimBlanks(r.text(15));
    t.logDb = trimBlanks(r.text(200));
    t.fa = trimBlanks(r.text(10));
    t.faIndex = r.integer();
    t.script = trimBlanks(r.text(255));
    // The field sizes must add up to the record size. After the product index the position is 160,
    // after the first 200-byte text 386, after the script path 1132 + 255 = 1387. The check runs
    // only in builds with asserts on.
    Q_ASSERT(r.at() == kLegacyDefRecordSize);
    applyTexts(t);
    return 0;
}

namespace kiv::settings {

QString legacyDefPath()
{
    // The fallbacks are worked out in local copies, so gDefFileName and gAppPath stay empty if
    // they were; INI_File_Path in contrast stores its fallbacks.
    QString name = gDefFileName;
    if (name.isEmpty())
        name = programName() + QStringLiteral(".def");
    QString app = gAppPath;
    if (app.isEmpty())
        app = QFileInfo(kiv::shell::programFilePath()).absolutePath();
    return QDir(app).filePath(name);
}

// The steps depend on their order: the record fills the variables, the full save writes them, and
// only then is the old file moved away. The slot is chosen before the EAGLE flags are written,
// because those are checked against the slot table; with a shared slot (5) they are left alone.
bool migrateLegacyDef(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    Read_Config_DEF(path);
    Save_Config_INI(QStringLiteral("SetItAll"), 0);
    const QString backup = path + QStringLiteral(".bak");
    // QFile::copy does not overwrite, so an older backup has to go first. The original is removed
    // only after the copy succeeded.
    QFile::remove(backup);
    if (QFile::copy(path, backup))
        QFile::remove(path);
    else
        kiv::prompt::msgBox(QStringLiteral("ERROR: cannot keep %1 as %2").arg(path, backup), kiv::prompt::Critical,
                            QStringLiteral("Read_Config"));
    // The instance slot that reading the INI file would have taken.
    if (Manage_Api_Exe_Read() == 0)
        Manage_Api_Eagle_Write();
    return true;
}

} // namespace kiv::settings
