// The production event log: filling, title cut, error text and pane lines.
#include "production/production_log.h"
#include "tests/common/all_state.h"

#include <gtest/gtest.h>

namespace {

// Checks how a log record is filled, stored and echoed to the pane. Production_Log_Fill prepares a
// record, Production_Log_DB_Status hands it on with its title cut to size, and the pane functions
// feed separate run and error texts. The log state is global, so it is reset on both sides of a
// test.
class ProductionLogTest : public ::testing::Test {
protected:
    void SetUp() override { kiv::production::resetProductionLog(); }
    void TearDown() override { kiv::production::resetProductionLog(); }
};

TEST_F(ProductionLogTest, FillSetsEverythingButTitleAndText)
{
    PRODUCTION_LOG_STR rec;
    rec.log_title = "T";
    rec.log_text = "X";
    Production_Log_Fill(rec, 5, 1, 2, QString());
    EXPECT_EQ(rec.prog_version, "V1.39.1");
    EXPECT_EQ(rec.prog_state, 1);
    EXPECT_EQ(rec.log_type, 2);
    EXPECT_EQ(rec.log_category, 1);
    EXPECT_EQ(rec.order_user, "User n/a");
    EXPECT_FALSE(rec.pc_network_name.isEmpty());
    // Two seconds of slack cover the time between filling and checking.
    EXPECT_LE(qAbs(rec.time.secsTo(QDateTime::currentDateTime())), 2);
    EXPECT_EQ(rec.log_title, "T");
    EXPECT_EQ(rec.log_text, "X");

    Production_Log_Fill(rec, 0, 0, 1, "Operator typed");
    EXPECT_EQ(rec.log_category, 0);
    EXPECT_EQ(rec.order_user, "Operator typed");
    kiv::production::operatorName() = "Logged In";
    Production_Log_Fill(rec, 0, 0, 1, "Operator typed");
    // The logged-in operator wins over the name passed in, which in turn wins over the "User n/a"
    // fallback.
    EXPECT_EQ(rec.order_user, "Logged In");
}

TEST_F(ProductionLogTest, RowsAreRecordedWithLongTitlesCut)
{
    PRODUCTION_LOG_STR rec;
    Production_Log_Fill(rec, 0, 0, 2, QString());
    int16_t yes = -1, no = 0;
    // 255 is the longest title kept whole; 256 becomes 252 characters plus three dots, again 255.
    for (int len : {255, 256}) {
        rec.log_title = QString(len, QChar('a'));
        EXPECT_EQ(Production_Log_DB_Status(rec, yes, no).toInt(), 0);
    }
    const auto& rows = kivtest::loggedStatusRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].rec.log_title.size(), 255);
    EXPECT_EQ(rows[1].rec.log_title, QString(252, QChar('a')) + "...");
    EXPECT_TRUE(rows[1].logRow);
    EXPECT_FALSE(rows[1].errorSuppressed);
    EXPECT_EQ(rec.log_title.size(), 256); // the caller's record is left alone
}

TEST_F(ProductionLogTest, ExtLogFeedsPaneRunLogAndErrors)
{
    int16_t flag = -1, other = 0;
    QVariant colour = 9, further = 0;
    // Of the three calls only this one reaches the error text: "note" has the flag at 0 and "info"
    // has colour 1 instead of 255.
    Production_Ext_Log("retry", 255, flag, colour, further);
    Production_Ext_Log("note", 255, other, colour, further);
    Production_Ext_Log("info", 1, flag, colour, further);
    produktion_richtext_extern("failed send", 255);
    // The extern line counts as the fourth pane line but stays out of the run log and the error
    // text.
    ASSERT_EQ(kivtest::paneLines().size(), 4u);
    EXPECT_EQ(kivtest::paneLines()[3].first, "failed send");
    // the lines carry their own line ends
    EXPECT_EQ(kiv::production::runLogText(), "retrynoteinfo");
    EXPECT_EQ(kiv::production::errorText(), "retry\r\n");
}

} // namespace
