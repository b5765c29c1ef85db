/*
 * Reads the configurations of an EEPROM database, lets the user pick one by row number and turns
 * its values into script text. The list query fetches keys, dates and configuration texts only;
 * the data of the chosen row comes from a second query on its key. The two tab-separated texts of
 * that row go to eepromLinesFromData, which touches neither database nor prompt and hands its
 * message back for the caller to show. Once opened, the connection is closed before each return.
 */
#include "scripts/eeprom_db_script.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/db_error.h"
#include "projectdb/dbaccess/db_fields.h"
#include "projectdb/dbaccess/db_open.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QDate>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <optional>
#include <vector>

namespace {

namespace P = kiv::prompt;

constexpr const char* kTitle = "DB_ADO_Get_EEPROM_DB_String";

// A decimal comma is read as a point, so "1,5" gives 1.5, while "1.000,5" becomes "1.000.5" and is
// refused. Empty text, infinity and NaN give nullopt too.
std::optional<double> numeric(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
}

// Relies on the caller having admitted only 1, 2 and 4, so the default branch stands for 4.
QString typeName(int length)
{
    switch (length) {
    case 1: return QStringLiteral("UINT8");
    case 2: return QStringLiteral("UINT16");
    default: return QStringLiteral("UINT32");
    }
}

QString dateText(const QVariant& v)
{
    // The variant's own date is tried first, then the first ten characters as an ISO date, then as
    // day.month.year. Text that fits none is shown as stored, so the row can still be chosen.
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(DB_Field_Trim(v).left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(DB_Field_Trim(v).left(10), QStringLiteral("dd.MM.yyyy"));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : DB_Field_Trim(v);
}

void stop(const QString& text)
{
    P::msgBox(text, P::OkOnly | P::Critical, QString::fromLatin1(kTitle));
}

// The configuration chosen in the prompt: its row number, or nullopt when cancelled.
std::optional<int> chooseRow(const QString& list, int rows)
{
    for (;;) {
        const std::optional<QString> answer =
            P::inputBox(LNG_Get_Text(564) + QStringLiteral("\r\n") + list, LNG_Get_Text(565), QStringLiteral("0"));
        if (!answer)
            return std::nullopt;
        QString question;
        const std::optional<double> n = numeric(*answer);
        if (answer->trimmed().isEmpty())
            question = LNG_Get_Text(566);
        else if (!n)
            question = LNG_Get_Text(567);
        else {
            // In the default rounding mode halves go to the even neighbour, so 2.5 picks row 2.
            // With three rows, 0 to 2 are accepted and 3 brings the question that names 2 as the
            // highest number.
            const double r = std::nearbyint(*n);
            if (r < 0 || r >= rows)
                question = LNG_Get_Text(568) + QString::number(rows - 1) + LNG_Get_Text(569);
            else
                return int(r);
        }
        if (P::msgBox(question, P::RetryCancel) != P::Retry)
            return std::nullopt;
    }
}

} // namespace

namespace kiv::scripts {

// Neighbouring values with the same length text share a line because their addresses follow on.
// Values 5, 6, 300 with lengths 1, 1, 2 give "EEPROM_WRITE 0, UINT8, 5, 6" and "EEPROM_WRITE 2,
// UINT16, 300".
int16_t eepromLinesFromData(const QString& data, const QString& lengths, QString& script, QString& message)
{
    const QStringList values = data.split(QLatin1Char('\t'));
    const QStringList sizes = lengths.split(QLatin1Char('\t'));
    if (values.size() != sizes.size()) {
        message = LNG_Get_Text(570);
        return 7;
    }
    QStringList lines;
    int32_t offset = 0;
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const std::optional<double> n = numeric(sizes[i]);
        // A piece without a numeric length is dropped together with its value and takes no address
        // space, though it still counts in the size comparison above.
        if (!n)
            continue;
        if (*n != 1 && *n != 2 && *n != 4) {
            message = QStringLiteral("Datenlänge unbekannt: ") + sizes[i];
            return 7;
        }
        const int length = int(*n);
        if (offset > 32767) {
            message = QStringLiteral("byte offset %1 passes 32767").arg(offset);
            return 6;
        }
        if (i == 0 || sizes[i] != sizes[i - 1] || lines.isEmpty())
            lines << QStringLiteral("EEPROM_WRITE ") + QString::number(offset) + QStringLiteral(", ") +
                         typeName(length) + QStringLiteral(", ") + values[i];
        else
            lines.last() += QStringLiteral(", ") + values[i];
        offset += length;
    }
    script = lines.join(QStringLiteral("\r\n"));
    return 0;
}

} // namespace kiv::scripts

int16_t DB_ADO_Get_EEPROM_DB_String(const QString& path, QString& script)
{
    if (!File_Exists(path))
        return 6;
    kiv::db::DbConnection conn;
    QString second = gDB_Password1;
    if (DB_ADO_Open_Universal(path, conn, gDB_Password1, second) != 0)
        return 6;
    if (!conn.tables().contains(QStringLiteral("EEPROM_DATA"))) {
        conn.close();
        return 6;
    }
    int16_t result = 6;
    QSqlQuery q(conn.database());
    // The highest Datum comes first, so the preset answer 0 of the prompt means the top row.
    if (!q.exec(QStringLiteral("SELECT Key_Index, Datum, Konfiguration FROM EEPROM_DATA ORDER BY Datum DESC"))) {
        kiv::db::reportProcedureError(QString::fromLatin1(kTitle), q.lastError().text());
        conn.close();
        return 6;
    }
    std::vector<int16_t> keys;
    keys.reserve(51);
    QStringList list;
    while (q.next()) {
        const std::optional<int16_t> key = kiv::db::strictInt16(DB_Field_Trim(q.value(0)));
        if (!key) {
            kiv::db::reportProcedureError(QString::fromLatin1(kTitle),
                                          QStringLiteral("Key_Index is no 16-bit number: ") + DB_Field_Trim(q.value(0)));
            conn.close();
            return 6;
        }
        // The number shown is the size of keys before the push, so it equals the index of this
        // row's key and the answer can be used as that index directly.
        list << QString::number(keys.size()) + QStringLiteral(" = ") + dateText(q.value(1)) + QStringLiteral(" => ") +
                    DB_Field_Trim(q.value(2));
        keys.push_back(*key);
    }
    q.finish();
    if (keys.empty()) {
        stop(LNG_Get_Text(571));
        conn.close();
        return 7;
    }
    const std::optional<int> row = chooseRow(list.join(QStringLiteral("\r\n")), int(keys.size()));
    if (!row) {
        conn.close();
        return 7;
    }
    QSqlQuery d(conn.database());
    d.prepare(QStringLiteral("SELECT Daten, Datenlaenge FROM EEPROM_DATA WHERE Key_Index = ?"));
    d.addBindValue(int(keys[size_t(*row)]));
    if (!d.exec()) {
        kiv::db::reportProcedureError(QString::fromLatin1(kTitle), d.lastError().text());
        conn.close();
        return 6;
    }
    if (!d.next()) {
        conn.close();
        return 6;
    }
    QString text, message;
    result = kiv::scripts::eepromLinesFromData(DB_Field_Trim(d.value(0)), DB_Field_Trim(d.value(1)), text, message);
    d.finish();
    conn.close();
    // Inconsistent data is shown to the user in a box, whereas an offset past the limit is
    // reported as a procedure error.
    if (result == 7)
        stop(message);
    else if (result != 0)
        kiv::db::reportProcedureError(QString::fromLatin1(kTitle), message);
    else
        script = text;
    return result;
}
