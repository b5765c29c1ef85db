// The calculator window offscreen: load, calculate, the clock question, the bus clock box,
// apply into the project's bus row, and a screenshot into the test output.
#include "can/calculator/baud_calculator_port.h"
#include "can/calculator/frm_baud_calculator.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/test_paths.h"
#include "tests/common/station_profiles_low.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace {

namespace P = kiv::prompt;

// What one call of the port's writeBusRow was given. The -1 defaults differ from the values the
// tests expect, so a field left unset would show.
struct WrittenRow {
    int bus = -1;
    CAN_Bittiming_Result row;
    int16_t clockSource = -1;
};

// Fixture that runs the calculator window against a made-up project. The port's functions answer
// from the members below and record what the window writes, and a scripted handler answers the
// message boxes so that none blocks the run.
class CalcWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::profiles::language(2);
        saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        kivtest::clearPromptHistory();
        // The low three bits of the style hold the button set. Only boxes with Yes, No and Cancel
        // get the test's answer; the others take their default.
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a = P::defaultAnswer(r);
            if (r.kind == P::Request::Kind::MessageBox && (r.style & 7) == P::YesNoCancel)
                a.button = answer;
            return a;
        });
        // The port must be bound before a test opens the window, because loading already asks it
        // for the oscillator.
        bind();
    }
    void TearDown() override
    {
        // The window goes first, while the port and the handler still work. With no event loop
        // running, the deferred delete has to be delivered by hand, or the window could outlive
        // the test whose members the port's functions use.
        if (frmBaudCalculator* w = baudCalculatorWindow()) {
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        setBaudCalculatorPort({});
        P::clearScriptedHandler();
        QLocale::setDefault(saved);
    }
    // The functions read the members at each call, so a test can change the project, the bus or
    // the oscillator while the window is open.
    void bind()
    {
        BaudCalculatorPort p;
        p.projectOpen = [this] { return projectOpen; };
        p.oscillatorConstant = [this] { return osc; };
        p.busClockMHz = [] { return 24; };
        p.selectedBus = [this] { return bus; };
        // Two rows make 0 and 1 the valid buses; a test uses bus 2 as the first one outside.
        p.busRowCount = [] { return 2; };
        p.writeBusRow = [this](int b, const CAN_Bittiming_Result& r, int16_t cs) {
            written.push_back({b, r, cs});
            return true;
        };
        p.saveBaudTable = [this] { ++saves; };
        p.refreshBus = [this](int b) { refreshed.push_back(b); };
        setBaudCalculatorPort(p);
    }
    frmBaudCalculator* open()
    {
        frmBaudCalculator_Show();
        return baudCalculatorWindow();
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const P::Request& r : kivtest::promptHistory())
            t << r.text;
        return t;
    }
    // Cells without an item read as empty text, so a comparison fails normally instead of
    // following a null pointer.
    QString cell(frmBaudCalculator* w, int row, int col) const
    {
        const QTableWidgetItem* it = w->MSHFlexGrid1->item(row, col);
        return it ? it->text() : QString();
    }

    QLocale saved;
    bool projectOpen = true;
    QString osc = QStringLiteral("OSC_CLK_8MHZ");
    int bus = 1;
    // The button for the clock question; a test sets No to stop a calculation.
    int answer = P::Yes;
    std::vector<WrittenRow> written;
    int saves = 0;
    std::vector<int> refreshed;
};

TEST_F(CalcWindow, LoadSetsCaptionsDefaultsAndAnEmptyGrid)
{
    frmBaudCalculator* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("MSCAN Baudrate Calculator"));
    EXPECT_EQ(w->tbBaudWish->text(), QStringLiteral("125"));
    EXPECT_EQ(w->tbSpWish->text(), QStringLiteral("80"));
    EXPECT_EQ(w->tbAllowed->text(), QStringLiteral("2"));
    EXPECT_EQ(w->tbOsc->text(), QStringLiteral("8"));
    EXPECT_FALSE(w->chUseBusClock->isChecked());
    EXPECT_EQ(w->cdTakeChoice->text(), QStringLiteral("Apply changes"));
    EXPECT_EQ(w->MSHFlexGrid1->columnCount(), 7);
    // An empty grid still has one blank row, so a row count of 1 means no results in the tests
    // below.
    EXPECT_EQ(w->MSHFlexGrid1->rowCount(), 1);
    EXPECT_EQ(w->MSHFlexGrid1->horizontalHeaderItem(3)->text(), QStringLiteral("Baud"));
    EXPECT_TRUE(w->cdTakeChoice->isEnabled());
}

