// What went wrong in the database layer, and how a database procedure reports it.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

namespace kiv::db {

enum class DbErrorKind {
    None,
    Missing,      // file, table or column not there
    Damaged,      // not a database, or a corrupt one
    InUse,        // another program holds the file
    MultipleStep, // a value the column refused (constraint, too big, type mismatch)
    ReadOnly,     // an Access file opened for reading only
    NoReader,     // the Access reader program is missing
    Rejected,     // a query form the layer does not run
    Closed,       // a closed connection or recordset was used
    Other,
};

struct DbError {
    DbErrorKind kind = DbErrorKind::None;
    QString text;
    QString column; // the column that refused a value, when known
    explicit operator bool() const { return kind != DbErrorKind::None; }
};

// Thrown inside a database procedure to reach its own error path; never leaves it.
class DbFailure : public std::runtime_error {
public:
    explicit DbFailure(DbError e) : std::runtime_error(e.text.toStdString()), error(std::move(e)) {}
    explicit DbFailure(const QString& text) : DbFailure(DbError{DbErrorKind::Other, text, {}}) {}
    DbError error;
};

// The common report of a failed procedure: with the error handlers on a stop box
// "ERROR: " + the text in double quotes (+ extra lines) titled with the procedure;
// off, no box. The watch hears of it either way.
void reportProcedureError(const QString& procedure, const QString& errorText, const QString& extra = {});
// The same convention with a message of the procedure's own in place of the common text.
void reportProcedureMessage(const QString& procedure, const QString& message, const QString& errorText);
// The common message text without the box.
QString commonErrorText(const QString& errorText);
// A stop box shown in every mode (the procedures' own messages).
void showStop(const QString& text, const QString& title);
// An optional watch of every error a procedure reports (procedure, error text).
void setProcedureErrorWatch(std::function<void(const QString& procedure, const QString& errorText)> watch);

} // namespace kiv::db
