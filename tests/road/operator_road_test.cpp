// The production operator's road on the demo station, through the real program under an X
// server: the login by keyboard, orders typed and loaded with Return, items started with the
// start button, the power prompts answered as an operator does, and the results read where
// an operator or an auditor reads them: the windows' texts, the stores' rows, the label
// printer's received jobs and the simulated modules' flash.
#include "tests/road/road.h"

#include "sim/sim_state.h"
#include "tests/common/test_paths.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QTextEdit>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <memory>

// Texts in failure messages as texts.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using kivtest::road::Desk;
using kivtest::road::RoadStation;

constexpr int kItemMs = 90000;

// Rows of a store as an auditor reads them (a connection of its own, closed at once).
std::vector<QStringList> rowsOf(const QString& file, const QString& sql)
{
    std::vector<QStringList> out;
    const QString name = QUuid::createUuid().toString();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql))
                while (q.next()) {
                    QStringList row;
                    for (int i = 0; i < q.record().count(); ++i)
                        row << q.value(i).toString();
                    out.push_back(row);
                }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

bool execIn(const QString& file, const QString& sql)
{
    const QString name = QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(sql);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// A program of the build run beside the station (a further module, another printer).
class Helper {
public:
    bool start(const QString& program, const QStringList& args, QString* listening = nullptr)
    {
        p.setProgram(kivtest::binDir() + QStringLiteral("/") + program);
        p.setArguments(args);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start();
        if (!p.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 10000) {
            while (p.canReadLine()) {
                const QString line = QString::fromUtf8(p.readLine()).trimmed();
                if (listening && line.startsWith(QLatin1String("listening on ")))
                    *listening = line.mid(13);
                if (line == QLatin1String("ready"))
                    return true;
            }
            if (p.state() == QProcess::NotRunning)
                return false;
            p.waitForReadyRead(50);
        }
        return false;
    }
    void send(const QByteArray& line)
    {
        p.write(line + "\n");
        p.waitForBytesWritten(1000);
    }
    ~Helper()
    {
        if (p.state() != QProcess::NotRunning) {
            p.terminate();
            if (!p.waitForFinished(5000))
                p.kill();
            p.waitForFinished(2000);
        }
    }
    QProcess p;
};

class OperatorRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString why = Desk::unavailableReason();
        ASSERT_TRUE(why.isEmpty()) << why.toStdString();
        ASSERT_TRUE(road.ok()) << road.error().toStdString();
    }
    void TearDown() override
    {
        // the program ends: an unfinished order is left
        always(QStringLiteral("Wollen Sie wirklich"), [this](QWidget* d) { clickCaption(d, QStringLiteral("Ja")); });
        road.stop();
    }
    // A rule that stays for every further modal window with that text.
    void always(const QString& textPart, const std::function<void(QWidget*)>& act)
    {
        desk.onModal(textPart, [this, textPart, act](QWidget* d) {
            always(textPart, act);
            act(d);
        });
    }
    void clickCaption(QWidget* d, const QString& caption)
    {
        if (QAbstractButton* b = desk.button(d, caption))
            desk.click(b);
        else
            desk.key(QStringLiteral("Return"));
    }

    QString stationFile(const QString& rel) { return road.station().stationFolder() + QStringLiteral("/") + rel; }
    QString share(const QString& rel) { return stationFile(QStringLiteral("share/") + rel); }
    QString logStore() { return share(QStringLiteral("IDNr_TraceVerwaltung.mdb")); }
    QString cacheStore() { return share(QStringLiteral("Auftragscache.db")); }
    QString factoryStore() { return share(QStringLiteral("Werksdaten/Werksdaten_CAN_Baugruppen/KIV_Moduldaten.mdb")); }
    QString eventStore() { return share(QStringLiteral("Production_Events.mdb")); }
    QString iniFile() { return road.station().config() + QStringLiteral("/kiv-tevarin/KIV_Tevarin.ini"); }

    // The settings before the program starts: another printer port, say.
    void setting(const QString& key, const QString& value)
    {
        QSettings ini(iniFile(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Production/") + key, value);
    }
    // A line to a demo module's control file ("power on 0").
    void moduleControl(int module, const QByteArray& line)
    {
        QFile f(stationFile(QStringLiteral("modules/%1.control").arg(module)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append)) << f.fileName().toStdString();
        f.write(line + "\n");
        f.close();
        desk.pause(300);
    }
    // Unplugs one demo module and plugs in another.
    void swapModules(int out, int in)
    {
        moduleControl(out, "power off 0");
        moduleControl(in, "power on 0");
    }
    QStringList printerJobs()
    {
        QStringList jobs;
        QDir d(stationFile(QStringLiteral("printer")));
        for (const QString& f : d.entryList({QStringLiteral("label-*.txt")}, QDir::Files, QDir::Name))
            jobs << readText(d.filePath(f));
        return jobs;
    }

    // The program on the station in production, up to its login window.
    QWidget* startToLogin()
    {
        road.start({QStringLiteral("PRODUKTION")});
        QWidget* login = desk.waitForWindow<QWidget>(QStringLiteral("frmLogin"), 20000);
        if (!login)
            return nullptr;
        auto* users = desk.find<QComboBox>(login, QStringLiteral("cbUsers"));
        desk.waitFor([&] { return users && users->count() > 0; }, 10000);
        return login;
    }
    // The manual login by keyboard: the name typed with Return in the user box, then the password.
    void typeLogin(QWidget* login, const QString& name, const QString& password)
    {
        auto* manual = desk.find<QCheckBox>(login, QStringLiteral("chManuallyLogin"));
        ASSERT_TRUE(manual);
        if (!manual->isChecked())
            desk.click(manual, QPoint(manual->height() / 2, manual->height() / 2));
        ASSERT_TRUE(desk.waitFor([&] { return manual->isChecked(); }, 3000));
        auto* users = desk.find<QComboBox>(login, QStringLiteral("cbUsers"));
        auto* password_ = desk.find<QLineEdit>(login, QStringLiteral("tbPassword"));
        ASSERT_TRUE(users && password_);
        ASSERT_TRUE(desk.waitFor([&] { return users->isVisible(); }, 3000));
        desk.click(users);
        desk.key(QStringLiteral("ctrl+a"));
        desk.type(name);
        desk.key(QStringLiteral("Return"));
        // Return in the user box runs the name search: the operator is chosen
        EXPECT_TRUE(desk.waitFor([&] { return users->currentIndex() >= 0 && users->currentText().startsWith(name); }, 3000))
            << "chosen: " << users->currentIndex() << " " << users->currentText().toStdString();
        desk.click(password_);
        desk.type(password);
        desk.key(QStringLiteral("Return"));
    }
    QWidget* loginAsDemo()
    {
        QWidget* login = startToLogin();
        EXPECT_TRUE(login) << desk.modalsSeen().join("\n").toStdString();
        if (!login)
            return nullptr;
        typeLogin(login, road.station().operatorName(), road.station().password());
        QWidget* w = desk.waitForWindow<QWidget>(QStringLiteral("frmProduktion"), 20000);
        EXPECT_TRUE(w) << "login: " << desk.textsOf(login).toStdString() << "\n"
                       << desk.modalsSeen().join("\n").toStdString();
        if (w)
            desk.waitFor([&] { return cbProg(w) && desk.find<QComboBox>(w, QStringLiteral("cbAuftragNr"))->isEnabled(); },
                         10000);
        return w;
    }

    static QPushButton* cbProg(QWidget* w) { return w->findChild<QPushButton*>(QStringLiteral("cbProg")); }
    QString count(QWidget* w) const
    {
        auto* l = w->findChild<QLabel*>(QStringLiteral("lbStueckzahl"));
        return l ? l->text() : QString();
    }
    QString pane(QWidget* w) const
    {
        auto* p = w->findChild<QTextEdit*>(QStringLiteral("RichTextBox1"));
        return p ? p->toPlainText() : desk.textsOf(w);
    }
    // Types the order into the order box and presses Return (keypad Enter, or the OK button).
    void loadOrder(QWidget* w, const QString& order, const QString& key = QStringLiteral("Return"))
    {
        auto* combo = desk.find<QComboBox>(w, QStringLiteral("cbAuftragNr"));
        ASSERT_TRUE(combo);
        ASSERT_TRUE(desk.waitFor([&] { return combo->isEnabled(); }, 10000));
        desk.click(combo);
        desk.key(QStringLiteral("ctrl+a"));
        desk.type(order);
        if (key == QLatin1String("OK"))
            desk.click(desk.find<QPushButton>(w, QStringLiteral("cdOK")));
        else
            desk.key(key);
        // the load locks the window and opens it again
        desk.waitFor([&] { return !combo->isEnabled(); }, 1500);
        ASSERT_TRUE(desk.waitFor([&] { return combo->isEnabled(); }, 20000)) << pane(w).toStdString();
        desk.pause(200);
    }
    // The operator's answers in the power prompts and questions of an item: the module is
    // restarted by the station itself, so OK; a module programmed before is programmed again.
    void operatorAnswers(bool reprogram = true)
    {
        for (const char* power : {"Trennen Sie", "Setzen Sie den Bootloader"})
            always(QString::fromUtf8(power), [this](QWidget* d) { clickCaption(d, QStringLiteral("OK")); });
        always(QStringLiteral("nochmals programmieren"),
               [this, reprogram](QWidget* d) { clickCaption(d, reprogram ? QStringLiteral("Ja") : QStringLiteral("Nein")); });
    }
    // Presses the start button and waits until the item has ended.
    void runItem(QWidget* w)
    {
        QPushButton* b = cbProg(w);
        ASSERT_TRUE(b);
        ASSERT_TRUE(desk.waitFor([&] { return b->isEnabled(); }, 10000)) << pane(w).toStdString();
        const QString caption = b->text();
        desk.click(b);
        desk.waitFor([&] { return b->text() != caption || !b->isEnabled(); }, 3000);
        ASSERT_TRUE(desk.waitFor([&] { return b->text() == caption && b->isEnabled(); }, kItemMs))
            << pane(w).toStdString() << "\n" << desk.modalsSeen().join("\n").toStdString();
        desk.pause(300);
    }
    std::vector<QStringList> logRows(const QString& where)
    {
        return rowsOf(logStore(), QStringLiteral("SELECT \"TNR\", \"ANR\", \"TestArt\", \"IDNR\" FROM \"Baugruppen\" WHERE ") + where +
                                      QStringLiteral(" ORDER BY rowid"));
    }
    // The station ends (the modules write their flash); the flash of module n (1-based) then.
    std::map<uint32_t, uint8_t> flashAfterStop(int module)
    {
        always(QStringLiteral("Wollen Sie wirklich"), [this](QWidget* d) { clickCaption(d, QStringLiteral("Ja")); });
        road.stop();
        std::map<uint32_t, uint8_t> flash;
        QString error;
        kiv::sim::s19ToFlash(readText(stationFile(QStringLiteral("modules/%1/").arg(module)) + kiv::sim::flashFileName(0)).toLatin1(),
                             flash, error);
        return flash;
    }
    std::map<uint32_t, uint8_t> s19Flash()
    {
        std::map<uint32_t, uint8_t> flash;
        QString error;
        kiv::sim::s19ToFlash(readText(road.station().s19()).toLatin1(), flash, error);
        return flash;
    }

    // The factory-data order loaded (by its OK button) after the login.
    QWidget* faWindow()
    {
        QWidget* w = loginAsDemo();
        if (!w)
            return nullptr;
        operatorAnswers();
        loadOrder(w, QStringLiteral("FA2600001"), QStringLiteral("OK"));
        return w;
    }
    QCheckBox* printerBox(QWidget* w) { return w->findChild<QCheckBox*>(QStringLiteral("chDrucker")); }

    // the desk outlives the program: its rules answer the boxes of the program's end
    Desk desk;
    RoadStation road;
};

// ---------------------------------------------------------------------------------------
// The login

TEST_F(OperatorRoad, ReturnInTheUserBoxFindsTheDemoOperatorAndThePrintedPasswordLogsIn)
{
    QWidget* w = loginAsDemo();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    // the login is counted in the test system's statistics
    const auto rows = rowsOf(share(QStringLiteral("Probatix.mdb")), QStringLiteral("SELECT \"UserID\", \"Bemerkung\" FROM \"LoginStatistik\""));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "001");
    EXPECT_TRUE(rows[0][1].contains(QStringLiteral("Noch kein Auftrag"))) << rows[0][1].toStdString();
}

