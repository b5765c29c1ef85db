// What the article display shows of gVA (VA mode) or gFA (FA mode): the grid rows, the S19
// file markers, the S0 check text, the edit-frame values and the counter. Building it
// applies the clamps of the display to gVA (CAN bus, KIV codes, not-flashed fields).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kiv::production {

struct GridRow {
    QString title;
    QString value;
    int32_t colour = 0;  // 0x00BBGGRR text colour of the value
    bool bold = false;
};

struct ArticleDisplay {
    std::vector<GridRow> rows;
    QString libText = QStringLiteral("n/a");     // lbLib
    int32_t libBack = 0x8080FF;                  // lbLib back colour
    QString s19Path;                             // the tooltip over row 3 (VA)
    QString stueckzahl;                          // lbStueckzahl
    QString warning;                             // FA: the S/N 0 warning, else empty
    std::vector<std::pair<QString, QString>> texts;  // edit-frame texts by object name
    std::vector<std::pair<QString, bool>> checks;    // edit-frame check boxes by object name
    int blCanPosition = 0;                       // cbBLCANNr
    int kivCodesPosition = 1;                    // cbKIV_Codes ("-1" first)
    bool hwPinsGreen = false;
    QString progBaudCaption;                     // lbProgBaud
    int16_t baudNumber = 0;                      // cbBaudrate selection
    int32_t userBaudRegister = 0;
    QString labelCount;                          // FA: tbLabelCount
    QString labelTooltip;
};

// The grid titles of the mode (8 rows VA, 7 rows FA).
QStringList gridTitles(bool faMode);
// Programmcode_DateTime as stored: "dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm" or ISO 8601.
std::optional<QDateTime> storedFileTime(const QString& text);
// The check details of the decoded S0 texts (file order): the text after "//" of the first
// check record holding it, plus the trimmed texts of the check records after it.
std::optional<QString> s0CheckDetails(const QStringList& texts);
// The display of the current mode's record; without a chosen article (no sales article
// number in VA mode, no part number in FA mode) the rows keep their titles and show nothing.
ArticleDisplay buildArticleDisplay(bool faMode);

} // namespace kiv::production
