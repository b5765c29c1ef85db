// A table grid over one table of an open database: rows read by a fixed query, every
// committed cell written at once by rowid with a bound value, new rows at the empty last
// row, selected rows deleted. A refused write keeps the old value and reports the layer's
// message through writeRefused().
#pragma once

#include "projectdb/dbaccess/db_connection.h"
#include "projectdb/dbaccess/db_error.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace kiv::grid {

// One column of a grid: the table field it shows. A field the table does not have gives an
// empty column that cannot be edited (columnPresent() false).
struct GridColumn {
    QString field;
    bool locked = false; // shown, never written
};

struct GridSpec {
    QString table;
    // Columns in grid order; empty: every field of the table in stored order.
    std::vector<GridColumn> columns;
    // Rows whose field of this name is non-zero are not read ("" reads all rows).
    QString hideField;
    // Fields given to a new row besides the values typed (the column defaults fill the rest).
    QHash<QString, QVariant> newRowValues;
    // Whether the empty last row for new rows is offered.
    bool allowAdd = true;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridModel(QObject* parent = nullptr);

    // Reads the rows of spec through the connection (which must stay open while the model
    // is used). False and lastError() when the table is missing or the query fails; the
    // model is empty then.
    bool open(kiv::db::DbConnection& connection, GridSpec spec);
    // Reads the same rows again; false and lastError() on failure.
    bool reload();
    // The model is empty and no longer uses the connection.
    void close();
    bool isOpen() const { return m_conn != nullptr; }
    const kiv::db::DbError& lastError() const { return m_error; }
    const GridSpec& spec() const { return m_spec; }

    // Stored rows (the empty last row not counted).
    int storedRowCount() const { return int(m_rows.size()); }
    // True for the empty last row offered for a new row.
    bool isNewRow(int row) const;
    qint64 rowid(int row) const;
    // Column of a field (without regard to case), -1 when none shows it.
    int fieldColumn(const QString& field) const;
    QString fieldName(int column) const;
    // Whether the table has the column's field.
    bool columnPresent(int column) const;
    void setLocked(int column, bool locked);
    bool locked(int column) const;
    // The stored value of a cell (Null for the empty last row).
    QVariant value(int row, int column) const;
    // Header caption (default: the field name); "\n" breaks it into lines.
    void setCaption(int column, const QString& caption);

    // Deletes the rows (stored row numbers; others ignored) in one transaction; nothing is
    // deleted when one delete fails (writeRefused() then, false).
    bool deleteRows(QList<int> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A write or delete was refused; the text is the message to show.
    void writeRefused(const QString& message);
    // A cell typed into the empty last row stored a new row (its row number).
    void rowAdded(int row);
    // The table was changed: a cell, a new row or deleted rows were stored.
    void tableWritten();

private:
    struct Field {
        QString name;    // as the table spells it; "" when absent
        QString type;    // declared type, upper case
        bool present = false;
    };
    bool readRows();
    bool readRow(qint64 rowid, QVariantList& out);
    bool refuse(const kiv::db::DbError& e, const QString& field);
    QString selectList() const;

    kiv::db::DbConnection* m_conn = nullptr;
    GridSpec m_spec;
    std::vector<Field> m_fields;
    std::vector<bool> m_locked;
    QStringList m_captions;
    QStringList m_columnNames;
    std::vector<QVariantList> m_rows;
    std::vector<qint64> m_rowids;
    kiv::db::DbError m_error;
};

// The typed text as the value stored in a column of the declared type: INTEGER columns take
// whole numbers, REAL (and NUMERIC, DOUBLE, FLOAT) columns numbers with "." or ",", other
// columns the text; an empty text is Null. False and a MultipleStep error for a text that is
// not a number of the column's kind.
bool cellValueForColumn(const QString& text, const QString& declaredType, QVariant& out, kiv::db::DbError& error);

} // namespace kiv::grid