TEST_F(OperatorRoad, AWrongPasswordIsRefusedAndTheWindowStaysForTheNextTry)
{
    QWidget* login = startToLogin();
    ASSERT_TRUE(login) << desk.modalsSeen().join("\n").toStdString();
    typeLogin(login, road.station().operatorName(), road.station().password() + QStringLiteral("x"));
    EXPECT_TRUE(desk.waitFor([&] { return desk.textsOf(login).contains(QStringLiteral("Passwort ist falsch!")); }, 5000))
        << desk.textsOf(login).toStdString();
    EXPECT_TRUE(login->isVisible());
    EXPECT_EQ(desk.waitForWindow<QWidget>(QStringLiteral("frmProduktion"), 500), nullptr);
    // the refusal's event row names no password
    const auto rows = rowsOf(eventStore(), QStringLiteral("SELECT * FROM \"pc_logs\""));
    EXPECT_FALSE(rows.empty());
    for (const QStringList& r : rows)
        EXPECT_FALSE(r.join(QLatin1Char('|')).contains(road.station().password())) << r.join(QLatin1Char('|')).toStdString();
    // and the right one then logs in
    auto* password = desk.find<QLineEdit>(login, QStringLiteral("tbPassword"));
    desk.click(password);
    desk.key(QStringLiteral("ctrl+a"));
    desk.type(road.station().password());
    desk.key(QStringLiteral("Return"));
    EXPECT_TRUE(desk.waitForWindow<QWidget>(QStringLiteral("frmProduktion"), 20000));
}

