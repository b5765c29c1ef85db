// The production window's order and article controls over SQLite factory and event stores:
// the filter box, the combo search, the counter's double-click summary, the green article
// highlight and the success lines after tiGreen.
#include "production/orders/order_store.h"
#include "production/production_windows.h"
#include "windows/production/frm_produktion.h"
#include "windows/main/wiring.h"
#include "tests/common/keyboard.h"
#include "tests/production/production_fixture.h"
#include "shell/settings/settings_production.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>

namespace {

// Drives the production window through its widgets and compares what they show with the order and
// article globals. SetUp lets the base fixture reset the state, wires the subsystems, builds the
// factory, log and event stores and logs in last, so the window opens on complete stores. The
// tests then click, type or call the window's methods and read the result back from widgets,
// globals, recorded prompts or the log pane. TearDown unloads the window before the base class
// resets the globals.
class OrderControls : public kivtest::production::ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        gKivMode = 1;
        kiv::wiring::wireProduction();
        kiv::wiring::wireOrders();
        makeFactoryStore(12);
        // articles complete enough to load, so that choosing one unlocks the controls again
        ASSERT_TRUE(kivtest::production::runScript(
            factoryFile, kivtest::production::sourcePath("tests/production/empty.sql"),
            {QStringLiteral("UPDATE \"Verkaufsartikel\" SET \"HW_Version\" = 'A'")}));
        // The path is only put into the global once the script has built the file, so the window
        // never sees a log database without its tables.
        const QString logFile = dir.filePath(QStringLiteral("KIV_Logdaten.db"));
        ASSERT_TRUE(kivtest::production::runScript(logFile, kivtest::production::sourcePath("factorydb/schema/log_sqlite.sql")));
        gLogdatenbank_Path = QStringLiteral("sqlite:") + logFile;
        makeEventStore();
        gProductionType = 0;
        gProductionVAIndex = 0;
        w = kivtest::production::openProductionAsNa();
        // waitForProductionWindow gives up after 500 waits of 10 ms and returns nullptr, so a
        // missing window stops the test here.
        ASSERT_TRUE(w);
    }
    void TearDown() override
    {
        frmProduktion_Unload();
        ProductionStores::TearDown();
    }
    template <class T>
    T* child(const char* name)
    {
        // findChild yields nullptr when the object name or the widget type does not match, and the
        // tests use the result unchecked; renaming a widget therefore means changing these strings
        // too.
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    frmProduktion* w = nullptr;
};

TEST_F(OrderControls, FilterBoxShowsWithTheCheckBoxAndRebuildsTheList)
{
    auto* combo = child<QComboBox>("cbVerkaufsartikel");
    ASSERT_EQ(combo->count(), 12);
    EXPECT_FALSE(child<QGroupBox>("frFilter")->isVisible());
    child<QCheckBox>("chFilter")->click();
    EXPECT_TRUE(child<QGroupBox>("frFilter")->isVisible());
    EXPECT_TRUE(child<QCheckBox>("chFilterCANopen")->isVisible());
    EXPECT_EQ(combo->count(), 12);  // nothing rebuilt before the filter is applied
    child<QLineEdit>("tbFilter")->setText(QStringLiteral("Steuergerät 1"));
    child<QPushButton>("cdFilter")->click();
    ASSERT_EQ(combo->count(), 3);  // 1, 10, 11
    // The item data keeps the article's own number while its position moves: entry 1 of the
    // filtered list is Steuergerät 10.
    EXPECT_EQ(combo->itemData(1).toInt(), 10);
    // Clearing the check box drops the filter by itself, without another click on cdFilter.
    child<QCheckBox>("chFilter")->click();
    EXPECT_FALSE(child<QGroupBox>("frFilter")->isVisible());
    EXPECT_EQ(combo->count(), 12);
}

