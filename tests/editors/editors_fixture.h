// Editor tests: CAN databases of any layout version made in code in a scratch folder,
// every box answered by a script and recorded, texts in English.
#pragma once

#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "tests/common/raw_sql.h"
#include "tests/common/test_paths.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <gtest/gtest.h>

namespace kivtest {

class EditorsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // folder/CAN_DP.mdb of the layout version with its DB_DATA row; returns the folder.
    QString makeCanDb(int version, const QString& folder = QStringLiteral("project"));
    QString canDbPath(const QString& folder = QStringLiteral("project")) const;
    // Boxes shown so far as "title: text".
    QStringList boxes() const;
    // The next boxes get these buttons (plain boxes: prompt Results; input boxes: the text).
    void answer(int button) { m_answers.push_back({button, false, std::nullopt}); }
    void answerText(std::optional<QString> text) { m_answers.push_back({1, false, std::move(text)}); }

    ScratchDir dir;
    std::deque<kiv::prompt::Answer> m_answers;
};

} // namespace kivtest
