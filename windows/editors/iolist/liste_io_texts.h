// The texts of the names list window, built from the project's in-memory tables. Widths are
// twips, measured by a function the window gives (its font); tests give their own.
#pragma once

#include "projectdb/io_def_records.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::iolist {

// Width of a one-line text in twips.
using WidthMeasure = std::function<int(const QString&)>;

// One list in its two forms: entry 0 the short text (names only), entry 1 the detailed text
// and the width of its widest line.
struct TwoFormEntry {
    QString text;
    int16_t width = 0;
};
struct TwoFormList {
    TwoFormEntry entry[2];
};

// The I/O definition version as a number (the leading number of DB_Version, 0 when none).
int ioListVersion();

// The receiving, then the sending data points that are not hidden.
QString canDpListText();
// The text padded with blanks on the right until it measures at least width.
QString make_Text_len_3rd(const QString& text, int width, const WidthMeasure& measure);
TwoFormList detailTextDigIO(const WidthMeasure& measure);
TwoFormList detailTextAlg(const WidthMeasure& measure);
TwoFormList detailTextPWM(const WidthMeasure& measure);

// An index name list, one name a line, and the names that are also CAN data point names
// (one entry per clashing list entry, in list order).
struct IndexListText {
    QString text;
    QStringList clashes;
};
IndexListText indexListText(const NameList& names, int16_t count);

// Which text a two-form list shows and the window width it asks for (0: unchanged).
struct ShownForm {
    bool detailed = false;
    int windowWidth = 0;
};
// mode 1 shows the details when the version reaches the gate; normalState: the window is
// neither minimised nor maximised.
ShownForm shownForm(const TwoFormList& list, int16_t mode, int version, int gate, bool normalState);

} // namespace kiv::iolist