TEST_F(CalcWindow, CalculateListsTheRowsAndPreselectsTheBestThenApplyWritesIt)
{
    frmBaudCalculator* w = open();
    // Shown for the mouse events, the screenshot and the visibility check after the apply.
    w->show();
    QTest::mouseClick(w->cdCalcAllRates, Qt::LeftButton);
    EXPECT_TRUE(kivtest::promptHistory().empty()) << boxTexts().join('|').toStdString();
    ASSERT_EQ(w->MSHFlexGrid1->rowCount(), 25);
    // Rows are sorted by rate error: nine exact ones come first, then those 2 kbit/s off, 2 / 125
    // = 1.6 %. Whether 127 or 123 leads that group is left open.
    for (int r = 0; r < 9; ++r)
        EXPECT_EQ(cell(w, r, 3), QStringLiteral("125.00")) << r;
    EXPECT_EQ(cell(w, 9, 5), QStringLiteral("1.60"));
    EXPECT_TRUE(cell(w, 9, 3) == "127.00" || cell(w, 9, 3) == "123.00");
    // The best row worked out: 8000 / (4 * (1 + 12 + 3)) = 125 kbit/s, and the sample point is 13
    // / 16 = 81.25 %. It is shown as 81, while its distance of 1.25 from the wanted 80 keeps the
    // decimals.
    EXPECT_EQ((QStringList{cell(w, 0, 0), cell(w, 0, 1), cell(w, 0, 2), cell(w, 0, 4), cell(w, 0, 6)}),
              (QStringList{"4", "12", "3", "81", "1.25"}));
    // The best row must be both current and selected, so that an apply right after the calculation
    // works without a click in the grid.
    EXPECT_EQ(w->MSHFlexGrid1->currentRow(), 0);
    EXPECT_EQ(w->MSHFlexGrid1->selectionModel()->selectedRows().size(), 1);

    const QString shotFolder = QDir(kivtest::binDir() + "/../test-output").absolutePath();
    QDir().mkpath(shotFolder);
    EXPECT_TRUE(w->grab().save(shotFolder + "/frmBaudCalculator.png"));

    QTest::mouseClick(w->cdTakeChoice, Qt::LeftButton);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].bus, 1);
    EXPECT_EQ(written[0].row.Presc, 4);
    EXPECT_EQ(written[0].row.T_seg1, 12);
    EXPECT_EQ(written[0].row.T_seg2, 3);
    EXPECT_EQ(written[0].row.SJW, 3);
    // 0 stands for the oscillator as clock source; with the bus clock box ticked it is 1.
    EXPECT_EQ(written[0].clockSource, 0);
    // One apply means one write, one save of the table and one refresh of the bus that was
    // written.
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(refreshed, std::vector<int>{1});
    EXPECT_TRUE(w->isVisible()) << "the window stays open after an apply";

    // A double click on a row applies that row.
    QTableWidget* g = w->MSHFlexGrid1;
    // The cell's rectangle is in viewport coordinates, so the clicks have to go to the viewport
    // and not to the table itself.
    const QRect cellRect = g->visualRect(g->model()->index(2, 1));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellRect.center());
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, cellRect.center());
    ASSERT_GE(written.size(), 2u);
    // Compared with the grid's own texts, so the test doesn't depend on which timing stands in the
    // third row.
    EXPECT_EQ(QString::number(written.back().row.Presc), cell(w, 2, 0));
    EXPECT_EQ(QString::number(written.back().row.T_seg1), cell(w, 2, 1));
}

