// The columns of an editor's grid show their captions and cells whole: each visible column is
// at least as wide as its caption needs (each line of it; a caption the header wraps, its
// longest word) and as its widest cell.
#pragma once

class QTableView;

namespace kiv::grid {

// Widens the visible columns of view that are narrower than they need; none gets narrower.
void widenColumnsToContents(QTableView* view);
// The same whenever the view's rows are loaded again or a cell changes.
void keepColumnsWideEnough(QTableView* view);

} // namespace kiv::grid
