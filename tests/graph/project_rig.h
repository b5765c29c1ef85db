// Project folder tests: a scratch program folder with a template tree per controller family,
// a data folder with databases from the column catalogue, scripted boxes and a fixed clock.
#pragma once

#include "tests/common/project_templates.h"
#include "tests/common/test_paths.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

namespace kivtest {

class ProjectRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The template tree of a family with that library version below <base>/_code.
    void makeTemplates(int16_t family, int version);
    // CAN_DP.MDB and IO_DEF_TEST.MDB of those versions in the data folder.
    void makeDataFolder(int canVersion = 11, int ioVersion = 30);
    // A project created in mode 0 for the family; its result.
    int16_t newProject(int16_t family);
    // Runs an update of the project (mode 2 by default).
    int16_t updateProject(uint8_t mode = 2, bool keepVersion = false);

    static void writeText(const QString& path, const QStringList& lines);
    static QStringList readText(const QString& path);
    static void sql(const QString& dbPath, const QString& statement);
    static QString scalar(const QString& dbPath, const QString& query);
    // Every file below a folder, relative, sorted.
    static QStringList tree(const QString& folder);

    // Boxes shown so far as "title: text".
    QStringList boxes() const;
    // The custom boxes' buttons to press, in order (then the default answer).
    std::deque<int> answers;
    QStringList statusLines;
    QStringList shownLogs, openedFiles;

    ScratchDir dir;
    QString base, code, data, project;
    QDateTime fixedNow{QDate(2026, 3, 4), QTime(5, 6, 7)};
};

} // namespace kivtest
