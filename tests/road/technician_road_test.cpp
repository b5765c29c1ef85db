// The service technician's road on the demo station, driven through the X server as a user
// drives it: scan, flash with progress, cancel in the middle and flash again, the module data
// read and a write, the EEPROM values through the expert code, the CAN monitor with a symbol
// file, and a script written with LF line ends run from the script window and from the
// command line. Results are read where the technician reads them: window texts, the
// simulated module's flash and EEPROM kept in its state folder.
#include "tests/road/road.h"
#include "windows/main/mdiform1.h"

#include "windows/system/frm_system.h"
#include "windows/scripts/frm_scripts.h"
#include "windows/service/eeprom/frm_eeprom_values.h"
#include "windows/service/moduledata/frm_moduldaten.h"
#include "service/moduledata/moduledata_rules.h"
#include "windows/service/monitor/frm_modultest_edit.h"
#include "shell/texts/lng.h"
#include "sim/sim_state.h"
#include "tests/common/flash_cmd_rig.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QLabel>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using kivtest::road::Desk;
using kivtest::road::RoadStation;

// Upper limit in milliseconds for the slow waits. A wait ends as soon as its condition holds, so
// the full time is spent only when something fails.
constexpr int kLong = 30000;

// The first demo module's folder of kept state.
QString moduleState(RoadStation& road, const QString& file)
{
    return road.station().stationFolder() + QStringLiteral("/modules/1/") + file;
}

QString settingsFile(RoadStation& road)
{
    return road.station().config() + QStringLiteral("/kiv-tevarin/KIV_Tevarin.ini");
}

