// A script embedded into an S19 file runs when the built program flashes that file from
// the command line: the script scans and downloads its carrier into the simulated module.
#include "scripts/script_append_s19.h"
#include "shell/prompt/prompt.h"
#include "tests/common/flash_cmd_rig.h"
#include "tests/scripts/script_test_support.h"

#include <QFile>

namespace {

TEST(ScriptEmbeddedRun, TheEmbeddedScriptFlashesItsCarrier)
{
    flashcmd::Rig rig;
    ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
    kivtest::resetScriptState();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) {
        kiv::prompt::Answer a;
        a.button = kiv::prompt::Ok;
        return a;
    });
    rig.writeFile("app.s19", flashcmd::s1File(0x1900, 256));
    const QString carrier = rig.file("app.s19");
    const auto o = kivtest::parseScriptText(QStringLiteral("SCAN_ALL\r\n# then the carrier\r\nDOWNLOAD ") + carrier);
    ASSERT_EQ(o.result, 0) << o.errorText.toStdString();
    QString target = carrier;
    int16_t quiet = 1;
    int16_t skip = 0;
    ASSERT_EQ(Script_Automat_Append_S19(target, quiet, skip), 0);
    kiv::prompt::clearScriptedHandler();
    kivtest::resetScriptState();

    ASSERT_TRUE(rig.startSim({})) << rig.error().toStdString();
    const flashcmd::RunResult r = rig.run({"/FLASH_CMD", "/S19_FILE", "@/app.s19"}, 20000);
    EXPECT_TRUE(r.finished) << r.standardError.toStdString();
    EXPECT_EQ(r.exitCode, 0) << r.standardError.toStdString();
    ASSERT_TRUE(rig.stopSim());
    EXPECT_EQ(rig.simFlash(0), flashcmd::s1Image(0x1900, 256));
}

} // namespace
