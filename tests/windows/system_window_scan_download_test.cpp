// The system window's scan, participant list and download controls: progress and log,
// cancel, the trace while a scan runs and a window closed in the middle of a download.
#include "tests/windows/system_window_controls_fixture.h"

#include "flasher/download/flash_start.h"
#include "flasher/module_data/module_data.h"
#include "flasher/selection/selection_globals.h"
#include "production/production_log.h"
#include "production/screenshot/production_screenshot.h"
#include "shell/helpers/path_helpers.h"
#include "tests/common/sql_script.h"
#include "shell/settings/settings_flasher.h"
#include "shell/settings/settings_stores.h"

#include <algorithm>

using namespace swcontrols;
using kiv::prompt::Request;

namespace {

// Checks the state the fixture's load leaves behind, before any click or scan has changed a
// control or a global.
TEST_F(SystemWindowControls, LoadsWithItsTextsTimersAndTheBaudOfTheSettings)
{
    EXPECT_EQ(w->windowTitle(), LNG_Get_Text(1851));
    EXPECT_EQ(w->cdCancel->text(), QStringLiteral("&Abbrechen"));
    EXPECT_EQ(w->cdSearchModule->text(), QStringLiteral("Modul suchen"));
    EXPECT_EQ(w->frModuleSelect->title(), QStringLiteral("Select Modul :"));
    EXPECT_TRUE(w->tiCanPoll->isActive());
    // The poll timer drives the automaton, so this interval sets how soon a scan or download takes
    // its next step.
    EXPECT_EQ(w->tiCanPoll->interval(), 10);
    EXPECT_FALSE(w->tiSearchModule->isActive());
    EXPECT_FALSE(w->TiReFlash->isActive());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->cbBaudrate->count(), kCanBaudRows);
    // 5 is a baud number, not a row; rowOf translates it to the position in the list.
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(5));
    EXPECT_EQ(w->cbBaudrate->currentData().toInt(), gPeakBaudRate);
    // The user row carries a marker as its data and not a bit timing code, so code that reads
    // currentData has to treat this row separately.
    EXPECT_EQ(w->cbBaudrate->itemData(kCanBaudUserRow).toInt(), kCanBaudUserMarker);
    EXPECT_EQ(w->cbBaudrate->itemText(kCanBaudUserRow), QStringLiteral("user-def [0000h]"));
    EXPECT_FALSE(w->cdWerksdaten->isVisible()) << "maker mode only";
    EXPECT_FALSE(w->cbReFlash->isEnabled());
    EXPECT_FALSE(w->cdCancel->isEnabled());
    EXPECT_TRUE(w->ChReflash->isChecked());
    EXPECT_EQ(w->width(), frmSystemTwips(frmSystem::kNarrowTwips));
    EXPECT_EQ(w->height(), frmSystemTwips(frmSystem::kHeightTwips));
    // QFontInfo describes the font really in use, so a proportional substitute for the requested
    // family would show up here.
    EXPECT_TRUE(QFontInfo(w->List1->font()).fixedPitch());
    EXPECT_TRUE(QFontDatabase::isFixedPitch(QFontInfo(w->List1->font()).family()))
        << QFontInfo(w->List1->font()).family().toStdString();
    // An unexpected message during the load is recorded instead of shown, so it has to be checked
    // for.
    EXPECT_TRUE(boxes.empty());
    // the PCAN-Basic channel the adapter layer chose is kept
    EXPECT_EQ(gCanApiClients[0].BasicChannelChosen, 0);
    EXPECT_EQ(ini("PcanBasicHandle"), QString::number(gCanApiClients[0].BasicChannel));
    EXPECT_NE(gCanApiClients[0].BasicChannel, 0);
}

