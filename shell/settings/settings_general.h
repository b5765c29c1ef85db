// The settings of section General of the settings file.
#pragma once

#include "platform/state/global_list.h"

#include <QDate>
#include <QString>

// The date that stands for "never" (30 December 1899).
inline QDate kZeroDate() { return QDate(1899, 12, 30); }

#define KIV_SETTINGS_GENERAL_GLOBALS(X)                                                          \
    X(QString, gCheckUpdateSkip) /* CheckUpdateSkip */                                           \
    X(QDate, gCheckUpdateRecent, kZeroDate()) /* CheckUpdateRecent; kZeroDate when never */      \
    X(QString, gProductShareRoot) /* ProductShareRoot: root of the product file share (empty) */

KIV_DECLARE_GLOBALS(KIV_SETTINGS_GENERAL_GLOBALS)
