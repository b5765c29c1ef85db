// Helpers of the S19 tests: German texts, small files written in code.
#pragma once

#include "shell/texts/lng.h"
#include "tests/common/station_profiles_low.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace s19test {

inline void useGerman() { kivtest::profiles::language(1); }

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Lines joined with CR LF, each ended.
inline QByteArray crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toLatin1() + "\r\n";
    return out;
}

// A data record of the type ("S1", "S2", "S3") at the address with the data bytes.
QString record(const QString& type, quint32 address, const QByteArray& data);
// An S0 record of the text (Windows-1252).
QString s0Record(const QString& text);

} // namespace s19test