TEST_F(OrderControls, EnterInTheArticleComboSearchesAndLoads)
{
    auto* combo = child<QComboBox>("cbVerkaufsartikel");
    kivtest::typeIntoCombo(combo, QStringLiteral("Steuergerät 7"));
    kivtest::pressOnWindow(combo, Qt::Key_Return);
    // makeFactoryStore numbers articles from 500000, so Steuergerät 7 is VA500007 and sits at
    // index 7 of the unfiltered list.
    EXPECT_EQ(gVA.VA_Artikelnummer, "VA500007");
    EXPECT_EQ(combo->currentIndex(), 7);
    EXPECT_EQ(gProductionVAIndex, 7);
    // Three characters are one short of the minimum; the keypad's Enter must trigger the search
    // just as Return did above.
    kivtest::typeIntoCombo(combo, QStringLiteral("VA5"));
    kivtest::pressOnWindow(combo, Qt::Key_Enter);
    ASSERT_FALSE(boxes().empty());
    EXPECT_EQ(boxes().back().text, "Geben Sie mindestens 4 Zeichen ein!");
}

TEST_F(OrderControls, DoubleClickOnTheCounterShowsTheSummaryInAnEmptiedPane)
{
    OrderStore s;
    s.readVaLog = [](int16_t mode, VERKAUFSARTIKEL_STR& r, const QString&, QString&) {
        // Only mode 11 fills the history; a read in another mode succeeds with the record
        // untouched.
        if (mode == 11)
            r.Prog_History = QStringLiteral("VA261234\t3 / 5 BGs\t01.03.2026");
        return int16_t(0);
    };
    setOrderStore(s);
    w->produktion_richtext(QStringLiteral("alte Zeile\r\n"), 0, false, 9, false);
    QTest::mouseDClick(child<QLabel>("lbStueckzahl"), Qt::LeftButton);
    const QString text = w->logPane()->toPlainText();
    EXPECT_FALSE(text.contains("alte Zeile"));
    EXPECT_TRUE(text.startsWith("Gefundene Aufträge:\n1: VA261234\t3 / 5 BGs\t01.03.2026")) << text.toStdString();
    resetOrderStore();
}

TEST_F(OrderControls, SuccessLinesTurnBlackWhenTiGreenEnds)
{
    w->produktion_richtext(QStringLiteral("Fehler davor\r\n"), 255, true, 9, false);
    // 49152 is 192 * 256, which puts 192 into the green byte, while 255 above fills the red one.
    w->produktion_richtext(QStringLiteral("Programmierung erfolgreich\r\n"), 49152, true, 12, false);
    auto* green = child<QTimer>("tiGreen");
    green->setInterval(1);  // the 3 s display, shortened
    w->showResult(true);
    EXPECT_TRUE(child<QLabel>("pbYES")->isVisible());
    // Polls for at most 100 * 5 ms, so a timer that never stops fails the checks below instead of
    // hanging the test.
    for (int i = 0; i < 100 && green->isActive(); ++i)
        QTest::qWait(5);
    EXPECT_FALSE(child<QLabel>("pbYES")->isVisible());
    auto colourOf = [this](const QString& line) {
        for (QTextBlock b = w->logPane()->document()->begin(); b.isValid(); b = b.next())
            if (b.text() == line)
                return b.begin().fragment().charFormat().foreground().color();
        // An invalid colour differs from black, so a line missing from the pane cannot pass as a
        // blackened one.
        return QColor();
    };
    EXPECT_EQ(colourOf("Programmierung erfolgreich"), QColor(0, 0, 0));
    EXPECT_EQ(colourOf("Fehler davor"), QColor(255, 0, 0));
}

TEST_F(OrderControls, ArticleChosenByAnOrderIsGreenUntilTiChoosen)
{
    w->setArticleGreen(true);
    auto* chosen = child<QTimer>("TiChoosen");
    w->startChosenTimer();
    EXPECT_EQ(chosen->interval(), 1500);
    // Shortened only after startChosenTimer, because the check above needs the 1500 ms that the
    // window itself sets.
    chosen->setInterval(1);
    chosen->start();
    for (int i = 0; i < 100 && chosen->isActive(); ++i)
        QTest::qWait(5);
    EXPECT_TRUE(child<QComboBox>("cbVerkaufsartikel")->styleSheet().contains("#ffffff"));
}

} // namespace
