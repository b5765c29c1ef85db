// New-project tests: a scratch program folder with the template trees of every controller
// family, a data folder of three products made from the column catalogue, a projects root,
// scripted boxes, and the graphical-programming window's calls recorded.
#pragma once

#include "projects/newproject/new_project_ports.h"
#include "tests/common/test_paths.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>

class QWidget;

namespace kivtest {

class NewProjectRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // IO_DEF_<product>.MDB in the data folder with its controller, revisions and drawing
    // numbers ("1.a.b.c" with part number and description).
    void makeProduct(const QString& product, const QString& mcu, const QString& revisions,
                     const QList<QStringList>& numbers);
    // The three products: Noxil_V2 (HCS08), Brava_B (HCS12), Kestra (HCS08DZ128).
    void makeThreeProducts();
    static void sql(const QString& dbPath, const QString& statement);
    static QString scalar(const QString& dbPath, const QString& query);
    static QStringList tree(const QString& folder);
    // Saves a picture of the window in the test output folder.
    static void grab(QWidget* w, const QString& name);

    // Boxes shown so far as "title: text".
    QStringList boxes() const;
    // The last entry, "" when there is none.
    static QString lastOf(const QStringList& l) { return l.isEmpty() ? QString() : l.last(); }
    // Buttons the message boxes get, in order (then their default).
    std::deque<int> answers;
    QStringList opened, statusLines;
    int closed = 0;

    ScratchDir dir;
    QString base, code, data, root;
};

} // namespace kivtest
