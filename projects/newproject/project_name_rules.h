// Pure rules of the new-project dialog: the drawing-number filter, the name prefix of a
// product, the checks of the free part of a project name and the names a copy renames.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace kiv::newproject {

// One entry of the drawing-number list: "number<TAB>description", product + 65536 x index.
struct ZnrEntry {
    QString text;
    int32_t data = 0;
};

struct ZnrFilterResult {
    std::vector<ZnrEntry> entries;
    QStringList faulty; // numbers without four parts, in the order met
};

// The product name less a trailing "_" + capital, or "_" + capital + digit.
QString productBaseName(const QString& productName);

// The parts of a drawing number split at "."; empty when there are not exactly four.
QStringList drawingNumberParts(const QString& number);

// Whether the typed boxes (any case) select the parts 2 to 4 of a drawing number.
bool drawingNumberMatches(const QString& box0, const QString& box1, const QString& box2, const QStringList& parts);

// The drawing numbers of the first count products that the typed boxes select.
ZnrFilterResult filterDrawingNumbers(const ProductList& products, int count, const QString& box0, const QString& box1,
                                     const QString& box2);

// The three boxes for a drawing number, else for the product's first one, else empty.
std::array<QString, 3> drawingNumberBoxes(const QString& number, const PRODUCT_STR* product);

// Whether the product has drawing numbers at all (a product read without any holds one
// empty entry).
bool hasDrawingNumbers(const PRODUCT_STR& product);

// A free part that could leave the chosen folder or is no valid file name: it holds one of
// / \ : * ? " < > |, a control character, or only dots.
bool freePartRefused(const QString& trimmedFreePart);

// The project name: prefix + free part with every blank made "_".
QString projectNameOf(const QString& prefix, const QString& trimmedFreePart);

// A build output of the old name: old + ".s" + a digit + anything (any case).
bool isBuildOutputOf(const QString& oldName, const QString& fileName);

// The family-changed flag of a copy: false when both families are HCS08 ones (2, 6).
bool familyChangedFlag(int16_t oldFamily, int16_t newFamily);

// Whether path lies inside folder (or is it), both made absolute and cleaned.
bool isInsideFolder(const QString& path, const QString& folder);

} // namespace kiv::newproject