// Follows the whole path: the scan selects the module, the click on download asks for a file and
// returns, and the event loop then carries the transfer to its end while a timer samples the bar.
TEST_F(SystemWindowControls, ScanSelectsTheOnlyModuleAndADownloadShowsProgressAndLog)
{
    // The scan must come first, since a download without a selected module is turned away with a
    // message.
    ASSERT_TRUE(scan());
    ASSERT_EQ(w->lbTeilnehmer->count(), 1);
    EXPECT_EQ(gModSelectFlag, 1) << "one module found: selected";
    EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(0)->text());
    EXPECT_FALSE(w->lbBlink->isVisible());

    // a file chosen "in the dialog", 16 KB for the module's family: long enough for the
    // bar, which takes a few values a second, to move
    const QString path = dir.file(QStringLiteral("app.s19"));
    // 16384 bytes from 0x1900 reach up to 0x58FF. The records are kept because the expected flash
    // image is computed from them at the end.
    auto records = flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 16384);
    {
        QByteArray text;
        QString s0;
        // The file is put together by hand to place this header record in front of the data.
        s19_Generate_S0(QStringLiteral("KIV-ProgData>>>Testprogramm"), s0);
        text += s0.toLatin1() + "\r\n";
        for (const auto& r : records)
            text += lineOf(r);
        // The end record's checksum is the complement of the sum of its bytes: 03+00+00 = 03,
        // which gives FC.
        text += "S9030000FC\r\n";
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    int dialogs = 0;
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        ++dialogs;
        p = path;
        return true;
    };
    // A set keeps distinct values only, so its size tells how often the bar really moved, however
    // many samples were taken.
    QSet<int> progress;
    QImage shot;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int v = w->ProgressBar1->value();
        progress.insert(v);
        // One picture is enough, and it has to come from the middle of the run; at 0 or 100 it
        // would not show a download in progress.
        if (shot.isNull() && v >= 20 && v < 100)
            shot = w->grab().toImage();
    });
    // The sampler has to run before the click so that the first values are not lost.
    watch.start(5);
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w->tbReFlash->text(), path);
    // The click returns while the download is still running, so the locked buttons can be checked
    // here before the event loop goes on.
    EXPECT_FALSE(w->cbScan->isEnabled()) << "a running download leaves only cancel";
    EXPECT_TRUE(w->cdCancel->isEnabled());
    // The wait also runs the event loop, without which neither the automaton nor the sampler would
    // get a turn.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0; }, 20000));
    watch.stop();
    EXPECT_EQ(gDownloadResult, 1) << w->tbLog->toPlainText().toStdString();
    std::map<uint32_t, uint8_t> image;
    // The flash is copied out inside the callback and compared afterwards.
    bus->withModule(0, [&](kiv::sim::SimModule& m) { image = m.flash(); });
    // The bar and the result flag are only the program's own view; the simulated module's memory
    // shows what really arrived.
    EXPECT_EQ(image, flashtest::imageOf(kiv::sim::Family::HCS08, records));
    EXPECT_GT(progress.size(), 3u) << "progress moves during the download";
    // The bound is 90 and not 100 because a sampler on a timer can miss the last value.
    EXPECT_GE(*std::max_element(progress.begin(), progress.end()), 90);
    // The pause gives a late timer or event the chance to reset the bar, so that the next check
    // means something.
    QTest::qWait(100);
    EXPECT_EQ(w->ProgressBar1->value(), 100) << "a finished flash leaves the bar full until the next start";
    EXPECT_FALSE(w->tbLog->toPlainText().contains(QStringLiteral("Scriptdatei")))
        << "a file without a script is not read as one\n" << w->tbLog->toPlainText().toStdString();
    EXPECT_FALSE(w->tbLog->toPlainText().contains(QStringLiteral("Keine Daten in")))
        << w->tbLog->toPlainText().toStdString();
    EXPECT_TRUE(w->cbScan->isEnabled());
    EXPECT_TRUE(w->cbReFlash->isEnabled()) << "the last file can be flashed again";
    EXPECT_FALSE(w->tbLog->toPlainText().isEmpty());

    ASSERT_FALSE(shot.isNull()) << "no picture taken during the download";
    // A grabbed picture is measured in device pixels, so the window size is scaled by the pixel
    // ratio.
    EXPECT_EQ(shot.size(), w->size() * w->devicePixelRatio());
    QSet<QRgb> colours;
    // Sampling each third pixel in both directions is enough to tell a drawn window from a blank
    // picture, which would have one colour.
    for (int y = 0; y < shot.height(); y += 3)
        for (int x = 0; x < shot.width(); x += 3)
            colours.insert(shot.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
    const QString png = testOutputFolder() + QStringLiteral("/system_window_download.png");
    ASSERT_TRUE(shot.save(png, "PNG"));
    std::printf("system window during a download: %s (%dx%d, %d colours)\n", qPrintable(png), shot.width(),
                shot.height(), int(colours.size()));
}