// A key added to the station's settings, as the installer adds it (the section is the last one).
void addSetting(RoadStation& road, const QByteArray& section, const QByteArray& line)
{
    // A failed ASSERT in this helper leaves only the helper: the failure is recorded, but the
    // calling test goes on.
    QFile f(settingsFile(road));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    const QByteArray head = "[" + section + "]";
    const qsizetype at = text.indexOf(head);
    ASSERT_GE(at, 0) << section.constData();
    // The new line goes directly below the section's header, so it belongs to that section
    // whatever keys follow: "[Flasher]", "A=1" becomes "[Flasher]", the new line, "A=1". The
    // header must be followed by a line end.
    const qsizetype end = text.indexOf('\n', at);
    text.insert(end + 1, line + "\n");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Takes every line of a key out of the station's settings file (the demo station sets an
// expert code of its own).
void removeSetting(RoadStation& road, const QByteArray& key)
{
    QFile f(settingsFile(road));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    QByteArray text;
    // Only lines that begin with exactly the key and "=" are dropped, whichever section they are
    // in; a longer key that starts with the same letters stays.
    for (const QByteArray& l : lines)
        if (!l.startsWith(key + "="))
            text += l + "\n";
    // Splitting a text that ends in a line end yields an empty last piece, and the loop gives that
    // piece a line end too. For "a\nK=1\nb\n" without K the loop builds "a\nb\n\n", and the chop
    // restores "a\nb\n".
    text.chop(1);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// Reads an S-record file into an address-to-byte map, so that two files can be compared by their
// contents and not by their text. A file that cannot be opened gives an empty map.
std::map<uint32_t, uint8_t> imageOfFile(const QString& path)
{
    QFile f(path);
    std::map<uint32_t, uint8_t> image;
    QString error;
    if (f.open(QIODevice::ReadOnly))
        kiv::sim::s19ToFlash(f.readAll(), image, error);
    return image;
}

// The result is empty when the file cannot be opened, so callers assert its size before they index
// into it.
QByteArray eepromOfModule(RoadStation& road)
{
    QFile f(moduleState(road, kiv::sim::eepromFileName(0)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Chooses path in the file dialog that the next click opens.
void chooseInTheFileDialog(Desk& desk, const QString& titlePart, const QString& path)
{
    // The rule runs later, inside the dialog's own loop, so it has to be registered before the
    // click that opens the dialog. The path is captured by value because this function has
    // returned by then; desk is captured by reference and must outlive the rule. Select-all makes
    // the typed path replace any name already in the box.
    desk.onModal(titlePart, [&desk, path](QWidget*) {
        desk.key("ctrl+a");
        desk.type(path);
        desk.key("Return");
    });
}

// A click on "Scan" and its end: the click taken, the button back and the module found
// selected (its row shown above the list).
void scan(Desk& desk, frmSystem* flasher)
{
    // On a second scan the list is already filled and the button still enabled, so the other
    // conditions could hold before the click has arrived. This flag ties the wait to the new
    // click.
    bool taken = false;
    const auto c = QObject::connect(flasher->cbScan, &QPushButton::clicked, [&] { taken = true; });
    desk.click(flasher->cbScan);
    desk.waitFor([&] {
        return taken && flasher->lbTeilnehmer->count() >= 1 && flasher->cbScan->isEnabled()
               && !flasher->labTeilnehmer->text().isEmpty();
    }, kLong);
    // The slot writes to a local variable of this function, so it must not stay connected for a
    // later click. A wait that timed out is not reported here; callers check the list.
    QObject::disconnect(c);
}

// Null means that the system window never appeared. A window returned here does not prove that a
// module was found, which is why callers also assert the list's count before they read a row.
frmSystem* scanned(Desk& desk)
{
    auto* flasher = desk.waitForWindow<frmSystem>(QStringLiteral("frmSystem"), kLong);
    if (!flasher)
        return nullptr;
    scan(desk, flasher);
    return flasher;
}

// A text box's text replaced as a user replaces it: click, select all, type.
void retype(Desk& desk, QLineEdit* box, const QString& text)
{
    desk.click(box);
    desk.key("ctrl+a");
    desk.type(text);
}

// The roads need the X server's input; without it they fail and say why.
class TechnicianRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = Desk::unavailableReason();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
    }
};

// These button states do not tell a finished download from one that has not begun, so each wait
// pairs them with a sign of its own download: the cancel flag, or the bar at 100.
bool flashDone(frmSystem* flasher) { return flasher->cbScan->isEnabled() && !flasher->cdCancel->isEnabled(); }

// The cancelled download must leave the module without a program, and the row, the log and a new
// scan must all say so. The second download then has to bring the module back to OK with exactly
// the bytes of the article's file.
TEST_F(TechnicianRoad, ScanFlashCancelInTheMiddleAndFlashAgain)
{
    RoadStation road;
    ASSERT_TRUE(road.ok()) << road.error().toStdString();
    ASSERT_TRUE(road.start({QStringLiteral("FLASHER")}));
    Desk desk;
    frmSystem* flasher = scanned(desk);
    ASSERT_NE(flasher, nullptr);
    ASSERT_GE(flasher->lbTeilnehmer->count(), 1);
    EXPECT_TRUE(flasher->lbTeilnehmer->item(0)->text().startsWith(QStringLiteral("1001 OK")))
        << flasher->lbTeilnehmer->item(0)->text().toStdString();

    // a large program, so that there is a middle to cancel in
    const QString big = road.station().folder() + QStringLiteral("/big.s19");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(flashcmd::s1File(0x1900, 16384));
    }
    int highest = 0;
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const int v = flasher->ProgressBar1->value();
        highest = std::max(highest, v);
        // Cancels once, at a bar value from 20 to 79: a tick that reads 19 waits for the next one,
        // and one that reads 80 is too late. The flag is set before the click, because a tick that
        // arrives while the click is being delivered would otherwise click again.
        if (!cancelled && v >= 20 && v < 80 && flasher->cdCancel->isEnabled()) {
            cancelled = true;
            desk.click(flasher->cdCancel);
        }
    });
    watch.start(5);
    chooseInTheFileDialog(desk, QStringLiteral("öffnen"), big);
    desk.click(flasher->cbDownload);
    // Waiting for the cancel as well as the idle buttons keeps this from ending before the
    // download has started.
    desk.waitFor([&] { return cancelled && flashDone(flasher); }, kLong);
    // From here on the polls no longer feed highest; the second flash records it through
    // valueChanged alone.
    watch.stop();
    ASSERT_TRUE(cancelled) << "the download never reached its middle\n" << desk.modalsSeen().join('\n').toStdString();
    const QString log = flasher->tbLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Das Modul hat jetzt kein Programm und muss neu geflasht werden")))
        << log.toStdString();
    EXPECT_GT(log.indexOf(QStringLiteral("kein Programm")), log.indexOf(QStringLiteral("Download abgebrochen")))
        << "said after the cancel\n" << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Scriptdatei"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Keine Daten in"))) << log.toStdString();
    // Read before the next scan, so the cancelled download itself must have updated the row.
    EXPECT_TRUE(flasher->lbTeilnehmer->item(0)->text().startsWith(QStringLiteral("1001 NO PROG")))
        << flasher->lbTeilnehmer->item(0)->text().toStdString();

    // the scan says the same
    scan(desk, flasher);
    ASSERT_GE(flasher->lbTeilnehmer->count(), 1);
    EXPECT_TRUE(flasher->lbTeilnehmer->item(0)->text().startsWith(QStringLiteral("1001 NO PROG")))
        << flasher->lbTeilnehmer->item(0)->text().toStdString();

    // flashed again with the article's program: the bar ends full and stays so
    // every value the bar shows (a small program passes quicker than a poll)
    highest = 0;
    const auto shown = QObject::connect(flasher->ProgressBar1, &QProgressBar::valueChanged,
                                        [&](int v) { highest = std::max(highest, v); });
    // A rule is used up by the dialog it answers, so the second download needs its own, this time
    // with the article's file.
    chooseInTheFileDialog(desk, QStringLiteral("öffnen"), road.station().s19());
    desk.click(flasher->cbDownload);
    desk.waitFor([&] { return flashDone(flasher) && flasher->ProgressBar1->value() == 100; }, kLong);
    QObject::disconnect(shown);
    EXPECT_GT(highest, 0) << "the bar moved during the flash";
    // The wait above ended at the first moment the bar read 100. The pause gives a late reset time
    // to happen, so that the next check can catch it.
    desk.pause(300);
    EXPECT_EQ(flasher->ProgressBar1->value(), 100) << "the bar stays full after the flash";
    EXPECT_TRUE(flasher->tbLog->toPlainText().contains(QStringLiteral("Fertig->Download => OK")))
        << flasher->tbLog->toPlainText().toStdString();
    EXPECT_TRUE(flasher->lbTeilnehmer->item(0)->text().startsWith(QStringLiteral("1001 OK")))
        << flasher->lbTeilnehmer->item(0)->text().toStdString();

    // The module's files are read only after the station has ended, when no simulated module is
    // left to change them.
    road.stop();
    EXPECT_EQ(imageOfFile(moduleState(road, kiv::sim::flashFileName(0))), imageOfFile(road.station().s19()))
        << "the module holds the article's program";
}

