// A real S19 file through the reader, the checks and the download: the part number the
// user accepts lands in the file's check text, and the module holds the file's data.
#include "tests/common/flash_bus.h"

#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_readers.h"
#include "shell/prompt/prompt.h"
#include "sim/sim_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace flashtest;
using namespace kiv::sim;

namespace {

QByteArray lineOf(const Record& r)
{
    const QByteArray b = blockOf(r);
    return b.left(2) + b.mid(2).toHex().toUpper() + "\r\n";
}

bool writeS19(const QString& path, const QStringList& s0Texts, const std::vector<Record>& records)
{
    QByteArray text;
    for (const QString& t : s0Texts) {
        QString rec;
        s19_Generate_S0(t, rec);
        text += rec.toLatin1() + "\r\n";
    }
    for (const Record& r : records)
        text += lineOf(r);
    text += "S9030000FC\r\n";
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

TEST(FlashFile, AcceptedPartNumberIsAddedToTheFile)
{
    ModuleConfig c = kivtest::modsimModule(0x0A0B0C);
    c.partNumber = QStringLiteral("T100");
    FlashBus fb({c});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    kiv::s19::resetS19Readers();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prog.s19"));
    auto records = dataRecords(Family::HCS08, 0x1900, 64);
    records.push_back({1, 0xC000, QByteArray(16, 0x22)});   // outside the windows: left out
    ASSERT_TRUE(writeS19(path, {QStringLiteral("KIV-Check>>>T200 // test")}, records));

    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) {
        kiv::prompt::Answer a;
        a.button = 1;
        a.checked = true;
        if (r.kind == kiv::prompt::Request::Kind::Input)
            a.text = QStringLiteral("7418");
        return a;
    });
    gFlasherVisible = 1;
    QString file = path, err, s0;
    int16_t script = 0;
    ASSERT_EQ(Flash_Start_File(file, script, err, 1, s0), 0) << err.toStdString();
    ASSERT_TRUE(fb.runToEnd());
    EXPECT_EQ(gDownloadResult, 1) << fb.log().toStdString();
    EXPECT_EQ(fb.flash(), imageOf(Family::HCS08, records));
    EXPECT_EQ(fb.flash().count(0xC000), 0u);
    EXPECT_TRUE(fb.log().contains(QStringLiteral(" Check Teilenummer T100 Done"))) << fb.log().toStdString();

    QStringList s0Lines;
    ASSERT_EQ(s19_Read_S0(path, s0Lines), 0);
    QString err2, baud;
    ASSERT_EQ(s19_Parse_S0_Info(path, err2, baud), 0);
    EXPECT_EQ(gS0Tnr, (QStringList{"T200", "T100"}));
}

TEST(FlashFile, ReaderRefusalStartsNothing)
{
    FlashBus fb({kivtest::modsimModule(0x0A0B0C)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    kiv::s19::resetS19Readers();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hcs12.s19"));
    ASSERT_TRUE(writeS19(path, {QStringLiteral("KIV-Check>>>T100")}, dataRecords(Family::HCS12, 0xC08000, 32)));
    QString file = path, err, s0;
    int16_t script = 0;
    EXPECT_EQ(Flash_Start_File(file, script, err, 1, s0), 4);
    EXPECT_TRUE(err.contains(QStringLiteral("HCS08"))) << err.toStdString();
    EXPECT_EQ(gCanState, 0);

    QString none, err3;
    EXPECT_EQ(Flash_Start_File(none, script, err3, 1, s0), 4) << "no file and no dialog";
    EXPECT_EQ(gCanState, 0);
}
