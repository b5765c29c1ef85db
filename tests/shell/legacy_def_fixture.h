// The legacy binary settings file's tests: a record made in code and the scratch folder it
// is written to.
#pragma once

#include "records/graph_records.h"
#include "shell/settings/legacy_def.h"
#include "tests/shell/settings_fixture.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>

// A legacy record made in code, field by field at their offsets.
class DefRecord {
public:
    // The record starts as blanks, the padding of its text fields. The number fields must then be
    // zeroed, because two blanks read as a 16-bit number would give 0x2020, or 8224.
    DefRecord() : m_bytes(kLegacyDefRecordSize, ' ')
    {
        for (int at : {0, 2, 4, 156, 158, 184, 891, 893, 1130})
            integer(at, 0);
        for (int at : {160, 164, 168, 172, 176, 180})
            longValue(at, 0);
        // This single byte lies directly behind the 200-character text at 436, since 436 + 200 =
        // 636.
        m_bytes[636] = 0;
    }
    // Overwrites two bytes in place, low byte first. The offset is not checked, so at + 2 must
    // stay within the record.
    DefRecord& integer(int at, int16_t v)
    {
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    DefRecord& longValue(int at, int32_t v)
    {
        qToLittleEndian(v, m_bytes.data() + at);
        return *this;
    }
    DefRecord& text(int at, int size, const QByteArray& t)
    {
        // Cut or padded to exactly size bytes, so the replacement keeps the record length and all
        // later offsets: "VA-7" in a field of 10 gets six blanks.
        QByteArray padded = t.left(size);
        padded.append(QByteArray(size - padded.size(), ' '));
        m_bytes.replace(at, size, padded);
        return *this;
    }
    const QByteArray& bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

class LegacyDef : public SettingsTest {
protected:
    void SetUp() override
    {
        // Has to come first, because it resets the global state and would undo the values set
        // below.
        SettingsTest::SetUp();
        gDefFileName = QStringLiteral("KIV_Tevarin.def");
        gErrorHandlersOn = true;
        gProjectPath = dir.file("builtin/projects");
        QDir().mkpath(dir.file("projects/a"));
    }
    QString def() const { return dir.file("KIV_Tevarin.def"); }
    void writeDef(const QByteArray& bytes)
    {
        QFile f(def());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returned by value, so a test can chain further calls that overwrite single fields without
    // touching other tests.
    DefRecord typical() const
    {
        DefRecord r;
        r.integer(2, 0x011C)
            .text(6, 150, "/opt/eagle/bin")
            .integer(156, 3)
            .integer(158, 0)
            .longValue(160, 1)
            .longValue(164, 0)
            .longValue(168, 0x7F0)
            .text(186, 200, "  " + QFile::encodeName(dir.file("werk.mdb")))
            .text(436, 200, "/old/logs")
            .text(637, 200, QFile::encodeName(dir.file("projects")))
            .text(887, 4, "    ")
            .integer(891, 4)
            .text(895, 10, "VA-7")
            .text(905, 15, "editor")
            .text(920, 200, "/data/log.mdb")
            .text(1120, 10, "FA-9")
            .integer(1130, 5)
            .text(1132, 255, "/scripts");
        return r;
    }
};
