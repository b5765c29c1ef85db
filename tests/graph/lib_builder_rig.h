// A scratch installation for the library builder: program folder with templates and the
// comment remover stand-in, the librarian stand-in, a library project, scripted boxes and
// folder choices.
#pragma once

#include "tests/common/test_paths.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace kivtest {

class LibBuilderRig {
public:
    LibBuilderRig();
    ~LibBuilderRig();

    QString path(const QString& relative) const;
    void write(const QString& relative, const QByteArray& bytes);
    QByteArray read(const QString& pathOrRelative) const;
    void makeFolder(const QString& relative);
    // proj/<name>.mcp holding the text.
    void makeProject(const QString& name, const QByteArray& mcp);
    // proj/Lib.mcp with objects (a.c.o, B.c.o, graph_code.c.o, x.c.o, x.c.o.lib) and sources.
    void makeStandardProject(const QByteArray& mcp = "-Cs08",
                             const QString& objFolder = QStringLiteral("Lib_data/Lib/ObjectCode"));

    // The folder choice answers this ("" cancels).
    void chooseFolder(const QString& folder);
    // Boxes of that title with that button set answer with the button.
    void answer(const QString& title, int button);
    // Whether a box of the title was shown whose text starts with text.
    bool boxed(const QString& title, const QString& text = {}) const;
    QStringList boxes() const;

    // The arguments of each stand-in call, tab separated.
    QStringList libmakerCalls() const;
    QStringList removerCalls() const;

private:
    ScratchDir m_dir;
    QString m_folder;
    QMap<QString, int> m_answers;
};

} // namespace kivtest
