/*
 * Puts the shared program state into a known condition before a test and back afterwards, and
 * creates the CAN databases that the tests work on. While a test runs, prompts take their answers
 * from a queue filled beforehand, first in, first out. The prompts recorded so far can be read
 * back as text.
 */
#include "tests/editors/editors_fixture.h"

#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

namespace kivtest {

void EditorsTest::SetUp()
{
    resetAllState();
    kivtest::profiles::language(2);
    kivtest::clearPromptHistory();
    // With the queue empty a prompt gets its default answer. The handler captures this, so
    // TearDown has to clear it before the fixture object is gone.
    kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
        if (m_answers.empty())
            return kiv::prompt::defaultAnswer(r);
        kiv::prompt::Answer a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

void EditorsTest::TearDown()
{
    kiv::prompt::clearScriptedHandler();
    resetAllState();
    gLngId = 0;
}

QString EditorsTest::canDbPath(const QString& folder) const { return dir.file(folder + QStringLiteral("/CAN_DP.mdb")); }

QString EditorsTest::makeCanDb(int version, const QString& folder)
{
    QDir().mkpath(dir.file(folder));
    QString error;
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(canDbPath(folder), kiv::db::DbKind::CanDp, version, error)) << error.toStdString();
    return dir.file(folder);
}

QStringList EditorsTest::boxes() const
{
    QStringList out;
    for (const auto& r : kivtest::promptHistory())
        out << r.title + QStringLiteral(": ") + r.text;
    return out;
}

} // namespace kivtest
