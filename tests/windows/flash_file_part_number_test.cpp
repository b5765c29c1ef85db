// A real S19 file through the reader, the checks and the download: the part number the
// user accepts lands in the file's check text through the S0 check update the program binds,
// and the module holds the file's data.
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
