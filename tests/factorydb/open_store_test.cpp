// Opening a store for one call: a missing store gets the caller's report, a store that
// does not open the opener's box and the reason, an existing one an open connection.
#include "factorydb/store/open_store.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_production.h"
#include "tests/common/recorders.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace st = kiv::factorydb::store;

namespace {

// Checks what a caller gets back when a store is opened for one call: a connection or null, the
// caller's own report, a message box, or a reason text. A case table plants a missing, damaged or
// empty file in a temporary directory, opens it through openStore and compares these outcomes. A
// separate test goes through openFactoryStore, which takes its path from the global
// gWerksdatenbank_Path. Both share the process-wide prompt history and scripted handler, so these
// are set up before the call and cleared after it.
enum class Store { Missing, Damaged, Good };

struct OpenCase {
    const char* name;
    Store store;
    bool withMissingReport;
    bool opens;
    int missingReports;
    QString box;      // the one box shown, "" for none
    bool reasonGiven; // errText gets the reason
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OpenStore : public ::testing::TestWithParam<OpenCase> {
protected:
    void SetUp() override
    {
        kivtest::clearPromptHistory();
        // Each request gets its own default answer, so a box is recorded without waiting for a
        // user.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        kivtest::clearPromptHistory();
    }
    // Gives the path in any case, but creates a file just for Damaged and Good. The file is closed
    // when f goes out of scope, before the caller opens the store.
    QString storeFile(Store s)
    {
        const QString path = dir.filePath(QStringLiteral("factory.db"));
        if (s == Store::Missing)
            return path;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 filler bytes make the file exist and have content, so opening it fails for its
        // format and not for absence.
        if (s == Store::Damaged)
            f.write(QByteArray(4096, 'x'));  // no SQLite header
        return path;  // an empty file is an empty SQLite store
    }
    QTemporaryDir dir;
};

TEST_P(OpenStore, ReportsWhatTheCallerAsks)
{
    const OpenCase& c = GetParam();
    const QString setting = QStringLiteral("sqlite:") + storeFile(c.store);
    int missing = 0;
    QString errText;
    // An empty std::function means that the caller wants no report. Both arms are written as
    // std::function because a lambda and an empty function have no common type for the conditional
    // operator.
    st::OpenReports reports{c.withMissingReport ? std::function<void()>([&] { ++missing; }) : std::function<void()>(),
                            &errText};
    const auto open = st::openStore(setting, reports);
    EXPECT_EQ(open != nullptr, c.opens);
    if (open)
        EXPECT_TRUE(open->isOpen());
    EXPECT_EQ(missing, c.missingReports);
    const auto& boxes = kivtest::promptHistory();
    // An empty box title stands for no box at all; otherwise exactly one is expected, so a second
    // message for the same failure breaks the test.
    if (c.box.isEmpty()) {
        EXPECT_TRUE(boxes.empty());
    } else {
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].title, c.box);
        EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("ERROR: \""))) << boxes[0].text.toStdString();
    }
    // The reason goes with the damaged store alone: a missing one leaves errText empty, whether or
    // not it was reported.
    EXPECT_EQ(!errText.isEmpty(), c.reasonGiven) << errText.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Stores, OpenStore,
    ::testing::Values(OpenCase{"MissingSilent", Store::Missing, false, false, 0, "", false},
                      OpenCase{"MissingReported", Store::Missing, true, false, 1, "", false},
                      OpenCase{"DamagedGetsTheOpenersBox", Store::Damaged, true, false, 0, "DB_ADO_Open_Universal", true},
                      OpenCase{"GoodOpens", Store::Good, true, true, 0, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenFactoryStore, MissingStoreGetsTheFactoryBoxWithTheProceduresTitle)
{
    kivtest::clearPromptHistory();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir dir;
    // The path is a global shared with other tests in the process, so the old value is kept and
    // put back at the end.
    const QString saved = gWerksdatenbank_Path;
    gWerksdatenbank_Path = dir.filePath(QStringLiteral("none.db"));
    // The argument is the name of the calling procedure, which comes back as the title of the box.
    EXPECT_EQ(st::openFactoryStore(QStringLiteral("DB_ADO_Read_Werksdaten")), nullptr);
    const auto& boxes = kivtest::promptHistory();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QStringLiteral("DB_ADO_Read_Werksdaten"));
    EXPECT_EQ(boxes[0].text, QStringLiteral("Werksdatenbank nicht gefunden: ") + gWerksdatenbank_Path +
                                 QStringLiteral("\r\nGehen Sie auf 'Extras' -> 'Pfad Werksdaten'"));
    gWerksdatenbank_Path = saved;
    kiv::prompt::clearScriptedHandler();
    kivtest::clearPromptHistory();
}

} // namespace
