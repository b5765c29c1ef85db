// Fixture projects of the C table writers, built in code into the shared tables.
#pragma once

#include "codegen/writers/codegen_input.h"
#include "tests/common/test_paths.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace kivtest {

class CodegenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    ScratchDir dir;
};

// Family 2 (single bus): 2 blocks, 3 data points, port pins with a duplicate and renamed
// pins, analog references, index lists and a German umlaut.
void fillSingleBusProject(int16_t libVersion);
// Family 4 (multi bus): 3 buses, 4 blocks (3 receiving), 2 routes.
void fillMultiBusProject(int16_t libVersion, const QString& dbVersion = QStringLiteral("2"));
// Every table empty; one bus row for the header's default bus.
void fillEmptyProject(int16_t family, int16_t libVersion);

QByteArray readBytes(const QString& path);
// The file's lines, split at CR LF, decoded as Latin-1 (enough for the checks).
QStringList readLines(const QString& path);
// gcc is there and compiles the generated files with the stubs and a small main; the
// program's output, or the compiler's error in error.
bool gccAvailable();
bool compileAndRun(const QString& folder, const QString& mainSource, const QStringList& defines, QString& output,
                   QString& error);
// gcc -std=c99 -Wall -Wextra -pedantic -fsyntax-only on every .c of the folder (with the stubs
// and the defines); false with the compiler's messages in error.
bool syntaxCheck(const QString& folder, const QStringList& defines, QString& error);

} // namespace kivtest