// A download from the system window, with the production event store on the share and the
// production window not loaded: the event "s19-Datei geflasht" (type 90) is in the store and
// the window's picture is on the share.
TEST_F(SystemWindowControls, DownloadWritesTheFlashedEventAndThePictureOfTheWindow)
{
    const QString share = dir.file(QStringLiteral("share"));
    // The folder for the pictures is created together with the share, before anything is written
    // there.
    ASSERT_TRUE(QDir().mkpath(share + QStringLiteral("/Pics")));
    const QString store = share + QStringLiteral("/Production_Events.mdb");
    // The store is an SQLite file in spite of its .mdb ending; it gets its tables from the schema
    // script before the download needs them.
    ASSERT_TRUE(kivtest::runSqlOnFile(store, kivtest::sqlScriptOf(QStringLiteral("factorydb/schema/production_events_sqlite.sql"))));
    gProductionShare_Path = share;
    // A precondition of the test, not a result: it makes sure the download runs in normal mode and
    // not in silent mode.
    ASSERT_EQ(gSilentMode, 0);

    ASSERT_TRUE(scan());
    const QString path = dir.file(QStringLiteral("app.s19"));
    // 256 bytes are enough, because here the records made after the flash count and not the
    // progress.
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 256)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0; }, 20000));
    ASSERT_EQ(gDownloadResult, 1) << w->tbLog->toPlainText().toStdString();

    // With exactly one row in the table, the single-value queries below need no WHERE clause to
    // read the right event.
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT COUNT(*) FROM pc_logs")), QStringLiteral("1"));
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT log_type FROM pc_logs")), QStringLiteral("90"));
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT log_title FROM pc_logs")),
              QStringLiteral("s19-Datei geflasht: ") + path);
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT log_text FROM pc_logs")), QStringLiteral("Nix"));
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT prog_state FROM pc_logs")), QStringLiteral("1"));
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT log_category FROM pc_logs")), QStringLiteral("0"));
    EXPECT_EQ(kivtest::scalarOnSqlite(store, QStringLiteral("SELECT COUNT(*) FROM pc_states")), QStringLiteral("1"));

    const QImage picture(kiv::production::screenshotPath());
    ASSERT_FALSE(picture.isNull()) << kiv::production::screenshotPath().toStdString();
    EXPECT_GE(picture.width(), int(w->width() * w->devicePixelRatio()));   // the window, its frame where there is one
    EXPECT_GE(picture.height(), int(w->height() * w->devicePixelRatio()));
    // The share path is global; clearing it keeps later code from writing into this test's folder.
    gProductionShare_Path.clear();
}

