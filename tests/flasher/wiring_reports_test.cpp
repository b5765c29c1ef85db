// Reports of the flashing through the flasher's own defaults: the S19 readers' ignored ranges
// reach the flasher window's status line, and a download's end plays its sound.
#include "flasher/download/download_port.h"
#include "flasher/download/flasher_window.h"
#include "flasher/protocol/protocol_globals.h"
#include "flasher/s19/s19_readers.h"
#include "tests/common/s19_test_support.h"
#include "shell/helpers/general_helpers.h"
#include "tests/common/state_reset.h"
#include "tests/common/test_paths.h"

#include <gtest/gtest.h>

namespace {
// The list is a function-local static behind a reference because the sound player lambda captures
// nothing; the lambda and the test reach the same list through this function. It outlives the test
// body, so it is cleared before recording.
QStringList& played()
{
    static QStringList p;
    return p;
}
} // namespace

TEST(FlasherWiring, IgnoredRangesReachTheStatusLineAndTheEndOfADownloadIsHeard)
{
    kivtest::resetAllState();
    kivtest::rewireDownload();
    s19test::useGerman();
    QStringList status;
    kiv::download::flasherWindowPort().setStatusPanel = [&](const QString& t) { status << t; };
    gFlasherVisible = 1;

    kivtest::ScratchDir dir;
    const QString path = dir.file("a.s19");
    // 17 bytes from 0x13F0 end at 0x13F0 + 16 = 0x1400, which gives the inclusive range 13F0-1400
    // expected below. The read still has to return 0, so an ignored range is a notice and not an
    // error.
    s19test::writeBytes(path, s19test::crlf({s19test::record("S1", 0x13F0, QByteArray(17, '\x11')),
                                             s19test::record("S1", 0x1900, QByteArray(4, '\x22')), "S9030000FC"}));
    QString err;
    ASSERT_EQ(Read_S19_File_HCS08(path, 2, err), 0) << err.toStdString();
    ASSERT_FALSE(status.isEmpty());
    EXPECT_TRUE(status.join("|").contains("Adresse in S19-Datei ignoriert: 13F0-1400 ")) << status.join("|").toStdString();

    played().clear();
    kiv::helpers::setSoundPlayer([](const QString& alias) { played() << alias; });
    kiv::download::downloadPort().playSound(1);
    kiv::download::downloadPort().playSound(2);
    // Both sides would also match if the aliases were empty, so the next check requires a
    // non-empty first one.
    EXPECT_EQ(played(), (QStringList{kiv::helpers::systemSoundAlias(1), kiv::helpers::systemSoundAlias(2)}));
    EXPECT_FALSE(played()[0].isEmpty());
    kiv::helpers::setSoundPlayer(nullptr);
    gFlasherVisible = 0;
    kivtest::resetAllState();
}