TEST_F(CalcWindow, ApplyWritesTheDisplayedRowAndItsJumpWidth)
{
    frmBaudCalculator* w = open();
    w->cdCalcAllRates_Click();
    const auto& rows = w->results();
    // The jump width follows T_seg2 but is capped at 4: a T_seg2 of 2 gives 2 and one of 6 gives
    // 4, matching the 3 for 3 in the test above.
    std::map<int, int> wantSjw = {{2, 2}, {6, 4}};
    for (const auto& [tseg2, sjw] : wantSjw) {
        int row = -1;
        for (int i = 0; i < int(rows.size()) && row < 0; ++i)
            if (rows[size_t(i)].T_seg2 == tseg2)
                row = i;
        ASSERT_GE(row, 0) << tseg2;
        // Clears the old selection first; otherwise the preselected row would stay selected and
        // the apply would refuse several rows.
        w->MSHFlexGrid1->setCurrentCell(row, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        written.clear();
        w->cdTakeChoice_Click();
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(QString::number(written[0].row.Presc), cell(w, row, 0));
        EXPECT_EQ(QString::number(written[0].row.T_seg1), cell(w, row, 1));
        EXPECT_EQ(written[0].row.T_seg2, tseg2);
        EXPECT_EQ(written[0].row.SJW, sjw);
    }
}

TEST_F(CalcWindow, ApplyRefusesNoResultsAndSeveralRowsAndIsOffWithoutProjectOrBus)
{
    frmBaudCalculator* w = open();
    w->cdTakeChoice_Click();
    EXPECT_EQ(boxTexts(), QStringList{"There are no calculation results!"});
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("cdTakeChoice_Click"));
    w->cdCalcAllRates_Click();
    // Adds the fourth row to the preselected first one, which makes two selected rows.
    w->MSHFlexGrid1->selectionModel()->select(w->MSHFlexGrid1->model()->index(3, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    kivtest::clearPromptHistory();
    w->cdTakeChoice_Click();
    EXPECT_EQ(boxTexts(), QStringList{"You selected several lines! Select only one line."});
    EXPECT_TRUE(written.empty());

    projectOpen = false;
    w->refreshApplyEnabled();
    EXPECT_FALSE(w->cdTakeChoice->isEnabled());
    projectOpen = true;
    // A bus outside the project's rows switches the button off just as a missing project does.
    bus = 2; // the project has rows 0 and 1 only
    w->refreshApplyEnabled();
    EXPECT_FALSE(w->cdTakeChoice->isEnabled());
    // Back to a single selected row, so the refusal below can only come from the bus and not from
    // the selection.
    w->MSHFlexGrid1->setCurrentCell(0, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    kivtest::clearPromptHistory();
    // Calling the handler directly gets past the disabled button. The handler must check for
    // itself and refuse without a message.
    w->cdTakeChoice_Click();
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(CalcWindow, BadInputsAndTheClockQuestionLeaveTheGridAlone)
{
    frmBaudCalculator* w = open();
    w->tbBaudWish->setText("4");
    // Return in an input box starts the calculation like the button does, so the range check
    // answers here too.
    QTest::keyClick(w->tbBaudWish, Qt::Key_Return);
    EXPECT_EQ(boxTexts(), QStringList{"Baudrate invalid, value range 5 ... 1000 kbit/s."});
    EXPECT_EQ(kivtest::promptHistory().back().title, QStringLiteral("CheckValues"));
    EXPECT_EQ(w->MSHFlexGrid1->rowCount(), 1);

    w->tbBaudWish->setText("125");
    // "8.0" differs from the module's "8" only as text, which is enough to raise the clock
    // question.
    w->tbOsc->setText("8.0");
    kivtest::clearPromptHistory();
    answer = P::No;
    w->cdCalcAllRates_Click();
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("On module runs a 8MHz oscillator."));
    EXPECT_EQ(kivtest::promptHistory()[0].title, QStringLiteral("cdCalcAllRates"));
    EXPECT_EQ(w->MSHFlexGrid1->rowCount(), 1) << "No ends the calculation";
    answer = P::Yes;
    kivtest::clearPromptHistory();
    w->cdCalcAllRates_Click();
    EXPECT_EQ(w->MSHFlexGrid1->rowCount(), 25);

    w->tbAllowed->setText("0.4");
    kivtest::clearPromptHistory();
    // Back to the module's own value, so the clock question stays away and the last box is the one
    // about the result.
    w->tbOsc->setText("8");
    w->cdCalcAllRates_Click();
    EXPECT_EQ(boxTexts().last().left(40), LNG_Get_Text(740).left(40));
    // Unlike the refusals above, this run throws away the 25 rows, so an apply can't write a
    // timing that no longer belongs to the inputs.
    EXPECT_EQ(w->MSHFlexGrid1->rowCount(), 1);
    EXPECT_TRUE(w->results().empty());
}

TEST_F(CalcWindow, FourMegahertzModuleAndTheBusClockBox)
{
    // Set before the window opens, because the oscillator box gets its default from the module
    // while loading.
    osc = QStringLiteral("OSC_CLK_4MHZ");
    frmBaudCalculator* w = open();
    EXPECT_EQ(w->tbOsc->text(), QStringLiteral("4"));
    w->cdCalcAllRates_Click();
    EXPECT_TRUE(kivtest::promptHistory().empty());
    std::vector<CAN_Bittiming_Result> expect;
    // The expected number of rows comes from the search itself, called with the window's defaults:
    // 4 MHz, 2 % deviation, 125 kbit/s and 80 % sample point.
    CAN_Bittiming_Search(expect, 4, 2, 125, 80);
    EXPECT_EQ(w->MSHFlexGrid1->rowCount(), int(expect.size()));

    // A value that is neither the default nor the bus clock, so that the end of the test can tell
    // a restored text from a fresh default.
    w->tbOsc->setText("5");
    QTest::mouseClick(w->chUseBusClock, Qt::LeftButton);
    EXPECT_EQ(w->tbOsc->text(), QStringLiteral("24"));
    // While the box is ticked the clock belongs to the module and can't be edited; unticking gives
    // back both the field and the typed 5.
    EXPECT_FALSE(w->tbOsc->isEnabled());
    kivtest::clearPromptHistory();
    w->cdCalcAllRates_Click();
    EXPECT_TRUE(kivtest::promptHistory().empty()) << "the bus clock in the box matches the module";
    w->cdTakeChoice_Click();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].clockSource, 1);
    QTest::mouseClick(w->chUseBusClock, Qt::LeftButton);
    EXPECT_EQ(w->tbOsc->text(), QStringLiteral("5"));
    EXPECT_TRUE(w->tbOsc->isEnabled());
}

} // namespace
