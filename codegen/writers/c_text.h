// Building blocks of the generated C sources: cells, rules, head and documentation blocks.
#pragma once

#include "codegen/writers/codegen_input.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace kiv::codegen {

// x padded to 22 characters.
QString cell(const QString& x);
// "," + x padded to 22 characters.
QString ccell(const QString& x);
QString repeated(QChar c, int n);

// A generated file's lines, or the reason it cannot be written, plus the boxes to show
// once it is written.
struct Notice {
    QString text;
    QString title;
};
struct GeneratedText {
    QStringList lines;
    QString error;              // non-empty: the file is not written
    std::vector<Notice> boxes;  // critical boxes to show after writing
    QStringList statusLines;    // maker-mode texts for the status display
    bool removeOld = false;     // the error is about the tables themselves: no older file stays either
};

// A refusal when names, the enumerators of one C scope, hold a name twice: the error text
// naming it and removeOld set. False when every name is unique.
bool refuseRepeatedName(const QStringList& names, GeneratedText& t);
// A refusal when one of the user's names is no name the C tables can carry (no ASCII C
// identifier, a C keyword or one of tableNames): the error text naming it and removeOld set.
bool refuseUnusableName(const QStringList& names, const QSet<QString>& tableNames, GeneratedText& t);
// Whether a writer refuses the user's names the tables cannot carry; the names the tables
// declare are found by writing them without the user's names, and with no refusal.
enum class NameGate { Refuse, Skip };

// Head block of a source file: the file name and its brief lines.
void appendSourceHead(QStringList& out, const QString& fileName, const QStringList& brief, const QString& date);
// Guard, head block and group line of a header file.
void appendHeaderHead(QStringList& out, const QString& guard, const QString& fileName, const QString& brief,
                      const QString& group, const QString& date);
// Documentation block in front of a table.
void appendDocBlock(QStringList& out, const QString& group, const QString& title, const QStringList& texts);
void appendEmpty(QStringList& out, int n);

} // namespace kiv::codegen
