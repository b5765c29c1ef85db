// The graphical-programming window on a fixture project: the stand-in EAGLE installation and
// tool chain, the project's two databases (SQLite) with baud definitions, every box answered
// by a script and recorded, texts in English, the window shown offscreen.
#pragma once

#include "windows/graph/frm_grafikprogrammierung.h"
#include "shell/prompt/prompt.h"
#include "tests/graph/build_rig.h"
#include "tests/graph/eagle_rig.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace kivtest {

class GraphWindowRig : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString project() const { return rig->project(); }
    QString ioDef() const { return project() + "/IO_DEF_Pump.MDB"; }
    QString canDp() const { return project() + "/CAN_DP.mdb"; }
    // SQL on a project database.
    void sql(const QString& db, const QString& statement, const QVariantList& values = {}) const;
    QString scalar(const QString& db, const QString& query) const;

    // Shows the window (loaded), the controller behind it.
    frmGrafikprogrammierung* show();
    // OpenProject with the dialog answering the file.
    int16_t openByDialog(const QString& file);
    // The window's timer until the status leaves the building state and a result shows.
    bool tickUntil(const std::function<bool()>& done, int ms = 30000);

    // Boxes shown so far as "title: text".
    QStringList boxes() const;
    QStringList boxTitles() const;
    // The next boxes get these answers (plain: prompt Results; custom: button, check box).
    void answer(int button, bool checked = false) { answers.push_back({button, checked, std::nullopt}); }

    std::deque<kiv::prompt::Answer> answers;
    std::optional<QString> dialogAnswer;
    QStringList shownLogs;
    int editorShows[3] = {0, 0, 0}; // DB, IO, names list
    std::unique_ptr<EagleRig> eagle;
    std::unique_ptr<BuildRig> rig;
};

// build/test-output, created.
QString graphTestOutput();

} // namespace kivtest
