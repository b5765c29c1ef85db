/*
 * Writes changes of factory-data and article records as text entries to a log file on the
 * production share. For each record type a list of Field entries tells how a column is compared
 * and how it is shown; insertBody and updateBody build the entry's body from it, and headerOf
 * names the record. The two Log_Save functions check the share first, then build the text and pass
 * it to Log_Werksdatenbank_Change, which appends it. The mode decides the form: 1 is a new record,
 * 2 a deletion, anything else an update.
 */
#include "factorydb/saves/change_log.h"

#include "factorydb/logdb/run_log.h"
#include "factorydb/factory_data_fields.h"
#include "platform/codepage/codepage.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_stores.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <type_traits>
#include <variant>
#include <unistd.h>
#include <vector>

namespace kiv::factorydb::saves {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

template <class R>
struct Field {
    // Only the pointer is kept, so the name must outlive the list, as a string literal does.
    const char* name;
    // the value as compared (texts exact, numbers by value) and as shown
    std::function<QString(const R&)> key;
    // Kept apart from key because the shown form can be a name or a hex number, while a change is
    // decided on the stored value.
    std::function<QString(const R&)> text;
};

template <class R>
Field<R> textField(const char* name, QString R::*m)
{
    return {name, [m](const R& r) { return r.*m; }, [m](const R& r) { return r.*m; }};
}

template <class R, class N>
Field<R> numberField(const char* name, N R::*m)
{
    // Widening to qint64 lets one function serve the different integer types and prints each as a
    // decimal number.
    const auto f = [m](const R& r) { return QString::number(qint64(r.*m)); };
    return {name, f, f};
}

template <class R>
Field<R> baudField(const char* name, int16_t R::*m)
{
    // Compared by the stored number but shown by its name, so two codes that share a name would
    // still be logged as a change.
    return {name, [m](const R& r) { return QString::number(r.*m); },
            [m](const R& r) { return kiv::factorydb::logdb::baudName(r.*m); }};
}

using WD = WERKSDATEN_STR;
using VA = VERKAUFSARTIKEL_STR;

// The stored fields of the factory-data record in the order of the table.
const std::vector<Field<WD>>& factoryDataLogFields()
{
    // Built once, on first use, from the column table, so a column added to that table is logged
    // without a change here.
    static const std::vector<Field<WD>> fields = [] {
        std::vector<Field<WD>> out;
        for (const FactoryDataField& f : factoryDataFields()) {
            if (f.kind == FieldKind::HexId) {
                // The kind and the member type must agree: std::get throws when a HexId column
                // does not point to an int32_t or a Baud column to an int16_t.
                const auto m = std::get<int32_t WD::*>(f.member);
                out.push_back({f.column, [m](const WD& r) { return QString::number(r.*m); },
                               [m](const WD& r) { return QString::number(uint32_t(r.*m), 16).toUpper(); }});
            } else if (f.kind == FieldKind::Baud) {
                out.push_back(baudField(f.column, std::get<int16_t WD::*>(f.member)));
            } else {
                out.push_back(std::visit(
                    [&](auto m) {
                        if constexpr (std::is_same_v<decltype(m), QString WD::*>)
                            return textField(f.column, m);
                        else
                            return numberField(f.column, m);
                    },
                    f.member));
            }
        }
        return out;
    }();
    return fields;
}

// The 32 logged article fields; the insert leaves out Programmcode_Backup, the update
// leaves out VA_Artikelnummer.
const std::vector<Field<VA>>& artikelFields()
{
    static const std::vector<Field<VA>> f = {
        textField("VA_Artikelnummer", &VA::VA_Artikelnummer),
        textField("Artikelbezeichnung", &VA::Artikelbezeichnung),
        textField("Zeichnungsnummer", &VA::Zeichnungsnummer),
        textField("Endkundenartikelnummer", &VA::Endkundenartikelnummer),
        textField("Teilenummer", &VA::Teilenummer),
        textField("HW_Version", &VA::HW_Version),
        textField("BL_Version", &VA::BL_Version),
        numberField("Programm_Disable", &VA::Programm_Disable),
        textField("Programmcode_Name", &VA::Programmcode_Name),
        textField("Programmcode_Pfad", &VA::Programmcode_Pfad),
        textField("Programmcode_DateTime", &VA::Programmcode_DateTime),
        textField("Programmcode_Backup", &VA::Programmcode_Backup),
        baudField("Programm_Baudrate", &VA::Programm_Baudrate),
        numberField("Programm_Baudrate_BL", &VA::Programm_Baudrate_BL),
        textField("Programm_SW_Version", &VA::Programm_SW_Version),
        textField("Modulname", &VA::Modulname),
        numberField("Modulname_Readonly", &VA::Modulname_Readonly),
        numberField("Port_nr", &VA::Port_nr),
        numberField("Bit_nr", &VA::Bit_nr),
        textField("Bootloader_ID", &VA::Bootloader_ID),
        numberField("Bootloader_ID_ext", &VA::Bootloader_ID_ext),
        numberField("Bootloader_ID_NIBBLE", &VA::Bootloader_ID_NIBBLE),
        textField("Bildname", &VA::Bildname),
        numberField("Bootloader_CAN_Bus", &VA::Bootloader_CAN_Bus),
        textField("User_EEPROM_Erase", &VA::User_EEPROM_Erase),
        numberField("KIV_Codes", &VA::KIV_Codes),
        numberField("CANopen_Active", &VA::CANopen_Active),
        numberField("RM_HWBLChange", &VA::RM_HWBLChange),
        textField("RM_HWBLPin", &VA::RM_HWBLPin),
        numberField("RM_HWBLGND", &VA::RM_HWBLGND),
        numberField("Klischee_Active", &VA::Klischee_Active),
        textField("Klischee_Txt", &VA::Klischee_Txt),
    };
    return f;
}

// updateBody passes over these two columns, so a save in which nothing else differs is logged as
// N/A. insertBody has no such exception.
bool isChangeStamp(const char* n) { return !std::strcmp(n, "Change_Date") || !std::strcmp(n, "Change_Info"); }

// Gives one line per differing field, for example "HW_Version: A => B", with a line break ahead of
// the first so that the list starts below the header. For Programmcode_Backup only the fact of the
// change is logged, without the two values.
template <class R>
QString updateBody(const std::vector<Field<R>>& fields, const R& rec, const R& old, const char* skip)
{
    QString lines;
    for (const Field<R>& f : fields) {
        if (!std::strcmp(f.name, skip) || isChangeStamp(f.name) || f.key(old) == f.key(rec))
            continue;
        if (!std::strcmp(f.name, "Programmcode_Backup"))
            lines += QStringLiteral("Programmcode_Backup: Hat sich geändert;)") + kCrLf;
        else
            lines += QLatin1String(f.name) + QStringLiteral(": ") + f.text(old) + QStringLiteral(" => ") + f.text(rec) + kCrLf;
    }
    return lines.isEmpty() ? QStringLiteral("N/A") + kCrLf : kCrLf + lines;
}

// Each field starts with its own line break and none follows the last, so a caller that wants a
// closing one has to add it. skip must be a text, not null, because it goes to strcmp; "" matches
// no column and lists them all.
template <class R>
QString insertBody(const std::vector<Field<R>>& fields, const R& rec, const char* skip)
{
    QString out;
    for (const Field<R>& f : fields)
        if (std::strcmp(f.name, skip))
            out += kCrLf + QLatin1String(f.name) + QStringLiteral(" = ") + f.text(rec);
    return out;
}

QString headerOf(int16_t mode, const QString& key, const QString& name, const QString& oldKey, const QString& oldName)
{
    // An update is headed by the old number and name, the ones the record had in earlier entries;
    // a new or deleted record is named from rec.
    switch (mode) {
    case 1: return key + QLatin1Char(' ') + name + QStringLiteral(" Neuer Eintrag");
    case 2: return key + QLatin1Char(' ') + name + QStringLiteral(" Eintrag gelöscht");
    default: return oldKey + QLatin1Char(' ') + oldName + QStringLiteral(" Update");
    }
}

// Returns true when the folder is missing, after telling the user; both callers then stop with 4
// before an entry is built.
bool shareMissing(const QString& title)
{
    if (Folder_Exists(gProductionShare_Path))
        return false;
    kiv::prompt::msgBox(QStringLiteral("Verzeichnis zum Loggen nicht gefunden:\r\n") + gProductionShare_Path,
                        kiv::prompt::Critical, title);
    return true;
}

} // namespace

