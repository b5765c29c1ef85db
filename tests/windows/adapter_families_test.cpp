// The adapter numbers every check takes: the settings read, /INTERFACE, the menu's adapter
// prompt and entry check, the main menu's settings items and the access layer's open.
// Only 0, 1, 2, 3, 5 and 8 name a family, each of them everywhere.
#include "tests/shell/settings_fixture.h"
#include "shell/settings/settings_read.h"
#include "shell/command_line/command_line_parse.h"

#include "can/adapters/driver_library.h"
#include "can/can_access.h"
#include "windows/main/main_caption.h"
#include "windows/main/menu_actions.h"
#include "tests/common/station_profiles.h"
#include "shell/settings/settings_flasher.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <map>
#include <set>

namespace {

const std::set<int> kFamilies = {0, 1, 2, 3, 5, 8};

// The numbers tried: around every family, far off and at the 16-bit edges.
std::vector<int> numbersTried()
{
    std::vector<int> out;
    for (int n = -3; n <= 40; ++n)
        out.push_back(n);
    for (int n : {99, 255, 256, 1000, 32767, -32768})
        out.push_back(n);
    return out;
}

class AdapterFamilies : public SettingsTest {};

} // namespace

TEST_F(AdapterFamilies, EveryCheckAcceptsTheFamilyNumbersAndNoOther)
{
    kivtest::profiles::language(2);
    QTemporaryDir noDrivers;
    for (int n : numbersTried()) {
        SCOPED_TRACE(n);
        const bool family = kFamilies.count(n) != 0;

        // The settings file: another number reads as 5.
        SetUp();
        writeIni(QByteArray("[Flasher]\r\nCanInterface=") + QByteArray::number(n) + "\r\n");
        Read_Config();
        EXPECT_EQ(gCanInterface, family ? n : 5);
        TearDown();

        // The command line: another number ends a flashing run with 80.
        SetUp();
        kiv::shell::setProgramFolders(dir.path());
        QDir(dir.path()).mkpath("DATA");
        for (const char* f : {"a.s19", "DATA/IO_DEF_Modul.MDB"})
            QFile(dir.file(f)).open(QIODevice::WriteOnly);
        kiv::cmdline::resetCommandLine();
        const auto out = kiv::cmdline::parseArguments(kiv::cmdline::splitCommandLine(
            "/FLASH_CMD /S19_FILE " + dir.file("a.s19") + " /INTERFACE " + QString::number(n)));
        EXPECT_EQ(out.code, family ? 0 : 80);
        if (family) {
            EXPECT_EQ(gCmdInterface, n);
        }
        kiv::cmdline::resetCommandLine();
        TearDown();

        // The menu's entry check and prompt.
        const kiv::menu::MissingLibraries none{};
        EXPECT_EQ(kiv::menu::checkAdapterEntry(QString::number(n), none).isEmpty(), family);
        EXPECT_EQ(kiv::menu::adapterPrompt(none).contains(QRegularExpression(
                      QStringLiteral("(^|\\n)%1 = ").arg(n))), family);

        // The access layer: a family tests its driver library (missing here) and names it;
        // another number opens nothing and says nothing; close gives 6 for it.
        gCanInterface = int16_t(n);
        kiv::can::setDriverFolder(noDrivers.path());
        int16_t channel = 0;
        QString err;
        int32_t actual = 0;
        EXPECT_EQ(CAN_Interface_Start(0x001C, channel, err, actual), 2);
        EXPECT_EQ(err.contains(QStringLiteral(".so")), family) << err.toStdString();
        EXPECT_EQ(CAN_Interface_Close(channel) == 6, !family || n == 8);
        kiv::can::setDriverFolder({});
    }
}

TEST_F(AdapterFamilies, TheMenuTakesNumbersBetweenNeighbouringFamiliesOnly)
{
    const kiv::menu::MissingLibraries none{};
    struct Case { const char* entry; bool taken; } cases[] = {
        {"0.5", true}, {"2.5", true}, {"2.7", true}, {"3.2", false}, {"3.5", false}, {"4.5", false},
        {"5.0", true}, {"5.5", false}, {"7.9", false}, {"8", true}, {"-0.3", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kiv::menu::checkAdapterEntry(QString::fromLatin1(c.entry), none).isEmpty(), c.taken) << c.entry;
}

TEST_F(AdapterFamilies, EachSettingsWindowItemShowsWithItsFamilyOnly)
{
    const std::map<QString, int> items = {{"mCANApiEinstellen", 1}, {"mSetCanBasic", 5}, {"mSetVectorXL", 8}};
    for (int n : numbersTried()) {
        kiv::menu::MenuInputs in;
        in.canInterface = n;
        std::map<QString, bool> visible;
        for (const kiv::menu::MenuChange& c : kiv::menu::menuChanges(in, {}))
            if (items.count(c.item) && c.property == kiv::menu::MenuChange::Visible)
                visible[c.item] = c.value.toBool();
        for (const auto& [item, family] : items)
            EXPECT_EQ(visible[item], n == family) << item.toStdString() << " with " << n;
    }
}