// ---------------------------------------------------------------------------------------
// A sales order

TEST_F(OperatorRoad, ASalesOrderIsProgrammedUntilCompleteAndThenRefusesAnotherModule)
{
    QWidget* w = loginAsDemo();
    ASSERT_TRUE(w);
    operatorAnswers();
    loadOrder(w, QStringLiteral("VA260001"));
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    EXPECT_TRUE(desk.textsOf(w).contains(QStringLiteral("VA500100"))) << desk.textsOf(w).toStdString();

    // the first module
    runItem(w);
    QString first = pane(w);
    EXPECT_TRUE(first.contains(QStringLiteral("Das Produkt wird jetzt zum ersten Mal programmiert..."))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Downloadvorgang erfolgreich beendet!"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("SW-Version stimmt noch nicht"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("als getestet gefunden"))) << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("Dieses Modul wurde bereits programmiert"))) << first.toStdString();
    EXPECT_EQ(count(w), "1 / 2") << first.toStdString();
    auto programmed = logRows(QStringLiteral("\"ANR\" = 'VA260001'"));
    ASSERT_EQ(programmed.size(), 1u) << first.toStdString();
    EXPECT_EQ(programmed[0][3], "1001");
    EXPECT_EQ(programmed[0][0], "VA500100");
    // the mirror in the order cache store has the same row
    EXPECT_EQ(rowsOf(cacheStore(), QStringLiteral("SELECT \"IDNR\" FROM \"tb_TQ_BGDATA\" WHERE \"ANR\" = 'VA260001'")).size(), 1u);

    // the order loaded again counts the module from the log
    loadOrder(w, QStringLiteral("VA260001"));
    EXPECT_EQ(count(w), "1 / 2") << pane(w).toStdString();

    // the second module: no first-time note
    swapModules(1, 3);
    runItem(w);
    const QString second = pane(w);
    EXPECT_FALSE(second.contains(QStringLiteral("zum ersten Mal programmiert"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("Dieses Modul wurde bereits programmiert"))) << second.toStdString();
    EXPECT_TRUE(second.contains(QStringLiteral("Downloadvorgang erfolgreich beendet!"))) << second.toStdString();
    EXPECT_EQ(count(w), "2 / 2") << second.toStdString();
    programmed = logRows(QStringLiteral("\"ANR\" = 'VA260001'"));
    ASSERT_EQ(programmed.size(), 2u);
    EXPECT_EQ(programmed[1][3], "1003");

    // complete: loaded again it says so, and a module not of this order is refused
    loadOrder(w, QStringLiteral("VA260001"));
    EXPECT_EQ(count(w), "2 / 2") << pane(w).toStdString();
    Helper fresh;
    swapModules(3, 1);
    moduleControl(1, "power off 0");
    ASSERT_TRUE(fresh.start(QStringLiteral("kiv-modsim"),
                            {"--hub", road.station().hub(), "--serial", "1004", "--type", "3", "--part-number", "100100",
                             "--drawing", "1.123.456.01", "--hw-version", "A", "--order", "FA250001", "--sw-version",
                             "0.9", "--download-sw-version", "1.0", "--name", "Neues Modul"}));
    runItem(w);
    const QString refused = pane(w);
    EXPECT_TRUE(refused.contains(QStringLiteral("Es können nur bereits programmierte Module nochmals programmiert werden!")))
        << refused.toStdString();
    EXPECT_EQ(count(w), "2 / 2");
    EXPECT_EQ(logRows(QStringLiteral("\"ANR\" = 'VA260001' AND \"IDNR\" = 1004")).size(), 0u);

    // the flash of the first module is the demo program
    const auto expected = s19Flash();
    ASSERT_FALSE(expected.empty());
    fresh.p.terminate();
    fresh.p.waitForFinished(5000);
    const auto flash = flashAfterStop(1);
    for (const auto& [address, byte] : expected) {
        auto it = flash.find(address);
        ASSERT_TRUE(it != flash.end()) << std::hex << address;
        ASSERT_EQ(it->second, byte) << std::hex << address;
    }
}

TEST_F(OperatorRoad, KeypadEnterLoadsTheOrderAndAnUnknownNumberIsReportedNotFound)
{
    QWidget* w = loginAsDemo();
    ASSERT_TRUE(w);
    // the offer to type the unknown order's data in is declined
    always(QStringLiteral("manuell eingeben"), [this](QWidget* d) { clickCaption(d, QStringLiteral("Nein")); });
    loadOrder(w, QStringLiteral("VA260001"), QStringLiteral("KP_Enter"));
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    auto* grid = w->findChild<QTableWidget*>(QStringLiteral("FlexGridDaten"));
    ASSERT_TRUE(grid);
    auto gridValues = [grid] {
        QStringList v;
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && !grid->item(r, 1)->text().isEmpty())
                v << grid->item(r, 1)->text();
        return v.join(QLatin1Char('|'));
    };
    ASSERT_TRUE(gridValues().contains(QStringLiteral("1.123.456.01"))) << gridValues().toStdString();

    loadOrder(w, QStringLiteral("VA269999"), QStringLiteral("KP_Enter"));
    EXPECT_TRUE(desk.modalsSeen().join("\n").contains(QStringLiteral("Auftrag VA269999 wurde nicht gefunden")))
        << desk.modalsSeen().join("\n").toStdString();
    // declined: the pane says the order was not loaded, no order is counted, no article shown
    EXPECT_TRUE(pane(w).contains(QStringLiteral("Der Auftrag VA269999 wurde nicht geladen."))) << pane(w).toStdString();
    EXPECT_EQ(count(w), "0 / 0");
    EXPECT_EQ(gridValues(), QString()) << gridValues().toStdString();

    // the order store answered "not there": it is asked again, the demo's order loads
    loadOrder(w, QStringLiteral("VA260001"), QStringLiteral("KP_Enter"));
    EXPECT_FALSE(pane(w).contains(QStringLiteral("übersprungen"))) << pane(w).toStdString();
    EXPECT_FALSE(pane(w).contains(QStringLiteral("wurde nicht gefunden"))) << pane(w).toStdString();
    EXPECT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    EXPECT_TRUE(gridValues().contains(QStringLiteral("1.123.456.01"))) << gridValues().toStdString();
}

TEST_F(OperatorRoad, AnOrderLoadedAfterAnotherLogsOnlyItsOwnLines)
{
    QWidget* w = loginAsDemo();
    ASSERT_TRUE(w);
    // a known order, then two unknown ones: each failure's event row and the log box hold the
    // lines of its own load
    // the offer to type the order's data in is cancelled
    always(QStringLiteral("manuell eingeben"), [this](QWidget*) { desk.key(QStringLiteral("Escape")); });
    loadOrder(w, QStringLiteral("VA260001"));
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    for (const char* order : {"VA269997", "VA269998"}) {
        loadOrder(w, QString::fromLatin1(order));
        EXPECT_TRUE(pane(w).contains(QStringLiteral("Auftrag %1 wurde nicht gefunden").arg(order))) << pane(w).toStdString();
    }
    EXPECT_FALSE(pane(w).contains(QStringLiteral("VA269997"))) << pane(w).toStdString();
    const auto rows = rowsOf(eventStore(), QStringLiteral("SELECT \"log_title\", \"log_text\" FROM \"pc_logs\" WHERE "
                                                          "\"log_type\" = 32 ORDER BY \"id\""));
    ASSERT_EQ(rows.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const QString own = i == 0 ? QStringLiteral("VA269997") : QStringLiteral("VA269998");
        const QString other = i == 0 ? QStringLiteral("VA269998") : QStringLiteral("VA269997");
        const QString row = rows[size_t(i)].join(QLatin1Char('|'));
        EXPECT_TRUE(rows[size_t(i)][0].contains(own + QStringLiteral(" wurde nicht gefunden"))) << row.toStdString();
        EXPECT_FALSE(row.contains(other)) << row.toStdString();
        EXPECT_EQ(rows[size_t(i)][1].count(QStringLiteral("Bitte warten...")), 1) << row.toStdString();
    }
}

TEST_F(OperatorRoad, AModuleThatDoesNotAnswerEndsTheItemWithoutALogRow)
{
    QWidget* w = loginAsDemo();
    ASSERT_TRUE(w);
    operatorAnswers();
    loadOrder(w, QStringLiteral("VA260001"), QStringLiteral("OK"));
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    moduleControl(1, "power off 0");
    runItem(w);
    const QString text = pane(w);
    EXPECT_TRUE(text.contains(QStringLiteral("Kein Modul gefunden"))) << text.toStdString();
    EXPECT_EQ(count(w), "0 / 2");
    EXPECT_EQ(logRows(QStringLiteral("\"ANR\" = 'VA260001'")).size(), 0u);
}

// ---------------------------------------------------------------------------------------
// A factory-data order with its labels

TEST_F(OperatorRoad, FactoryDataAreWrittenCountedFromTheLogAndTheLabelReachesThePrinter)
{
    QWidget* w = faWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    // the printer of the station is switched on with the mode
    ASSERT_TRUE(printerBox(w) && desk.waitFor([&] { return printerBox(w)->isChecked(); }, 5000)) << pane(w).toStdString();
    // the printer's state stays readable after the load that switched it on
    EXPECT_TRUE(pane(w).contains(QStringLiteral("OK, Drucker gefunden"))) << pane(w).toStdString();

    runItem(w);
    QString text = pane(w);
    EXPECT_TRUE(text.contains(QStringLiteral("Schreiben der Werksdaten erfolgreich beendet!"))) << text.toStdString();
    auto rows = logRows(QStringLiteral("\"ANR\" = 'FA2600001'"));
    ASSERT_EQ(rows.size(), 1u) << text.toStdString();
    const QString serial = rows[0][3];
    EXPECT_EQ(rows[0][0], "100100");
    EXPECT_TRUE(text.contains(QStringLiteral("S/N: ") + serial)) << text.toStdString();
    EXPECT_EQ(count(w), "1 / 2");
    // the label at the printer
    ASSERT_TRUE(desk.waitFor([&] { return printerJobs().size() == 1; }, 3000));
    const QString job = printerJobs().constLast();
    EXPECT_TRUE(job.contains(QStringLiteral("^FDSN:") + serial + QStringLiteral("\r\n"))) << job.toStdString();
    EXPECT_TRUE(job.contains(QStringLiteral("^FDFA:FA2600001\r\n"))) << job.toStdString();
    EXPECT_TRUE(job.contains(QStringLiteral("TNR:100100\r\n"))) << job.toStdString();
    EXPECT_TRUE(job.startsWith(QStringLiteral("^XA\r\n")) && job.endsWith(QStringLiteral("^XZ\r\n"))) << job.toStdString();
    // the date in the station's language, whatever the machine's locale
    EXPECT_TRUE(job.contains(QStringLiteral("^FDDAT:") + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                             QStringLiteral("\r\n")))
        << job.toStdString();
    // the modules programmed: the one written
    auto* programmed = w->findChild<QLabel*>(QStringLiteral("lbModulesProgrammed"));
    ASSERT_TRUE(programmed);
    EXPECT_EQ(programmed->text(), "1");

    // loaded again, the order counts the module from the log
    loadOrder(w, QStringLiteral("FA2600001"), QStringLiteral("OK"));
    EXPECT_EQ(count(w), "1 / 2") << pane(w).toStdString();
    // the reprint after the reload prints the label of the module the order logged last
    auto* reprint = w->findChild<QPushButton*>(QStringLiteral("cdPrintRepeat"));
    ASSERT_TRUE(reprint && reprint->isEnabled());
    desk.click(reprint);
    ASSERT_TRUE(desk.waitFor([&] { return printerJobs().size() == 2; }, 5000)) << pane(w).toStdString();
    EXPECT_TRUE(printerJobs().constLast().contains(QStringLiteral("^FDSN:") + serial + QStringLiteral("\r\n")))
        << printerJobs().constLast().toStdString();
    EXPECT_TRUE(pane(w).contains(QStringLiteral("Label mit S/N ") + serial + QStringLiteral(" wurde nachgedruckt.")))
        << pane(w).toStdString();

    // the next module gets the next serial number
    swapModules(1, 3);
    runItem(w);
    text = pane(w);
    rows = logRows(QStringLiteral("\"ANR\" = 'FA2600001'"));
    ASSERT_EQ(rows.size(), 2u) << text.toStdString();
    EXPECT_EQ(rows[1][3].toLongLong(), serial.toLongLong() + 1) << text.toStdString();
    EXPECT_EQ(count(w), "2 / 2");
    ASSERT_TRUE(desk.waitFor([&] { return printerJobs().size() == 3; }, 3000));
    EXPECT_TRUE(printerJobs().constLast().contains(QStringLiteral("^FDSN:") + rows[1][3] + QStringLiteral("\r\n")));

    // complete after a reload, the order refuses a module it has not written
    loadOrder(w, QStringLiteral("FA2600001"), QStringLiteral("OK"));
    EXPECT_EQ(count(w), "2 / 2") << pane(w).toStdString();
    moduleControl(3, "power off 0");
    Helper fresh;
    ASSERT_TRUE(fresh.start(QStringLiteral("kiv-modsim"), {"--hub", road.station().hub(), "--serial", "0", "--type", "3",
                                                           "--name", "Neues Modul"}));
    runItem(w);
    text = pane(w);
    EXPECT_TRUE(text.contains(QStringLiteral("Es können nur bereits programmierte Module nochmals programmiert werden!")))
        << text.toStdString();
    EXPECT_EQ(logRows(QStringLiteral("\"ANR\" = 'FA2600001'")).size(), 2u);
    EXPECT_EQ(printerJobs().size(), 3);
}

TEST_F(OperatorRoad, AFactoryDataItemThatFlashesTheSalesArticleEndsWithTheProgramInTheModule)
{
    ASSERT_TRUE(execIn(factoryStore(), QStringLiteral("UPDATE \"Werksdaten\" SET \"Flash_Prog_Active\" = 1, "
                                                      "\"Flash_Prog_Artikelnr\" = 'VA500100' WHERE \"Teilenummer\" = '100100'")));
    QWidget* w = faWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    runItem(w);
    // the item runs on through its flash step back to the factory data's end
    desk.waitFor([&] {
        const QString t = pane(w);
        return t.contains(QStringLiteral("Schreiben der Werksdaten erfolgreich beendet!")) ||
               t.contains(QStringLiteral("Fehler aufgetreten!"));
    }, kItemMs);
    ASSERT_TRUE(desk.waitFor([&] { return cbProg(w)->isEnabled() && count(w) != "0 / 2"; }, 10000)) << pane(w).toStdString();
    const QString text = pane(w);
    EXPECT_TRUE(text.contains(QStringLiteral("Jetzt wird das Programm geflasht:"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Download => Timeout"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Downloadvorgang erfolgreich beendet!"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Jetzt der Abschluss des Fertigungsartikels:"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Schreiben der Werksdaten erfolgreich beendet!"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Fehler aufgetreten!"))) << text.toStdString();
    EXPECT_EQ(count(w), "1 / 2");
    // the factory data's row and the flash's row of the same module
    const auto rows = logRows(QStringLiteral("\"TNR\" = '100100' AND \"ANR\" = 'FA2600001'"));
    ASSERT_EQ(rows.size(), 1u) << text.toStdString();
    const QString serial = rows[0][3];
    EXPECT_TRUE(text.contains(QStringLiteral("S/N: ") + serial)) << text.toStdString();
    EXPECT_EQ(logRows(QStringLiteral("\"TNR\" = 'VA500100' AND \"IDNR\" = ") + serial).size(), 1u) << text.toStdString();
    ASSERT_TRUE(desk.waitFor([&] { return printerJobs().size() == 1; }, 3000));
    EXPECT_TRUE(printerJobs().constLast().contains(QStringLiteral("^FDSN:") + serial + QStringLiteral("\r\n")));

    // the flash of the module is the sales article's program
    const auto expected = s19Flash();
    ASSERT_FALSE(expected.empty());
    const auto flash = flashAfterStop(1);
    for (const auto& [address, byte] : expected) {
        auto it = flash.find(address);
        ASSERT_TRUE(it != flash.end()) << std::hex << address;
        ASSERT_EQ(it->second, byte) << std::hex << address;
    }
}

// The printers that fail: each one on the station's printer port instead of the station's.
struct PrinterCase {
    const char* name;
    QStringList options;   // kiv-printersim's; empty: no printer at all
    const char* paneText;  // what the operator reads
    bool activates;        // the printer box stays ticked after its probe
};

class OperatorRoadPrinter : public OperatorRoad, public ::testing::WithParamInterface<PrinterCase> {};

TEST_P(OperatorRoadPrinter, TheItemIsNotReportedDoneWhenTheLabelDidNotReachThePrinter)
{
    const PrinterCase& c = GetParam();
    Helper printer;
    QString at;
    if (!c.options.isEmpty()) {
        ASSERT_TRUE(printer.start(QStringLiteral("kiv-printersim"),
                                  QStringList{"--port", "0", "--jobs", stationFile(QStringLiteral("other-printer"))} + c.options, &at));
        setting(QStringLiteral("ProductionTcpDruckerPort"), at.section(QLatin1Char(':'), 1));
    } else {
        // a port nobody listens on
        setting(QStringLiteral("ProductionTcpDruckerPort"), QStringLiteral("1"));
    }
    QWidget* w = faWindow();
    ASSERT_TRUE(w);
    ASSERT_EQ(count(w), "0 / 2") << pane(w).toStdString();
    desk.pause(1500);
    if (!c.activates) {
        // switched on with the mode, the printer did not answer: the box is unticked again,
        // and ticked by the operator it says why
        EXPECT_FALSE(printerBox(w)->isChecked()) << pane(w).toStdString();
        desk.click(printerBox(w), QPoint(printerBox(w)->height() / 2, printerBox(w)->height() / 2));
        EXPECT_TRUE(desk.waitFor([&] { return pane(w).contains(QString::fromUtf8(c.paneText)); }, 10000)) << pane(w).toStdString();
        EXPECT_FALSE(printerBox(w)->isChecked());
        return;
    }
    ASSERT_TRUE(printerBox(w)->isChecked()) << pane(w).toStdString();
    QElapsedTimer t;
    t.start();
    runItem(w);
    const QString text = pane(w);
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.paneText))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Schreiben der Werksdaten erfolgreich beendet!"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Fehler beim Loggen der Werksdaten"))) << text.toStdString();
    // the module was written and logged before the label: it counts, and the reprint is offered
    EXPECT_EQ(logRows(QStringLiteral("\"ANR\" = 'FA2600001'")).size(), 1u);
    EXPECT_EQ(count(w), "1 / 2");
    auto* reprint = w->findChild<QPushButton*>(QStringLiteral("cdPrintRepeat"));
    ASSERT_TRUE(reprint && reprint->isEnabled());
    EXPECT_LT(t.elapsed(), 60000);
    const QString jobFolder = stationFile(QStringLiteral("other-printer"));
    auto jobFiles = [&] { return QDir(jobFolder).entryList({QStringLiteral("label-*.txt")}, QDir::Files, QDir::Name); };
    EXPECT_TRUE(jobFiles().isEmpty());

    // the printer back on the same port, switched off and on by the operator: the reprint
    // gives this module's label
    const QString serial = logRows(QStringLiteral("\"ANR\" = 'FA2600001'"))[0][3];
    const QString port = at.section(QLatin1Char(':'), 1);
    printer.p.terminate();
    ASSERT_TRUE(printer.p.waitForFinished(5000));
    Helper back;
    ASSERT_TRUE(back.start(QStringLiteral("kiv-printersim"),
                           {"--port", port, "--jobs", stationFile(QStringLiteral("other-printer"))}));
    QCheckBox* box = printerBox(w);
    const QPoint tick(box->height() / 2, box->height() / 2);
    desk.click(box, tick);
    ASSERT_TRUE(desk.waitFor([&] { return !box->isChecked(); }, 5000));
    desk.click(box, tick);
    ASSERT_TRUE(desk.waitFor([&] { return box->isChecked() && reprint->isEnabled(); }, 10000)) << pane(w).toStdString();
    desk.click(reprint);
    ASSERT_TRUE(desk.waitFor([&] { return jobFiles().size() == 1; }, 10000)) << pane(w).toStdString();
    const QString job = readText(jobFolder + QStringLiteral("/") + jobFiles().constFirst());
    EXPECT_TRUE(job.contains(QStringLiteral("^FDSN:") + serial + QStringLiteral("\r\n"))) << job.toStdString();
    EXPECT_TRUE(pane(w).contains(QStringLiteral("Label mit S/N ") + serial + QStringLiteral(" wurde nachgedruckt.")))
        << pane(w).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    OperatorRoad, OperatorRoadPrinter,
    ::testing::Values(PrinterCase{"Absent", {}, "Drucker nicht gefunden", false},
                      // the probe, the check at the start of the item and the one before the job are
                      // answered; the job is not read
                      PrinterCase{"StopsReading", {"--stop-reading-after", "3"}, "Label", true},
                      PrinterCase{"KeepsTalking", {"--chatter"}, "Drucker nicht gefunden", false}),
    [](const ::testing::TestParamInfo<PrinterCase>& i) { return std::string(i.param.name); });

} // namespace