TEST_F(TechnicianRoad, F6WithoutAnAccessCodeSaysWhatToSet)
{
    RoadStation road;
    ASSERT_TRUE(road.ok()) << road.error().toStdString();
    // Has to happen before start(), so that the program comes up on settings without a code.
    removeSetting(road, "ModuldatenExpertCode");
    ASSERT_TRUE(road.start({QStringLiteral("FLASHER")}));
    Desk desk;
    frmSystem* flasher = scanned(desk);
    ASSERT_NE(flasher, nullptr);
    desk.click(flasher->cdModuldaten);
    auto* data = desk.waitForWindow<frmModuldaten>(QStringLiteral("frmModuldaten"), kLong);
    ASSERT_NE(data, nullptr);
    bool told = false;
    // The rule matches on the setting's name, so told becomes true only if the message names the
    // key the user has to set. Return then closes the box.
    desk.onModal(QStringLiteral("ModuldatenExpertCode"), [&](QWidget*) {
        told = true;
        desk.key("Return");
    });
    // The click gives this window the keyboard; F6 goes to whichever window has it.
    desk.click(data->tbModulename);
    desk.key("F6");
    desk.waitFor([&] { return told; }, 5000);
    EXPECT_TRUE(told) << desk.modalsSeen().join('\n').toStdString();
    EXPECT_TRUE(desk.modalsSeen().join('\n').contains(QStringLiteral("[Flasher]")));
    // Without a code the expert part must stay closed, and the visibility of this button is the
    // sign of that.
    EXPECT_FALSE(data->cdEEPROMData->isVisible());
}