// A file that is refused and carries no script: the log shows the refusal, never a script
// file being read nor "no data" of a script.
TEST_F(SystemWindowControls, ARefusedFileWithoutAScriptIsNotReadAsAScript)
{
    ASSERT_TRUE(scan());
    const QString path = dir.file(QStringLiteral("outside.s19"));
    // Family and length are the same as in the download that works; only the start address 0xC000
    // differs, so the address is what gets the file refused.
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0xC000, 256)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    // No wait is needed: the refusal is complete when the click returns, and the state never stays
    // on a download.
    EXPECT_EQ(gCanState, 0) << "nothing is sent for a refused file";
    // The box is searched for by title, so other messages before or after it do not matter.
    ASSERT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const Request& r) { return r.title == "Open_s19_File"; }));
    const QString log = w->tbLog->toPlainText();
    EXPECT_FALSE(log.contains(QStringLiteral("Scriptdatei"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Keine Daten in"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("wird eingelesen"))) << log.toStdString();
}

// No scan is made here, so gModSelectFlag has not been set by one when the button is clicked.
TEST_F(SystemWindowControls, DownloadWithoutASelectedModuleAsksForOne)
{
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    // The check is fatal because boxes[0] is read next.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Es wurde noch kein Modul ausgewählt !"));
    EXPECT_EQ(boxes[0].title, QStringLiteral("cbDownload_Click"));
    EXPECT_EQ(gCanState, 0);
}

TEST_F(SystemWindowControls, CancelStopsAScanAndGivesTheButtonsBack)
{
    // The slow mode has to be set before the click; it keeps the scan going long enough for the
    // steps below to meet it.
    gScanSlow = 1;
    QTest::mouseClick(w->cbScan, Qt::LeftButton);
    EXPECT_EQ(gCanState, 1);
    EXPECT_TRUE(w->lbBlink->isVisible());
    // Locking the buttons during a running scan must leave cancel usable, or the scan could not be
    // stopped.
    Flasher_Enable_Buttons(0);
    EXPECT_TRUE(w->cdCancel->isEnabled());
    // a click into the list during the scan selects nothing
    w->lbTeilnehmer->addItem(QStringLiteral("row"));
    w->lbTeilnehmer->setCurrentRow(0);
    // The handler is called directly, so it is its own check of the running scan that is tested
    // and not the delivery of a click.
    w->lbTeilnehmer_Click();
    EXPECT_EQ(gModSelectFlag, 0);
    QTest::mouseClick(w->cdCancel, Qt::LeftButton);
    // The state is 0 as soon as the click returns; cancelling a scan does not wait for the next
    // poll.
    EXPECT_EQ(gCanState, 0);
    EXPECT_TRUE(w->cbScan->isEnabled());
    EXPECT_FALSE(w->cdCancel->isEnabled());
}

TEST_F(SystemWindowControls, ClickOnAParticipantOfTwoSelectsIt)
{
    // An ASSERT inside the helper leaves only the helper, so its fatal failures have to be passed
    // on here.
    ASSERT_NO_FATAL_FAILURE(scanTwoModules());
    EXPECT_EQ(gModSelectFlag, 0) << "two modules: none selected by itself";
    const QRect second = w->lbTeilnehmer->visualItemRect(w->lbTeilnehmer->item(1));
    // visualItemRect gives viewport coordinates, so the click has to go to the viewport and not to
    // the list itself.
    QTest::mouseClick(w->lbTeilnehmer->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(gModSelected, 1);
    EXPECT_EQ(gModSelectFlag, 1);
    EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(1)->text());
    // an arrow key moves the selection like a click: the highlighted row is the module
    w->lbTeilnehmer->setFocus();
    QTest::keyClick(w->lbTeilnehmer, Qt::Key_Up);
    ASSERT_EQ(w->lbTeilnehmer->currentRow(), 0);
    EXPECT_EQ(gModSelected, 0);
    EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(0)->text());
    // a key that moves nothing selects nothing again
    gModSelected = 7;
    // Row 0 is already current, so the key cannot move. If the handler ran again it would write 0
    // over the 7.
    QTest::keyClick(w->lbTeilnehmer, Qt::Key_Up);
    EXPECT_EQ(gModSelected, 7);
}

// The download runs on the selected module's address and family: a click or an arrow key
// in the list while it runs must not point it at another module.
TEST_F(SystemWindowControls, ParticipantListKeepsTheSelectionWhileADownloadRuns)
{
    ASSERT_NO_FATAL_FAILURE(scanTwoModules());
    QTest::mouseClick(w->lbTeilnehmer->viewport(), Qt::LeftButton, {},
                      w->lbTeilnehmer->visualItemRect(w->lbTeilnehmer->item(1)).center());
    ASSERT_EQ(gModSelected, 1);
    // Kept as a copy, because the global itself is what the clicks below must not change.
    const QString selectedLine = gModSelectedLine;

    const QString path = dir.file(QStringLiteral("app.s19"));
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 4096)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    // Fatal, because the clicks below prove something only while the download state 5 is active.
    ASSERT_EQ(gCanState, 5);
    QTest::mouseClick(w->lbTeilnehmer->viewport(), Qt::LeftButton, {},
                      w->lbTeilnehmer->visualItemRect(w->lbTeilnehmer->item(0)).center());
    // The highlight is put back on row 1, so that the arrow key really has a row to move to.
    w->lbTeilnehmer->setCurrentRow(1);
    w->lbTeilnehmer->setFocus();
    QTest::keyClick(w->lbTeilnehmer, Qt::Key_Up);
    EXPECT_EQ(gModSelected, 1);
    EXPECT_EQ(gModSelectedLine, selectedLine);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0; }, 20000));
    EXPECT_EQ(gDownloadResult, 1) << w->tbLog->toPlainText().toStdString();
    std::map<uint32_t, uint8_t> first, second;
    bus->withModule(0, [&](kiv::sim::SimModule& m) { first = m.flash(); });
    bus->withModule(1, [&](kiv::sim::SimModule& m) { second = m.flash(); });
    // The data must be in the second module, the one selected at the start, whatever row is
    // highlighted in the meantime.
    EXPECT_EQ(second, flashtest::imageOf(kiv::sim::Family::HCS08, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 4096)));
    // Both images being equal would mean that the first module had been flashed too.
    EXPECT_NE(first, second);
}

