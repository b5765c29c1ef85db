/*
 * Plain index arithmetic over column widths and hidden flags, with no state between calls.
 */
#include "graph/editors/grid/grid_rules.h"

#include <cstddef>

namespace kiv::grid {

bool tabWraps(int column, int wrapColumn) { return column >= wrapColumn; }

int firstVisibleColumn(const std::vector<bool>& hidden)
{
    for (int i = 0; i < int(hidden.size()); ++i)
        if (!hidden[std::size_t(i)])
            return i;
    return -1;
}

int columnAt(int x, const std::vector<int>& widths, const std::vector<bool>& hidden)
{
    if (x < 0)
        return -1;
    // With widths {50, 30, 40} and the middle column hidden, x = 49 gives 0 and x = 50 gives 2; a
    // column without a flag counts as visible.
    int acc = 0;
    for (int i = 0; i < int(widths.size()); ++i) {
        if (i < int(hidden.size()) && hidden[std::size_t(i)])
            continue;
        acc += widths[std::size_t(i)];
        if (x < acc)
            return i;
    }
    return -1;
}

} // namespace kiv::grid
