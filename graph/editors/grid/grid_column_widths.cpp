/*
 * Widens table columns so that captions and cells fit, and keeps doing so as the model changes.
 * widenColumnsToContents measures and widens once; keepColumnsWideEnough does this at once and
 * attaches a timer to the view that repeats it after model signals. The timer is a child of the
 * view and also serves as the mark that this view and model are already being watched.
 */
#include "graph/editors/grid/grid_column_widths.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVariant>
#include <algorithm>

namespace kiv::grid {

namespace {

// The width the header's caption of the column needs: its widest line, or where the header
// wraps its captions, its widest word.
int captionNeed(const QHeaderView* h, int column)
{
    const QAbstractItemModel* m = h->model();
    if (!m)
        return 0;
    const QString text = m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty())
        return 0;
    const QFontMetrics fm(h->font());
    // A wrapping header can break between words, so only the widest single word has to fit;
    // otherwise the whole line must.
    const bool wraps = h->defaultAlignment() & Qt::TextWordWrap;
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (wraps)
            for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                widest = std::max(widest, fm.horizontalAdvance(word));
        else
            widest = std::max(widest, fm.horizontalAdvance(line));
    }
    const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    // The header margin counts on both sides, plus 4 pixels: a text of 60 with a margin of 4 needs
    // 72.
    return widest + 2 * margin + 4;
}

} // namespace

void widenColumnsToContents(QTableView* view)
{
    if (!view || !view->model())
        return;
    const QHeaderView* h = view->horizontalHeader();
    for (int c = 0; c < view->model()->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        // the table's own measure of its widest cell (public through the item view)
        const int need = std::max(captionNeed(h, c), static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c));
        // Only a too narrow column is touched, so a width the user has enlarged stays.
        if (view->columnWidth(c) < need)
            view->setColumnWidth(c, need);
    }
}

void keepColumnsWideEnough(QTableView* view)
{
    QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m)
        return;
    // one watch per view and model; changes in a burst widen once, after the burst
    const QString name = QStringLiteral("kivColumnWidths");
    for (QObject* o : view->children())
        if (o->objectName() == name && o->property("kivModel").value<QObject*>() == m) {
            // A repeated call widens but connects nothing again, so the signals do not pile up.
            widenColumnsToContents(view);
            return;
        }
    auto* watch = new QTimer(view);
    watch->setObjectName(name);
    watch->setProperty("kivModel", QVariant::fromValue<QObject*>(m));
    watch->setSingleShot(true);
    // A single-shot timer with interval 0 fires when control is back in the event loop. Starting
    // it again while it is pending only restarts it, so loading many rows measures the columns
    // once.
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, view, [view] { widenColumnsToContents(view); });
    // The watch ends with its model; otherwise its property would keep the address of a destroyed
    // object.
    QObject::connect(m, &QObject::destroyed, watch, &QObject::deleteLater);
    auto widen = [watch] { watch->start(); };
    QObject::connect(m, &QAbstractItemModel::modelReset, watch, widen);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, watch, widen);
    QObject::connect(m, &QAbstractItemModel::dataChanged, watch, widen);
    QObject::connect(m, &QAbstractItemModel::headerDataChanged, watch, widen);
    widenColumnsToContents(view);
}

} // namespace kiv::grid