// One row for each moment of the cancel. They differ in what they do to the module: a cancel
// during the send comes after the erase, one right after the start comes before it.
struct CancelCase {
    const char* name;
    bool duringTheSend;   // else while the module checks run (no send loop)
};

TEST_F(SystemWindowControls, CancelDuringADownloadEndsItAsFailed)
{
    ASSERT_TRUE(scan());
    const QString path = dir.file(QStringLiteral("big.s19"));
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 16384)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    // The order counts. The first pass leaves the module without a program, and the second must
    // still not report an erase, because its own download has not erased anything.
    for (const CancelCase& c : {CancelCase{"during the send", true}, CancelCase{"right after the start", false}}) {
        SCOPED_TRACE(c.name);
        std::vector<int16_t> scriptResults;
        // The hook refers to a vector that lives for one pass only, so it is set anew in each pass
        // and replaced after the loop.
        kiv::download::downloadPort().scriptSetDownloadResult = [&](int16_t r) { scriptResults.push_back(r); };
        bool clicked = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const int v = w->ProgressBar1->value();
            // The limits keep the click away from both ends: above 5 the data is on its way, below
            // 90 enough is left that the cancel comes before the end.
            if (!clicked && c.duringTheSend && v > 5 && v < 90 && w->cdCancel->isEnabled()) {
                // Set before the click, since the click may run events and let this timer fire
                // again.
                clicked = true;
                QTest::mouseClick(w->cdCancel, Qt::LeftButton);
            }
        });
        watch.start(2);
        QTest::mouseClick(w->cbDownload, Qt::LeftButton);
        ASSERT_EQ(gCanState, 5);
        // Here the cancel follows at once, before the event loop has had the chance to move the
        // download into the send.
        if (!c.duringTheSend) {
            clicked = true;
            QTest::mouseClick(w->cdCancel, Qt::LeftButton);
        }
        // Both conditions are needed: -1 stands for a result that is still open, so an idle state
        // alone does not show that the cancel has been dealt with to its end.
        ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0 && gDownloadResult != -1; }, 10000));
        watch.stop();
        EXPECT_TRUE(clicked);
        EXPECT_EQ(gDownloadResult, 0) << w->tbLog->toPlainText().toStdString();
        // The script side must hear of the failure exactly once; a second report would make the
        // vector longer.
        EXPECT_EQ(scriptResults, std::vector<int16_t>{0});
        EXPECT_TRUE(w->cbScan->isEnabled());
        EXPECT_FALSE(w->cdCancel->isEnabled());
        // 150 ms are about 15 ticks of the poll timer, enough for a leftover step to start the
        // download again or report twice.
        QTest::qWait(150);
        EXPECT_EQ(gCanState, 0) << "nothing picks the download up again";
        EXPECT_EQ(scriptResults.size(), 1u);
        // after the erase the module has no program: the log says so and the list marks it
        const QString log = w->tbLog->toPlainText();
        const bool erased = c.duringTheSend;
        EXPECT_EQ(log.contains(QStringLiteral("Das Modul hat jetzt kein Programm und muss neu geflasht werden")), erased)
            << log.toStdString();
        // The count also shows that the log starts afresh with each download; otherwise the line
        // from the first pass would be found in the second.
        EXPECT_EQ(log.count(QStringLiteral("kein Programm")), erased ? 1 : 0) << log.toStdString();
        if (erased) {
            // 1193046 is the decimal form of 0x123456, the number of the simulated module.
            EXPECT_TRUE(log.contains(QStringLiteral("Modul 1193046"))) << log.toStdString();
            EXPECT_TRUE(w->lbTeilnehmer->item(0)->text().startsWith(QStringLiteral("1193046 NO PROG :")))
                << w->lbTeilnehmer->item(0)->text().toStdString();
            EXPECT_EQ(w->labTeilnehmer->text(), w->lbTeilnehmer->item(0)->text());
            int stop = -1;
            // The module itself is asked, so the text in the log and in the list is compared with
            // its real state.
            bus->withModule(0, [&](kiv::sim::SimModule& m) { stop = m.stopStatus(); });
            EXPECT_EQ(stop, 4) << "the module was erased";
        }
    }
    // Drops the hook that refers to a vector which no longer exists after the loop.
    kiv::download::downloadPort().scriptSetDownloadResult = [](int16_t) {};
    // a new scan and a read of the module data say the same as the list
    ASSERT_TRUE(scan());
    EXPECT_TRUE(w->lbTeilnehmer->item(0)->text().startsWith(QStringLiteral("1193046 NO PROG :")))
        << w->lbTeilnehmer->item(0)->text().toStdString();
    WERKSDATEN_STR rec;
    QString err;
    // A return of 0 means that the record was read; only then does rec hold data to check.
    ASSERT_EQ(Modul_Daten_Read(rec, 1, 1, err), 0) << err.toStdString();
    // Only the low byte of Prog_State is the stop status, so the upper bits are masked off before
    // the text is looked up.
    EXPECT_EQ(Stop_Status_Text(uint8_t(rec.Prog_State & 0xFF)), QStringLiteral("NO PROG"));

    // flashed whole again: the row holds a program again
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gCanState == 0 && gDownloadResult != -1; }, 20000));
    EXPECT_EQ(gDownloadResult, 1) << w->tbLog->toPlainText().toStdString();
    // The log of this run is meant; the warning from the cancelled run must be gone by now.
    EXPECT_FALSE(w->tbLog->toPlainText().contains(QStringLiteral("kein Programm")));
}

