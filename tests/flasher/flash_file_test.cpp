// A real S19 file through the reader and the download: a file for another family starts
// nothing.
#include "tests/common/flash_bus.h"

#include "flasher/download/download_globals.h"
#include "flasher/download/download_port.h"
#include "flasher/download/flash_start.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s19_readers.h"
#include "shell/prompt/prompt.h"
#include "sim/sim_host.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace flashtest;
using namespace kiv::sim;

// Writes an HCS12 file to a temporary folder and passes it to Flash_Start_File, which has to
// return 4, name HCS08 in the error text and leave gCanState at 0.
TEST(FlashFile, ReaderRefusalStartsNothing)
{
    FlashBus fb({kivtest::modsimModule(0x0A0B0C)});
    ASSERT_TRUE(fb.ok()) << fb.error().toStdString();
    kiv::s19::resetS19Readers();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hcs12.s19"));
    // The file really exists and is written in full, so the refusal comes from its content, not
    // from a missing path.
    ASSERT_TRUE(writeS19(path, {QStringLiteral("KIV-Check>>>T100")}, dataRecords(Family::HCS12, 0xC08000, 32)));
    QString file = path, err, s0;
    int16_t script = 0;
    EXPECT_EQ(Flash_Start_File(file, script, err, 1, s0), 4);
    EXPECT_TRUE(err.contains(QStringLiteral("HCS08"))) << err.toStdString();
    EXPECT_EQ(gCanState, 0);

    // An empty file name takes the same exit, code 4 with gCanState still 0.
    QString none, err3;
    EXPECT_EQ(Flash_Start_File(none, script, err3, 1, s0), 4) << "no file and no dialog";
    EXPECT_EQ(gCanState, 0);
}