QString factoryDataChangeHeader(int16_t mode, const WERKSDATEN_STR& rec, const WERKSDATEN_STR& old)
{
    return headerOf(mode, rec.Teilenummer, rec.Bezeichnung, old.Teilenummer, old.Bezeichnung);
}

QString factoryDataChangeBody(int16_t mode, const WERKSDATEN_STR& rec, const WERKSDATEN_STR& old)
{
    switch (mode) {
    case 1: return insertBody(factoryDataLogFields(), rec, "") + kCrLf;
    case 2: return QStringLiteral("OK") + kCrLf;
    default: return updateBody(factoryDataLogFields(), rec, old, "Teilenummer");
    }
}

QString artikelChangeHeader(int16_t mode, const VERKAUFSARTIKEL_STR& rec, const VERKAUFSARTIKEL_STR& old)
{
    return headerOf(mode, rec.VA_Artikelnummer, rec.Artikelbezeichnung, old.VA_Artikelnummer, old.Artikelbezeichnung);
}

QString artikelChangeBody(int16_t mode, const VERKAUFSARTIKEL_STR& rec, const VERKAUFSARTIKEL_STR& old)
{
    switch (mode) {
    case 1: return insertBody(artikelFields(), rec, "Programmcode_Backup");
    case 2: return QStringLiteral("OK") + kCrLf;
    default: return updateBody(artikelFields(), rec, old, "VA_Artikelnummer");
    }
}

