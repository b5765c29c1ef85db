// The rules of the CAN database editor that need no window: columns, captions, widths and
// wrap columns of its three grids by database version, controller family and view, the
// layout switches, the hint texts and the widening of 11-bit identifiers.
#pragma once

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace kiv::candb {

inline constexpr int kGridColumns = 15;

// Fields of the block, data point and gateway grids by column.
const QStringList& blockFields();
// The fields a new block row gets besides what is typed: the bus, gateway and multiplexer
// values a block has when nothing else is said (the grid may hide these columns).
QHash<QString, QVariant> newBlockValues();
const QStringList& dataPointFields();
const QStringList& gatewayFields();

// One column: caption ("\n" between header lines), width in twips (0: left as it is), hidden.
struct ColumnRule {
    QString caption;
    int width = 0;
    bool hidden = false;
};

struct GridRules {
    std::vector<ColumnRule> columns;
    int wrapColumn = 0;
};

// Families 4 and 5: several buses and gateway routes.
bool multiBusFamily(int family);
// Rows whose hide field is set are left out from version 10.
bool hideFilter(int version);
// The gateway grid exists from version 2 in family 4/5.
bool hasGatewayGrid(int version, int family);
// The view panel shows from version 2; the data point grid is 3900 twips high then, else 4530.
bool viewPanelShown(int version);
int dataPointGridHeight(int version);

GridRules blockGridRules(int version, int family);
GridRules gatewayGridRules();

// The data point columns of a view. The standard view sets the wrap column (3 or 4); the
// module-test view keeps it (nullopt).
struct DataPointView {
    std::vector<ColumnRule> columns;
    std::optional<int> wrapColumn;
};
DataPointView dataPointView(bool standardView, int version, int featureLevel);
// The Tab wrap column of the data point grid: the kept one, plus 9 in the module-test view.
int dataPointTabWrapColumn(int keptWrapColumn, bool standardView);

// Header hints and input ranges of the three grids (15 each, by column).
QStringList blockHeaderHints();
QStringList blockInputRanges();
QStringList dataPointHeaderHints();
QStringList dataPointInputRanges();
QStringList gatewayHeaderHints();
QStringList gatewayInputRanges();

// The window's size on a small screen: 0.85 of a screen under 768 pixels high, 0.9 of one
// under 1024 pixels wide; otherwise the size given.
QSize fitToScreen(QSize window, QSize screen);

// What the widening of a standard block's identifier says: nothing, its identifier or its
// mask (the mask wins when both are too big).
enum class WidenNote { None, Identifier, Mask };
// A text that, with every "0x" (exact case) removed, is a hexadecimal number above 0x7FF
// and at most 0x1FFFFFFF.
bool tooBigFor11Bit(const QString& text);
// Only blocks whose extended flag is "0" are looked at.
WidenNote widenNote(const QString& extended, const QString& canId, const QString& mask);
// The message of a note (texts 879, 882, 880/881, 883).
QString widenMessage(const QString& name, WidenNote note, const QString& canIdText, const QString& maskText);

} // namespace kiv::candb
