// The command lines of a project build: the tool set of each controller family, the
// per-project option file compiler_linker.txt (writing and reading it back), the compile and
// link command texts and their split into program arguments.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace kiv::graph {

// The tools and built-in options of one controller family.
struct BuildToolSet {
    QString launcher, compiler, linker; // below the tool folder, "/" separated
    QString includeFolder;              // below <base>/_code/
    QString library;                    // below <base>/_code/lib/
    QStringList sources;                // names without ".c", relative to <project>/src
    QString compilerOptions;
    QString linkerOptions;
};

// False for a family without tools.
bool buildToolSetFor(int family, BuildToolSet& tools);

// The objects group of the sources: "-add(" + names less every "..\" + ".c.o" joined by
// blanks + ")".
QString objectsGroup(const QStringList& sources);

// A source name of the option file ("..\user_code") as a path below a folder.
QString sourcePath(const QString& projectFolder, const QString& source);
QString objectPath(const QString& projectFolder, const QString& source);

// The text of the compile command of one source and of the link command.
QString compileCommandText(const BuildToolSet& tools, const QString& toolFolder, const QString& baseFolder,
                           const QString& projectFolder, const QString& source, const QString& options);
QString linkCommandText(const BuildToolSet& tools, const QString& toolFolder, const QString& projectFolder,
                        const QString& linkerOptions, const QString& objects, const QString& libraries);

// A command text split into arguments as the C runtime of the tools does: blanks and tabs
// outside double quotes separate, 2n backslashes before a quote give n and toggle quoting,
// 2n+1 give n and a literal quote, "" inside quotes is a literal quote.
QStringList splitCommandLine(const QString& command);

// A library name of an edited option file may name no folder.
bool plainLibraryName(const QString& name);

} // namespace kiv::graph

// Writes <folder>/compiler_linker.txt with the defaults of gMcuFamilyIndex: 0, or 4 for an
// unknown family (a box says so), 6 when the file could not be written.
int16_t Create_Compile_Link_File(const QString& projectFolder);

// Sources and options of the "compiler " lines: 0, or 6 when a line has no ".c " (nor ".c"
// and a tab) after its name.
int16_t Build_Compiler_Command(const QStringList& lines, QStringList& sources, QStringList& options);

// Objects group, libraries group and options of the "linker " lines; outputs not found keep
// their values. 0, or 6 when a library names a folder.
int16_t Build_Linker_Command(const QStringList& lines, const QString& projectFolder, QString& objects,
                             QString& libraries, QString& linkerOptions);

// False when the file does not exist; else whether a trimmed line begins with (prefix) or
// contains the text.
bool Find_Line_In_File(const QString& path, const QString& text, bool prefix);

// 4 when the file does not exist; else its content is appended to collected unless equal to
// last, becomes last, and 0.
int16_t Read_File_To_String(const QString& path, QString& collected, QString& last);
