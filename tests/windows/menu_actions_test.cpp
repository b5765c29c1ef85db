// Tool actions of the main menu driven through scripted prompt answers.
#include "windows/main/menu_actions.h"
#include "can/can_globals.h"
#include "shell/helpers/batch_exit.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include "tests/common/test_paths.h"

#include <QFile>
#include <deque>
#include <gtest/gtest.h>

using namespace kiv::menu;
namespace P = kiv::prompt;

namespace {

// Answers the prompts in order: a text (or nullopt = cancel) for inputs, a button for boxes.
struct Script {
    std::deque<std::optional<QString>> inputs;
    std::deque<int> buttons;
    // Inputs and boxes mixed, in the order they came: after one refused input, asked[1] is the box
    // and asked[2] the second input.
    std::vector<P::Request> asked;
};

// Runs menu actions without a user or real tools. Each test binds just the port functions its
// action needs and queues the answers; the handler records every request before answering it.
struct MenuActions : ::testing::Test {
    Script script;
    kivtest::ScratchDir dir;
    // The setting names handed to saveConfig, in order; the values are not recorded.
    std::vector<QString> saved;
    void SetUp() override
    {
        toolPort() = ToolPort{};
        toolPort().saveConfig = [this](const QString& key) { saved.push_back(key); return 0; };
        P::setScriptedHandler([this](const P::Request& r) {
            script.asked.push_back(r);
            P::Answer a;
            if (r.kind == P::Request::Kind::Input) {
                if (!script.inputs.empty()) {
                    a.text = script.inputs.front();
                    script.inputs.pop_front();
                }
            } else {
                // With no button left the answer is Cancel, so a retry loop that asks more often
                // than a test expects ends instead of running forever.
                a.button = script.buttons.empty() ? P::Cancel : script.buttons.front();
                if (!script.buttons.empty())
                    script.buttons.pop_front();
            }
            return a;
        });
    }
    void TearDown() override
    {
        // The handler and the port functions hold references to this fixture and to locals of the
        // test body, so both must be gone before another test runs.
        P::clearScriptedHandler();
        toolPort() = ToolPort{};
    }
    // Leaves out the inputs, so an index here differs from one into asked.
    std::vector<QString> boxTexts() const
    {
        std::vector<QString> t;
        for (const P::Request& r : script.asked)
            if (r.kind == P::Request::Kind::MessageBox)
                t.push_back(r.text);
        return t;
    }
    // Makes an empty file; the actions under test look at its name or at whether it exists.
    void touch(const QString& name)
    {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
};

MissingLibraries none() { return MissingLibraries{}; }

} // namespace

TEST(MenuEntries, NumbersAndRounding)
{
    EXPECT_EQ(numericEntry(" 3 ").value(), 3.0);
    EXPECT_EQ(numericEntry("2.5").value(), 2.5);
    EXPECT_FALSE(numericEntry("").has_value());
    EXPECT_FALSE(numericEntry("2,5x").has_value());
    // Rejected explicitly, as Qt's own number conversion accepts inf.
    EXPECT_FALSE(numericEntry("inf").has_value());
    // Halves go to the even neighbour: 2.5 gives 2, but 3.5 gives 4.
    EXPECT_EQ(roundEven(2.5), 2);
    EXPECT_EQ(roundEven(3.5), 4);
    EXPECT_EQ(roundEven(0.4), 0);
    EXPECT_EQ(roundEven(2.6), 3);
}

TEST(MenuEntries, AdapterEntryChecks)
{
    const MissingLibraries sieMissing = {"libsieca132.so"};
    const MissingLibraries wrapMissing = {"libxl_driver_wrap.so"};
    // The entry is rounded before it is judged. 3.5 becomes 4 and is refused like 4, while 2.5
    // becomes 2, passes, and needs the library of adapter 2. A missing library only matters to the
    // adapter that uses it, so 5 passes where 8 is refused.
    struct Case { QString entry; MissingLibraries missing; QString message; } cases[] = {
        {"4", none(), LNG_Get_Text(2399)},
        {"-1", none(), LNG_Get_Text(2399)},
        {"3.5", none(), LNG_Get_Text(2399)},
        {"2.5", none(), ""},
        {"", none(), LNG_Get_Text(2337)},
        {"  ", none(), LNG_Get_Text(2337)},
        {"zwei", none(), LNG_Get_Text(2338)},
        {"2", sieMissing, LNG_Get_Text(2339) + "libsieca132.so" + LNG_Get_Text(2340)},
        {"2.5", sieMissing, LNG_Get_Text(2339) + "libsieca132.so" + LNG_Get_Text(2340)},
        {"8", wrapMissing, LNG_Get_Text(2400) + "libxl_driver_wrap.so" + LNG_Get_Text(2401)},
        {"5", wrapMissing, ""},
        {"8", none(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkAdapterEntry(c.entry, c.missing), c.message) << c.entry.toStdString();
    EXPECT_TRUE(adapterPrompt(sieMissing).contains("2 = SIE (libsieca132.so - not found)"));
    EXPECT_TRUE(adapterPrompt(wrapMissing).contains(
        "8 = Vector XL Driver Library(libvxlapi.so, libxl_driver_wrap.so - not found)"));
}

TEST(MenuEntries, ProductionWeekEntries)
{
    struct Case { QString entry; KwEntry kind; QString after; } cases[] = {
        {"", KwEntry::Today, ""},
        {"ab", KwEntry::Code, "AB"},
        {"A1", KwEntry::Invalid, "A1"},
        {"abc", KwEntry::Invalid, "abc"},
        {"31.02.2025", KwEntry::Invalid, "31.02.2025"},
        {"28.02.2025", KwEntry::Date, "28.02.2025"},
        {"1.3.2025", KwEntry::Date, "1.3.2025"},
    };
    for (const Case& c : cases) {
        // classifyKwEntry changes its argument, so it gets a copy. Only a two-letter code is
        // altered, ab to AB; dates and refused entries keep their spelling, which lets the dialog
        // offer them again.
        QString e = c.entry;
        EXPECT_EQ(classifyKwEntry(e), c.kind) << c.entry.toStdString();
        EXPECT_EQ(e, c.after);
    }
}

TEST_F(MenuActions, AdapterLoopRetriesUntilAValidEntryAndEndsOnCancel)
{
    // 4 is refused, Retry asks again, and 2.5 rounds to 2: input, box, input make the three
    // requests.
    script.inputs = {"4", "2.5"};
    script.buttons = {P::Retry};
    EXPECT_EQ(chooseAdapter(3, none()), 2);
    ASSERT_EQ(script.asked.size(), 3u);
    EXPECT_EQ(script.asked[0].defaultText, "3");
    EXPECT_EQ(script.asked[0].title, LNG_Get_Text(2336));
    EXPECT_EQ(script.asked[1].text, LNG_Get_Text(2399));
    // The low four bits of a box style hold its button set; the icon lies in the next bits.
    EXPECT_EQ(script.asked[1].style & 0x0F, P::RetryCancel);
    // The second input offers the adapter passed in, not the refused 4.
    EXPECT_EQ(script.asked[2].defaultText, "3");

    script = {};
    script.inputs = {""};
    script.buttons = {P::Cancel};
    EXPECT_FALSE(chooseAdapter(0, none()).has_value());
    script = {};
    script.inputs = {std::nullopt};
    EXPECT_FALSE(chooseAdapter(0, none()).has_value());
    // Cancelling the input ends the loop at once, with no box; an empty entry above still brought
    // one.
    EXPECT_EQ(script.asked.size(), 1u);
}

TEST_F(MenuActions, ProductionWeekDialogOffersThePreviousEntryAndShowsTheConversion)
{
    std::vector<QString> converted;
    // Stands in for the conversion and answers a code with a date and anything else with XY, so
    // the box text shows which way was taken.
    toolPort().kwCodeConvert = [&](QString& e) {
        converted.push_back(e);
        return e == "AB" ? QString("06.01.2025") : QString("XY");
    };
    script.inputs = {"A1", "ab"};
    script.buttons = {P::Retry, P::Ok};
    kwCodeDialog();
    // A1 was refused before the conversion, and ab reaches it in capitals.
    ASSERT_EQ(converted, (std::vector<QString>{"AB"}));
    // Here the retry offers the refused entry again, unlike the adapter choice.
    EXPECT_EQ(script.asked[2].defaultText, "A1");
    std::vector<QString> boxes = boxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0], LNG_Get_Text(2381));
    EXPECT_EQ(boxes[1], "AB: \n" + LNG_Get_Text(2382) + "06.01.2025" + LNG_Get_Text(2383) + "2)");

    script = {};
    script.inputs = {"15.12.2025"};
    script.buttons = {P::Ok};
    kwCodeDialog();
    EXPECT_EQ(boxTexts().back(), "15.12.2025:\nCode = XY");
    EXPECT_EQ(script.asked.back().title, "mKW_Code");
}

TEST_F(MenuActions, UserlibExportIntoAFolderWithOneExistingFile)
{
    touch("os_io_tables.h");
    std::vector<QString> written;
    toolPort().browseForFolder = [&](const QString&, const QString&) { return dir.path(); };
    toolPort().saveTableFile = [&](const QString& f, const QString&, QString&) {
        written.push_back(f);
        return true;
    };
    // lib is the version in force and last the one chosen at the previous export. With last at 0
    // the input offers lib, 4; the next export offers the 3 chosen here.
    int16_t lib = 4, last = 0;
    QString folder;
    script.inputs = {"9", "3"};
    // Retry follows the refused 9, No answers the question about overwriting. The question names
    // only files already in the folder.
    script.buttons = {P::Retry, P::No};
    exportUserlib(lib, last, 3, folder, "/projekt");
    EXPECT_TRUE(script.asked[0].text.contains(LNG_Get_Text(2378)));
    EXPECT_EQ(script.asked[0].defaultText, "4");
    EXPECT_EQ(boxTexts()[0], LNG_Get_Text(2373) + "4" + LNG_Get_Text(2374));
    QString question = boxTexts()[1];
    EXPECT_TRUE(question.endsWith("\nos_io_tables.h\n")) << question.toStdString();
    EXPECT_FALSE(question.contains("can_db_tables"));
    EXPECT_TRUE(written.empty());
    // Folder and chosen version are remembered although No kept the tables from being written.
    EXPECT_EQ(folder, dir.path());
    EXPECT_EQ(saved, (std::vector<QString>{"ExportUserlibFolder"}));
    EXPECT_EQ(lib, 4);
    EXPECT_EQ(last, 3);

    // Next export offers the last choice; Yes writes all five in order with the chosen version.
    int16_t versionWhileWriting = -1;
    toolPort().saveTableFile = [&](const QString& f, const QString& path, QString&) {
        written.push_back(f);
        // lib is captured by reference, so this catches the version during the writing: 2, while
        // lib is back at 4 after the call.
        versionWhileWriting = lib;
        EXPECT_EQ(path, dir.file(f));
        return true;
    };
    script = {};
    script.inputs = {"2"};
    script.buttons = {P::Yes, P::Ok};
    exportUserlib(lib, last, 5, folder, "/projekt");
    EXPECT_EQ(script.asked[0].defaultText, "3");
    EXPECT_EQ(written, std::vector<QString>(userlibFiles().begin(), userlibFiles().end()));
    EXPECT_EQ(versionWhileWriting, 2);
    EXPECT_EQ(lib, 4);
    EXPECT_EQ(last, 2);
}

// "Saved" only for what was saved: a table its writer refused is named with the writer's
// reason, and with the note that the file that was there is gone.
TEST_F(MenuActions, UserlibExportNamesWhatWasNotSaved)
{
    touch("can_db_tables.c");
    touch("os_io_tables.h");
    toolPort().browseForFolder = [&](const QString&, const QString&) { return dir.path(); };
    // Plays two kinds of failure. Both return false with a reason; they differ in whether the old
    // file is still there afterwards, and the report must tell them apart.
    toolPort().saveTableFile = [&](const QString& f, const QString& path, QString& why) {
        if (f == "can_db_tables.c") { // refused: the writer takes the old file away
            QFile::remove(path);
            why = "CAN-Block X: Name doppelt";
            return false;
        }
        if (f == "os_io_tables.h") { // could not be written: the old file stays
            why = "Zugriff verweigert";
            return false;
        }
        return true;
    };
    int16_t lib = 4, last = 0;
    QString folder;
    script.inputs = {"4"};
    script.buttons = {P::Yes, P::Ok};
    exportUserlib(lib, last, 0, folder, "/projekt");
    const QString report = boxTexts().back();
    EXPECT_FALSE(report.contains(LNG_Get_Text(2411))) << report.toStdString();
    // The three tables that were written are listed first. Only can_db_tables.c gets the note from
    // text 4203, as its old file is gone; os_io_tables.h gets the bare reason.
    EXPECT_EQ(report, LNG_Get_Text(4200).arg(dir.path(), "can_db_tables.h, os_io_tables.c, modulhardwarecode.c") + "\n\n"
                          + LNG_Get_Text(4202) + "\n" + LNG_Get_Text(4203).arg("can_db_tables.c")
                          + ": CAN-Block X: Name doppelt\nos_io_tables.h: Zugriff verweigert\n\n" + LNG_Get_Text(4204));
    // Masks the icon bits of the style: a partial failure is shown with an exclamation mark.
    EXPECT_EQ(script.asked.back().style & 0x70, int(P::Exclamation));

    // nothing saved at all
    toolPort().saveTableFile = [&](const QString&, const QString&, QString& why) {
        why = "x";
        return false;
    };
    script = {};
    script.inputs = {"4"};
    // os_io_tables.h is still in the folder, so the overwrite question comes again and takes the
    // Yes.
    script.buttons = {P::Yes, P::Ok};
    exportUserlib(lib, last, 0, folder, "/projekt");
    EXPECT_TRUE(boxTexts().back().startsWith(LNG_Get_Text(4201).arg(dir.path()) + "\n\n" + LNG_Get_Text(4202)))
        << boxTexts().back().toStdString();
}

TEST_F(MenuActions, UserlibExportWithoutFolderStillRestoresTheVersion)
{
    // An empty path means that no folder was chosen. The old folder stays and nothing is saved,
    // yet the version choice is kept in last and lib returns to 6.
    toolPort().browseForFolder = [](const QString&, const QString&) { return QString(); };
    int16_t lib = 6, last = 0;
    QString folder = "/alt";
    script.inputs = {"1"};
    exportUserlib(lib, last, 0, folder, "/projekt");
    EXPECT_EQ(lib, 6);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(folder, "/alt");
    EXPECT_TRUE(saved.empty());
}

TEST_F(MenuActions, DatabasePathsTakeOnlyValidChoices)
{
    int refreshed = 0;
    toolPort().refreshCaption = [&] { ++refreshed; };
    toolPort().openFile = [&](const FileChoice& c) {
        EXPECT_EQ(c.filter, "MDB-Datei (*.mdb) | *.mdb");
        return std::optional<QString>(dir.file("neu.mdb"));
    };
    // Any result but 0 counts as a failed check in these tests; 3 here leads to the refusal and 0
    // below to acceptance.
    toolPort().checkWerksdatenbank = [](const QString&) { return 3; };
    QString path = "/alt.mdb";
    int16_t ok = 0;
    script.buttons = {P::Ok};
    chooseWerksdatenbank(path, ok);
    EXPECT_EQ(path, "/alt.mdb");
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(boxTexts().at(0), "Werksdatenbank ist falsch. Sie hat nicht die erwartete Struktur!");
    // The setting is saved and the caption refreshed even though the file was refused; path and ok
    // stay as they were.
    EXPECT_EQ(saved, (std::vector<QString>{"Werksdatenbank"}));
    EXPECT_EQ(refreshed, 1);

    toolPort().checkIdnrVerwaltung = [](const QString&) { return 0; };
    chooseLogdatenbank(path, ok);
    EXPECT_EQ(path, dir.file("neu.mdb"));
    // Success is stored as -1, not 1.
    EXPECT_EQ(ok, -1);
    EXPECT_EQ(saved.back(), "Logdatenbank");

    toolPort().openFile = [](const FileChoice&) { return std::optional<QString>(); };
    chooseWerksdatenbank(path, ok);
    // Still the two entries from before: a cancelled file dialog saves nothing.
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(MenuActions, OldLogFolderNeedsALogDatabase)
{
    toolPort().browseForFolder = [&](const QString&, const QString&) { return dir.path(); };
    QString path = "/alt";
    int16_t ok = 0;
    script.buttons = {P::Ok};
    chooseLogdatenbankOldPath(path, ok);
    EXPECT_EQ(boxTexts().at(0), LNG_Get_Text(2302));
    EXPECT_EQ(path, "/alt");
    EXPECT_TRUE(saved.empty());
    // One file with this name ending turns the same folder from refused into accepted.
    touch("123456_Logdaten.mdb");
    chooseLogdatenbankOldPath(path, ok);
    EXPECT_EQ(path, dir.path());
    EXPECT_EQ(ok, -1);
    EXPECT_EQ(saved, (std::vector<QString>{"LogdatenbankOldPath"}));
}

TEST_F(MenuActions, SpecificBlockNeedsExactlyGraphCode)
{
    std::vector<QString> generated;
    toolPort().generateSpecificDevice = [&](const QString& p) { generated.push_back(p); };
    // Captured by reference below, so a new value changes what the file dialog returns next.
    QString chosen = "/p/Graph_code.c";
    toolPort().openFile = [&](const FileChoice&) { return std::optional<QString>(chosen); };
    script.buttons = {P::Ok, P::Ok};
    specificBlock("/p");
    // The comparison is case-sensitive: Graph_code.c is refused, graph_code.c goes to the
    // generator.
    EXPECT_TRUE(generated.empty());
    EXPECT_EQ(boxTexts().back(), LNG_Get_Text(2301));
    chosen = "/p/graph_code.c";
    script.buttons = {P::Ok};
    specificBlock("/p");
    EXPECT_EQ(generated, (std::vector<QString>{"/p/graph_code.c"}));
}

TEST_F(MenuActions, EagleVersionLoop)
{
    // 8 and the empty entry are refused with different texts, then 5 is accepted.
    script.inputs = {"8", "", "5"};
    script.buttons = {P::Retry, P::Retry};
    EXPECT_EQ(askEagleVersion(), 5);
    EXPECT_EQ(boxTexts(), (std::vector<QString>{LNG_Get_Text(2405), LNG_Get_Text(2363)}));
    EXPECT_EQ(script.asked[0].defaultText, "7");
    script = {};
    script.inputs = {std::nullopt};
    EXPECT_FALSE(askEagleVersion().has_value());
}

TEST(MenuEntries, AdapterChoiceFindsTheDriverLibrariesOfTheProgramFolder)
{
    // This test runs without the fixture, so it keeps the port itself and puts it back at the end.
    const ToolPort saved = toolPort();
    // Binds the real library check, which looks in the folder set by setDriverFolder.
    toolPort().checkDll = [](const QString& library) { return int(Check_Dll(library)); };
    kiv::can::setDriverFolder(kivtest::binDir());
    MissingLibraries missing = testAdapterLibraries();
    // The text after << is only evaluated on failure, so begin() is not read from an empty set.
    EXPECT_TRUE(missing.empty()) << missing.begin()->toStdString();
    for (int i : {0, 1, 2, 3, 5, 8})
        EXPECT_EQ(checkAdapterEntry(QString::number(i), missing), "") << i;
    EXPECT_FALSE(adapterPrompt(missing).contains("3 = PCAN Light PCI (libpcan_pci.so - not found)"));

    // the same program folder without the Sontheim library
    kivtest::ScratchDir dir;
    for (const char* lib : {"libpcan_usb.so", "libpcan_pci.so", "libpcanbasic.so"})
        ASSERT_TRUE(QFile::copy(kivtest::binDir() + "/" + lib, dir.file(lib)));
    kiv::can::setDriverFolder(dir.path());
    // The set is a snapshot of one folder and must be built again after the folder changes.
    missing = testAdapterLibraries();
    EXPECT_TRUE(missing.count("libsieca132.so"));
    EXPECT_FALSE(missing.count("libpcan_usb.so"));
    EXPECT_TRUE(adapterPrompt(missing).contains("2 = SIE (libsieca132.so - not found)"));
    EXPECT_EQ(checkAdapterEntry("2", missing), LNG_Get_Text(2339) + "libsieca132.so" + LNG_Get_Text(2340));
    // The driver folder is a process-wide setting, so the scratch folder must not stay in it after
    // this test.
    kiv::can::setDriverFolder(QString());
    toolPort() = saved;
}