TEST_F(TechnicianRoad, ModuleDataReadAWriteAndTheEepromValuesThroughTheExpertCode)
{
    RoadStation road;
    ASSERT_TRUE(road.ok()) << road.error().toStdString();
    removeSetting(road, "ModuldatenExpertCode");
    // The settings hold only the hash of the code, while the prompt below is answered with the
    // plain text, so the two must be changed together. The station's own line was removed first,
    // which leaves one line for the key.
    addSetting(road, "Flasher", "ModuldatenExpertCode=" + kiv::moduledata::expertCodeHash(QStringLiteral("roadtest")).toLatin1());
    ASSERT_TRUE(road.start({QStringLiteral("FLASHER")}));
    Desk desk;
    // the expert part widens the module data window: the technician gives the program the screen
    desk.maximise(road.mainWindow());
    frmSystem* flasher = scanned(desk);
    ASSERT_NE(flasher, nullptr);
    ASSERT_GE(flasher->lbTeilnehmer->count(), 1);

    desk.click(flasher->cdModuldaten);
    auto* data = desk.waitForWindow<frmModuldaten>(QStringLiteral("frmModuldaten"), kLong);
    ASSERT_NE(data, nullptr);
    // The window opens before the module's data have arrived; the name in its box marks that they
    // are there. The check below repeats the condition to print the actual text after a timeout.
    desk.waitFor([&] { return data->tbModulename->text() == QStringLiteral("Demo-Modul 1"); }, kLong);
    EXPECT_EQ(data->tbModulename->text(), QStringLiteral("Demo-Modul 1"));
    EXPECT_EQ(data->tbProg_State->text(), QStringLiteral("OK")) << "the module data say what the scan says";
    const QString info = data->tbInfoExtended->toPlainText();
    // An empty value must not leave a stray comma at the start of a line. This check finds a line
    // that is only a comma, the first line included; the next one finds any later line that begins
    // with one, such as ",1.2".
    EXPECT_FALSE(info.split(QLatin1Char('\n')).contains(QStringLiteral(","))) << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("\n,"))) << info.toStdString();

    // a write: the module name
    retype(desk, data->tbModulename, QStringLiteral("Pumpe links"));
    desk.click(data->cdModulname);
    // The wait accepts any visible status with this word, and the exact sentence is compared
    // afterwards, so a differently worded result ends the wait early and is printed.
    desk.waitFor([&] { return data->lbStat->isVisible() && data->lbStat->text().contains(QStringLiteral("geschrieben")); },
                 kLong);
    EXPECT_EQ(data->lbStat->text(), QStringLiteral("Daten erfolgreich geschrieben")) << desk.modalsSeen().join('\n').toStdString();

    // the expert part through the access code, and from it the EEPROM values
    desk.onModal(QStringLiteral("Passwort"), [&desk](QWidget*) {
        desk.type(QStringLiteral("roadtest"));
        desk.key("Return");
    });
    desk.click(data->tbModulename);
    desk.key("F6");
    desk.waitFor([&] { return data->cdEEPROMData->isVisible(); }, kLong);
    ASSERT_TRUE(data->cdEEPROMData->isVisible()) << desk.modalsSeen().join('\n').toStdString();
    desk.click(data->cdEEPROMData);
    auto* values = desk.waitForWindow<frmEEPROMValues>(QStringLiteral("frmEEPROMValues"), kLong);
    // The message prints the button's position beside the right edges of the windows, because a
    // click through the X server cannot reach a button that lies outside the visible part.
    ASSERT_NE(values, nullptr) << "the EEPROM values window did not open; its button "
                               << (data->cdEEPROMData->isEnabled() ? "enabled" : "disabled") << " at "
                               << data->cdEEPROMData->mapToGlobal(QPoint(0, 0)).x() << ","
                               << data->cdEEPROMData->mapToGlobal(QPoint(0, 0)).y() << ", window right edge "
                               << data->window()->mapToGlobal(QPoint(data->window()->width(), 0)).x() << ", module data right edge "
                               << data->mapToGlobal(QPoint(data->width(), 0)).x() << "\n"
                               << desk.modalsSeen().join('\n').toStdString();
    // The address is typed in hexadecimal and the value in decimal: 0x200 is byte 512, the one
    // compared with 171 at the end of the test.
    retype(desk, values->tbAddress, QStringLiteral("0x200"));
    retype(desk, values->tbValue, QStringLiteral("171"));
    // Writing asks for confirmation first; the rule has to be in place before the click, or the
    // box would be answered with Escape.
    desk.onModal(QStringLiteral("cdWrite"), [&desk](QWidget* box) { desk.click(Desk::button(box, QStringLiteral("Ja"))); });
    desk.click(values->cdWrite);
    desk.waitFor([&] { return values->tbValues->toPlainText().contains(QStringLiteral("171")); }, kLong);
    EXPECT_TRUE(values->tbValues->toPlainText().contains(QStringLiteral("171")))
        << values->tbValues->toPlainText().toStdString() << "\n" << desk.modalsSeen().join('\n').toStdString();
    // read back as a listing
    const QString written = values->tbValues->toPlainText();
    retype(desk, values->tbLength, QStringLiteral("4"));
    desk.click(values->cdRead);
    // The text already contains 171 from the write, so only a change against the saved text shows
    // that the read has delivered its listing.
    desk.waitFor([&] { return values->tbValues->toPlainText() != written && values->cdRead->isEnabled(); }, kLong);
    EXPECT_NE(values->tbValues->toPlainText(), written);
    EXPECT_TRUE(values->tbValues->toPlainText().contains(QStringLiteral("171"))) << values->tbValues->toPlainText().toStdString();

    road.stop();
    const QByteArray eeprom = eepromOfModule(road);
    // 0x201 bytes are the least that make index 0x200 valid.
    ASSERT_GE(eeprom.size(), 0x201);
    // The name typed above has 11 characters and is expected in bytes 127 to 137.
    EXPECT_EQ(eeprom.mid(127, 11), QByteArray("Pumpe links"));
    // The cast matters where char is signed: the byte 171 would otherwise compare as -85.
    EXPECT_EQ(uint8_t(eeprom[0x200]), 171);
}