// The same messages are traced with a scan state and then in the idle state, so the difference in
// scrolling can come only from gCanState.
TEST_F(SystemWindowControls, TraceListDoesNotScrollWhileAScanRuns)
{
    w->chList1Active->click();
    w->cbCanTrace_Click();
    w->tiCanPoll->stop();   // the automaton stays out: the scan state alone counts
    CAN_Message m{};
    m.LEN = 1;
    gCanState = 1;
    for (int i = 0; i < 200; ++i) {
        CAN_Trace_Msg(m, 0);
        // The pauses come at i = 0, 20 and so on up to 180, ten in all. They let the list refresh
        // several times during the scan state, so a scroll would have had many chances to happen.
        if (i % 20 == 0)
            QTest::qWait(110);
    }
    // Brings in the messages that have not been shown yet, so the count below is exact.
    w->refreshTrace();
    EXPECT_EQ(w->List1->count(), 200);
    EXPECT_EQ(w->List1->verticalScrollBar()->value(), 0);
    gCanState = 0;
    // The pause keeps the next message clear of the refreshes before it.
    QTest::qWait(110);
    CAN_Trace_Msg(m, 1);
    // The list held 200 rows, so the message just added is row 200.
    EXPECT_EQ(w->List1->currentRow(), 200) << "idle: the list follows its last row";
    EXPECT_GT(w->List1->verticalScrollBar()->value(), 0);
}

