// Checking the article editor's values and taking them over into a sales-article record:
// the identity, versions, S19 file with its S0 check (and the offer to add a missing part
// number or revision to the file), baud rate, bootloader identifier, module settings,
// pictures and code count, with one message for everything found wrong.
#pragma once

#include "records/verkaufsartikel.h"
#include "production/articles/article_edit_values.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace kiv::production {

// What the check needs of other parts of production (tests put their own in).
struct ArticleCheckPort {
    // Check_EEPROM_Init_String (text, message): 0 valid, else the reason in the message
    std::function<int16_t(const QString&, QString&)> checkEepromInitString;
};
ArticleCheckPort& articleCheckPort();
void setArticleCheckPort(ArticleCheckPort port);
void resetArticleCheckPort();

// The file date as stored with the article; the Windows stations read the same form.
QString s19FileDateText(const QDateTime& modified);
inline constexpr const char* kNoFileDate = "31.12.2099 23:59";

struct ArticleCheckResult {
    int16_t status = 0;          // 0 valid, 6 invalid (shown), 20/21 a declined S0 addition
    QString message;             // what was shown (or would have been, for 20 and 21)
    VERKAUFSARTIKEL_STR record;
    QStringList hwVersions;      // the parsed lists of the edited article (the station's
    QStringList blVersions;      // lists change only when the saved article is loaded)
};

// VerkaufsdatenToStruct over the edit values. userBaudRegister is the window's register of
// a user-defined program baud rate. Questions and the message go through the prompt.
ArticleCheckResult VerkaufsdatenToStruct(const ArticleEditValues& values, int32_t userBaudRegister);

// The drawing-number form 1.xxx.xxx.xx (word characters, any case).
bool drawingNumberValid(const QString& text);

} // namespace kiv::production
