// The section names of the settings file, the key name that writes every key and the read
// default that tells an absent key from a present one.
#pragma once

#include <QString>

namespace kiv::settings {
inline const QString kLngPtnr = QStringLiteral("LngPtnr");
inline const QString kGeneral = QStringLiteral("General");
inline const QString kFlasher = QStringLiteral("Flasher");
inline const QString kEagle = QStringLiteral("Eagle");
inline const QString kProduction = QStringLiteral("Production");
inline const QString kSetItAll = QStringLiteral("SetItAll");
inline const QString kSentinel = QString::fromUtf8("§$%/$%&($/&%$&/$%&§(&%;M:-");
} // namespace kiv::settings