// The window is unloaded from a timer that fires while the download works, so the download has to
// end without the controls it was started from.
TEST_F(SystemWindowControls, ClosingTheWindowInTheMiddleOfADownloadLeavesNothingBehind)
{
    ASSERT_TRUE(scan());
    const QString path = dir.file(QStringLiteral("big.s19"));
    ASSERT_TRUE(writeS19(path, flashtest::dataRecords(kiv::sim::Family::HCS08, 0x1900, 16384)));
    kiv::download::flasherWindowPort().openFileDialog = [&](const QString&, const QString&, const QString&, QString& p) {
        p = path;
        return true;
    };
    bool closed = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // systemWindow() has to be asked before w is used: after the unload the pointer no longer
        // leads to a window. The flag keeps the unload from being started twice.
        if (!closed && kiv::flasher::systemWindow() && w->ProgressBar1->value() > 5) {
            closed = true;
            frmSystem_Unload();
        }
    });
    watch.start(2);
    QTest::mouseClick(w->cbDownload, Qt::LeftButton);
    // The condition asks only globals and the window accessor, never w, because the window goes
    // away during this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed && gCanState == 0 && !kiv::flasher::systemWindow(); }, 15000));
    watch.stop();
    EXPECT_EQ(gFlasherVisible, 0);
    // The unload must also close the CAN channel, or the adapter would stay taken.
    EXPECT_EQ(gCanChannelOpen[0], 0);
    // The result may be set after the window has gone, so it has its own wait.
    EXPECT_TRUE(QTest::qWaitFor([] { return gDownloadResult != -1; }, 2000));
    EXPECT_EQ(gDownloadResult, 0) << "the download ended with the window, as failed";
    // the log is gone with the window: a box says that the module has no program now
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::any_of(boxes.begin(), boxes.end(), [](const Request& r) { return r.text.contains("kein Programm"); });
    }, 2000));
    // The wait above has proved that such a box exists, so the iterator can be used without a
    // comparison with end().
    const auto box = std::find_if(boxes.begin(), boxes.end(), [](const Request& r) { return r.text.contains("kein Programm"); });
    EXPECT_TRUE(box->text.contains(QStringLiteral("Modul 1193046"))) << box->text.toStdString();
    EXPECT_TRUE(box->text.contains(QStringLiteral("muss neu geflasht werden"))) << box->text.toStdString();
    // These two calls must do nothing harmful without a window, because flasher code may still
    // call them after the close.
    Flasher_Write_Log(QStringLiteral("nobody listens"));
    Flasher_Enable_Buttons(-1);
    // The fixture's pointer is cleared, since the window it led to has been unloaded here and not
    // by the fixture.
    w = nullptr;
}

TEST_F(SystemWindowControls, AutomatonRoutinesReachTheControlsThroughTheWindowPort)
{
    // The test calls the port as the automaton does and then looks at the controls, so it covers
    // the wiring that the load put in place.
    auto& port = kiv::download::flasherWindowPort();
    port.selectBaudNumber(4);   // the module now runs at 250k: the adapter follows
    EXPECT_EQ(w->cbBaudrate->currentIndex(), rowOf(4));
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(4));
    // The choice is also stored in the settings, as a rate text and not as a code.
    EXPECT_EQ(ini("PeakBaudRate"), QStringLiteral("250k"));
    port.selectBaudNumber(4);   // the same row again still acts
    EXPECT_EQ(gCanBaudCode, kiv::sim::codeOfBaudNumber(4));

    Flasher_Set_Progress(42);
    EXPECT_EQ(w->ProgressBar1->value(), 42);
    Flasher_Status_Text(QStringLiteral("status"));
    EXPECT_EQ(w->StatusBar1->currentMessage(), QStringLiteral("status"));
    // The state is set by hand because the cancel button follows it: locking the buttons with a
    // job in progress leaves cancel enabled.
    gCanState = 1;
    Flasher_Enable_Buttons(0);
    EXPECT_TRUE(w->cdCancel->isEnabled());
    EXPECT_FALSE(w->cbScan->isEnabled());
    Flasher_Enable_Buttons(-1);
    // -1 gives the buttons back even though gCanState is still 1 here.
    EXPECT_TRUE(w->cbScan->isEnabled());
    gCanState = 0;
    port.setReFlashText(QStringLiteral("/a/b.s19"));
    EXPECT_EQ(w->tbReFlash->text(), QStringLiteral("/a/b.s19"));

    // The return value tells the automaton whether there was a line to select, so an empty list is
    // a normal answer and no error.
    EXPECT_FALSE(kiv::automaton::automatonPort().selectFirstListLine()) << "empty list";
    w->lbTeilnehmer->addItem(QStringLiteral("row 0"));
    EXPECT_TRUE(kiv::automaton::automatonPort().selectFirstListLine());
    // Selecting the line goes through the same steps as a click: the label and gModSelected follow
    // the row.
    EXPECT_EQ(w->labTeilnehmer->text(), QStringLiteral("row 0"));
    EXPECT_EQ(gModSelected, 0);
}

} // namespace
