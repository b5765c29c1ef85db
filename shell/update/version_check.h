// The internet version check: version texts as numbers, the short version text, and the
// judgement of the downloaded version file.
#pragma once

#include "shell/update/update_port.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// A version text as four two-digit groups read as one number ("V1.39.1" gives 1390100);
// a leading "V" or "v" is removed from the caller's variable. An empty text gives 0.
int32_t Version_To_Number(QString& version);
// The version cut before its first component, after the first, whose value is 0 or less
// ("V1.39.0.1" gives "V1.39"); a text of fewer than three components is returned as it is.
QString Version_Trim(const QString& version);
// Reads, deletes and judges the downloaded version file; reports or fills the update dialog.
void Check_Update_Version(QString& path);

namespace kiv::update {

// The largest version file a download stores or the version check reads.
constexpr int64_t kVersionFileLimit = 64 * 1024;

// What a version file's lines call for.
struct VersionVerdict {
    enum class Kind { Report, UpToDate, Silent, Offer };
    Kind kind = Kind::Silent;
    int16_t textId = 0;   // Report: 29, 30 or 31
    UpdateOffer offer;    // Offer
};

// The judgement of the lines against the own version, the skipped version and whether
// the check was asked from the menu (a Report or UpToDate of an automatic check is Silent).
VersionVerdict judgeVersionFile(const QStringList& lines, bool askedFromMenu, const QString& skippedVersion);

// The lines of a text file ("ANSI"); false when it is missing, empty or larger than
// kVersionFileLimit (tooLarge then set).
bool readVersionFile(const QString& path, QStringList& lines, bool* tooLarge = nullptr);

} // namespace kiv::update
