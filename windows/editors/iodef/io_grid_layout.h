// The five grids of the I/O definition editor by database version: the table, the query,
// the columns with their captions, widths (twips), states, header tooltips and input hints,
// and the tip positions over the header. Plain data and rules; the window applies them.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kiv::iodef {

enum class IoGrid { Port = 0, Analog = 1, Pwm = 2, Eeprom = 3, Uservar = 4 };
inline constexpr int kIoGridCount = 5;

struct IoGridColumn {
    QString field;
    QString caption;   // "" the field name
    int width = 0;     // twips (0 with hidden)
    bool hidden = false;
    bool locked = false;
    QString tooltip;   // header tooltip ("|" separates lines)
    QString hint;      // input hint
};

struct IoGridLayout {
    QString table;
    bool connected = false;     // below its version an index grid stays unconnected
    bool visibleFilter = false; // only rows whose visible is non-zero
    bool withoutPwmMax = false; // never the OS_PWM_PIN_MAX row
    bool indexGrid = false;     // new rows and deletions; a vertical scroll bar only
    std::vector<IoGridColumn> columns;
    QString query() const;      // the record source as the Part's database states it
};

// The layout of a grid at a database version (texts in the run's language).
IoGridLayout ioGridLayout(IoGrid grid, int version);
// Whether a tab can be selected at the version.
bool ioTabAvailable(int tab, int version);
// The help line below the tabs.
QString ioHelpLine(int version);
// The password of the data connections: the first below version 23, else the second.
QString ioGridPassword(int version, const QString& first, const QString& second);

// Geometry of the tips, in twips relative to the grid's left and top edges.
inline constexpr int kRecordSelectorWidth = 285;
inline constexpr int kHeaderZoneHeight = 330;
inline constexpr int kTipOffsetRight = 25;
inline constexpr int kHoverTipOffset = 450;
inline constexpr int kHintTipOffset = 300;

// The column whose header lies under the pointer (X, Y from the grid's edges), with the shown
// widths; nullopt on the row selectors, below the header line or right of the last shown
// column (the tip is released then). Twips by default; the window passes pixels.
std::optional<int> ioHoverColumn(double x, double y, const std::vector<int>& widths, const std::vector<bool>& hidden,
                                 int selectorWidth = kRecordSelectorWidth, int headerHeight = kHeaderZoneHeight);
// The left edge of a column: the record selectors plus the shown widths before it.
int ioColumnLeft(int column, const std::vector<int>& widths, const std::vector<bool>& hidden,
                 int selectorWidth = kRecordSelectorWidth);

} // namespace kiv::iodef