// The symbol file of the demo station (beside its program) decodes what the first module sends.
TEST_F(TechnicianRoad, CanMonitorDecodesTheModuleWithTheStationsSymbolFile)
{
    RoadStation road;
    ASSERT_TRUE(road.ok()) << road.error().toStdString();
    QString sym;
    // Searches all subfolders; if there are several symbol files, the last one the iterator
    // returns is used.
    for (QDirIterator it(road.station().stationFolder(), {QStringLiteral("*.sym")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        sym = it.next();
    ASSERT_FALSE(sym.isEmpty()) << "the demo station has no symbol file";
    ASSERT_TRUE(road.start({QStringLiteral("FLASHER")}));
    Desk desk;
    frmSystem* flasher = scanned(desk);
    ASSERT_NE(flasher, nullptr);
    desk.click(flasher->cbModultest);
    auto* monitor = desk.waitForWindow<frmModultestEdit>(QStringLiteral("frmModultestEdit"), kLong);
    ASSERT_NE(monitor, nullptr);
    // The caption is taken from the program's own text table, so the search follows the text that
    // the button is given there.
    QAbstractButton* import = Desk::button(monitor, LNG_Get_Text(1559));
    ASSERT_NE(import, nullptr) << Desk::textsOf(monitor).toStdString();
    chooseInTheFileDialog(desk, QStringLiteral("sym"), sym);
    desk.click(import);
    // the grid's rows as shown: data point, value, unit
    auto* grid = Desk::find<QTableView>(monitor, QStringLiteral("MSFlexGrid1"));
    ASSERT_NE(grid, nullptr);
    // Builds a fresh map from the grid's model at each call, keyed by the first column. If a name
    // appears in two rows the later one wins, and a missing model gives an empty map.
    const auto shown = [grid] {
        std::map<QString, std::pair<QString, QString>> rows;
        const QAbstractItemModel* m = grid->model();
        for (int r = 0; m && r < m->rowCount(); ++r)
            rows[m->index(r, 0).data().toString()] = {m->index(r, 1).data().toString(), m->index(r, 2).data().toString()};
        return rows;
    };
    // Looking up a name that is not in the map yet inserts an empty pair, so the condition is
    // simply false until the row appears.
    desk.waitFor([&] { return shown()[QStringLiteral("Temperatur")].first == QLatin1String("50"); }, kLong);
    auto rows = shown();
    // temperature byte 90 with offset -40, voltage 2710h at 0.01 V, as the module sends them
    EXPECT_EQ(rows[QStringLiteral("Temperatur")], std::make_pair(QStringLiteral("50"), QStringLiteral("C")));
    // 2710h is 10000, and 10000 times 0.01 gives 100, shown with two decimals.
    EXPECT_EQ(rows[QStringLiteral("Spannung")], std::make_pair(QStringLiteral("100.00"), QStringLiteral("V")));
    const QString counter = rows[QStringLiteral("Zaehler")].first;
    bool number = false;
    counter.toInt(&number);
    EXPECT_TRUE(number) << counter.toStdString();
    // The counter read earlier is kept as text and compared with fresh readings, which proves that
    // the grid follows new messages and does not show a single one.
    EXPECT_TRUE(desk.waitFor([&] { return shown()[QStringLiteral("Zaehler")].first != counter; }, 5000))
        << "the counter stays at " << counter.toStdString();
}

// A script written here: LF line ends, a comment first.
const QByteArray kLfScript = "# the technician's script, LF line ends\n"
                             "SCAN_ALL\n"
                             "MODULE_SELECT GTN=3\n"
                             "EEPROM_WRITE 1000, UINT8, %1\n"
                             "WAIT 100\n";

// Fills the value into the script's placeholder: 90 gives the line "EEPROM_WRITE 1000, UINT8, 90".
// The file is opened without text mode, so the LF line ends are written as they are. It is closed
// on return, before the program reads it.
QString writeScript(RoadStation& road, const QString& name, int value)
{
    const QString path = road.station().folder() + QLatin1Char('/') + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(QString::fromLatin1(kLfScript).arg(value).toLatin1());
    return path;
}

TEST_F(TechnicianRoad, ScriptWithLfLineEndsFromTheScriptWindow)
{
    RoadStation road;
    ASSERT_TRUE(road.ok()) << road.error().toStdString();
    const QString script = writeScript(road, QStringLiteral("lf_window.txt"), 90);
    ASSERT_TRUE(road.start({QStringLiteral("FLASHER")}));
    Desk desk;
    // No scan is clicked here, since the script begins with its own SCAN_ALL.
    auto* flasher = desk.waitForWindow<frmSystem>(QStringLiteral("frmSystem"), kLong);
    ASSERT_NE(flasher, nullptr);
    desk.click(flasher->cdStartScripts);
    auto* scripts = desk.waitForWindow<frmScripts>(QStringLiteral("frmScripts"), kLong);
    ASSERT_NE(scripts, nullptr);
    chooseInTheFileDialog(desk, QString(), script);
    desk.click(scripts->cdOpenScript);
    // The start button is clicked only after the path box shows the chosen script.
    desk.waitFor([&] { return scripts->tbPath->text() == script; }, kLong);
    desk.click(scripts->cdScriptStart);
    desk.waitFor([&] { return Desk::textsOf(scripts).contains(QStringLiteral("Script erfolgreich beendet")); }, kLong);
    EXPECT_TRUE(Desk::textsOf(scripts).contains(QStringLiteral("Script erfolgreich beendet")))
        << Desk::textsOf(scripts).toStdString();
    road.stop();
    const QByteArray eeprom = eepromOfModule(road);
    // an address without MASTER counts from EEPROM address 512
    ASSERT_GT(eeprom.size(), 1512);
    // The script's address 1000 plus the offset of 512 gives byte 1512.
    EXPECT_EQ(uint8_t(eeprom[1512]), 90);
}

TEST_F(TechnicianRoad, ScriptWithLfLineEndsFromTheCommandLine)
{
    RoadStation road;
    ASSERT_TRUE(road.ok()) << road.error().toStdString();
    const QString script = writeScript(road, QStringLiteral("lf_cmd.txt"), 91);
    QProcess run;
    // The program runs here as a separate process and start() is not called, so it gets the
    // station through this environment.
    run.setProcessEnvironment(road.station().programEnvironment());
    run.start(road.station().program(), {QStringLiteral("/FLASH_CMD"), QStringLiteral("/SCRIPT"), script,
                                         QStringLiteral("/NOLOG")});
    // False also when the program could not be started at all, not only after 60 seconds.
    ASSERT_TRUE(run.waitForFinished(60000));
    // Checked before the exit code, which has a meaning only after a normal exit.
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().constData();
    road.stop();
    const QByteArray eeprom = eepromOfModule(road);
    ASSERT_GT(eeprom.size(), 1512);
    // An exit code of 0 alone does not show that the lines were executed; the byte in the module's
    // EEPROM does.
    EXPECT_EQ(uint8_t(eeprom[1512]), 91) << "the script ran its lines";
}

} // namespace