QByteArray changeLogEntry(const QDateTime& time, const store::StationInfo& s, const QString& text)
{
    // The time, computer and user come first, then the text, and the closing line break is added
    // here. Converting the whole line to Windows-1252 stores an umlaut as one byte.
    const QString line = time.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(", ") + s.computerName +
                         QStringLiteral(", ") + s.userName + QStringLiteral(", ") + s.userDomain + QLatin1Char(' ') +
                         text + kCrLf;
    return kiv::codepage::toCp1252(line);
}

QString changeLogPath()
{
    QString folder = gProductionShare_Path;
    // Trailing separators of either kind are cut, so "share" and "share/\" lead to the same file.
    while (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        folder.chop(1);
    return folder + QStringLiteral("/Werksdatenbank_Changes.log");
}

} // namespace kiv::factorydb::saves

using namespace kiv::factorydb;

int16_t Log_Werksdatenbank_Change(const QString& text, QString* error)
{
    const QString path = saves::changeLogPath();
    const QByteArray bytes = saves::changeLogEntry(store::now(), store::station(), text);
    // O_APPEND sets the position to the end of the file at each write, so an entry does not
    // overwrite what another station added since the open. O_CREAT makes the file with the first
    // entry.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return 3;
    }
    // one write per entry, so that entries of several stations do not interleave
    const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    // Saved at once because close may overwrite errno before the message is built.
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    // A short write is reported and not continued: a second write could land behind another
    // station's entry. A failed close counts as well, because some file systems report a write
    // error only then.
    if (n != ssize_t(bytes.size()) || !closed) {
        if (error)
            *error = path + QStringLiteral(": ") +
                     (n < 0 ? QString::fromLocal8Bit(std::strerror(writeErrno)) : QStringLiteral("entry not written whole"));
        return 3;
    }
    return 0;
}

int16_t Log_Save_Werksdaten(int16_t mode, const WERKSDATEN_STR& rec, const WERKSDATEN_STR& old, QString& body,
                            QString* appendError)
{
    if (saves::shareMissing(QStringLiteral("Log_Save_Werksdaten")))
        return 4;
    const QString b = saves::factoryDataChangeBody(mode, rec, old);
    const int16_t r = Log_Werksdatenbank_Change(
        QStringLiteral("Werksdaten ") + saves::factoryDataChangeHeader(mode, rec, old) + QStringLiteral(": ") + b, appendError);
    // body is handed out only once the entry is in the log; with 3 or 4 it keeps what the caller
    // passed in.
    if (r == 0)
        body = b;
    return r;
}

int16_t Log_Save_Verkaufsartikel(int16_t mode, const VERKAUFSARTIKEL_STR& rec, const VERKAUFSARTIKEL_STR& old,
                                 QString& body, QString* appendError)
{
    // The missing share is told to the user by message box only; appendError is left untouched in
    // that case.
    if (saves::shareMissing(QStringLiteral("Log_Save_Verkaufsartikel")))
        return 4;
    const QString b = saves::artikelChangeBody(mode, rec, old);
    const int16_t r = Log_Werksdatenbank_Change(
        QStringLiteral("Verkaufsartikel ") + saves::artikelChangeHeader(mode, rec, old) + QStringLiteral(": ") + b,
        appendError);
    if (r == 0)
        body = b;
    return r;
}
