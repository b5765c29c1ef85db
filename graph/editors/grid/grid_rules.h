// Rules of the grid controls that need no window: the Tab wrap and the column under a
// header position.
#pragma once

#include <vector>

namespace kiv::grid {

// Whether a Tab in the column moves to the next row (from the wrap column on).
bool tabWraps(int column, int wrapColumn);
// The first column that is not hidden; -1 when every column is.
int firstVisibleColumn(const std::vector<bool>& hidden);
// The column under x, counted from the left edge of the first column, with the widths of
// the columns (hidden ones take no width); -1 when x lies right of the last column.
int columnAt(int x, const std::vector<int>& widths, const std::vector<bool>& hidden);

} // namespace kiv::grid
