// I/O definition editor tests: a scratch folder with databases made from the column
// catalogue, boxes answered from a script and recorded, texts in English.
#pragma once

#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "shell/prompt/prompt.h"
#include "tests/common/test_paths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <deque>
#include <gtest/gtest.h>

class QWidget;

namespace kivtest {

class IoEditorsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new I/O definition database of that version at dir/name; its path.
    QString makeIoDef(const QString& name, int version, const kiv::db::CreateOptions& o = {});
    // SQL on a file through a connection of the test's own.
    static void sql(const QString& path, const QString& statement, const QVariantList& values = {});
    static void insert(const QString& path, const QString& table, const QVariantMap& row);
    // Values of one column in row order ("<null>" for Null).
    static QStringList column(const QString& path, const QString& table, const QString& col,
                              const QString& where = QString());
    static QByteArray digest(const QString& path);

    // Boxes shown so far as "title: text".
    QStringList boxes() const;
    // The next plain box gets this button; later boxes their defaults.
    void answer(int button) { m_buttons.push_back(button); }
    void answerInput(std::optional<QString> text) { m_inputs.push_back(std::move(text)); }

    ScratchDir dir;
    std::deque<int> m_buttons;
    std::deque<std::optional<QString>> m_inputs;
};

// A port row that reads at any version.
QVariantMap ioPortRow(const QString& name, const QString& direction = QStringLiteral("PD_IN"), int visible = -1,
                      int version = 33);
QVariantMap ioAnalogRow(const QString& name, int visible = -1, int version = 33);

// Saves a picture of the window into the test output folder; its path, "" on failure.
QString ioScreenshot(QWidget* w, const QString& name);

} // namespace kivtest
