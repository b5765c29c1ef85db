// Symbol-file tests: a scratch folder, files written in Windows-1252 with CR LF, every box
// answered with its default and recorded, the shared state reset, texts in English.
#pragma once

#include "graph/editors/sym/sym_globals.h"
#include "graph/graph_globals.h"
#include "platform/codepage/codepage.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/test_paths.h"
#include "tests/editors/qstring_print.h"
#include "tests/common/station_profiles.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace kivtest {

class SymTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetAllState();
        kivtest::profiles::language(2);
        kivtest::clearPromptHistory();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            using K = kiv::prompt::Request::Kind;
            if (r.kind == K::Input && !inputs.empty()) {
                kiv::prompt::Answer a;
                a.text = inputs.front();
                inputs.erase(inputs.begin());
                return a;
            }
            if (r.kind == K::MessageBox && !buttons.empty()) {
                kiv::prompt::Answer a;
                a.button = buttons.front();
                buttons.erase(buttons.begin());
                return a;
            }
            return kiv::prompt::defaultAnswer(r);
        });
    }
    void TearDown() override
    {
        kiv::prompt::clearScriptedHandler();
        resetAllState();
        gLngId = 0;
    }

    // Writes the lines, each followed by CR LF, in Windows-1252; returns the path.
    QString writeFile(const QString& name, const QStringList& lines)
    {
        const QString path = dir.file(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& l : lines)
            f.write(kiv::codepage::toCp1252(l + QStringLiteral("\r\n")));
        return path;
    }
    // The file's bytes decoded from Windows-1252.
    static QString readText(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return kiv::codepage::fromCp1252(f.readAll());
    }
    // The file's lines (split at CR LF only).
    static QStringList readLines(const QString& path)
    {
        QStringList l = readText(path).split(QStringLiteral("\r\n"));
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
    // Boxes shown so far as "title: text".
    static QStringList boxes()
    {
        QStringList out;
        for (const auto& r : kivtest::promptHistory())
            out << r.title + QStringLiteral(": ") + r.text;
        return out;
    }

    ScratchDir dir;
    std::vector<std::optional<QString>> inputs; // input boxes answered in order, then the defaults
    std::vector<int> buttons;                   // message boxes answered in order, then the defaults
};

} // namespace kivtest
