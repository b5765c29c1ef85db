/*
 * Turns a controller family into a tool set, stores its defaults as lines of compiler_linker.txt,
 * and reads such lines back to build the compile and link commands. The two Build functions
 * deliver sources, options and groups in the form compileCommandText() and linkCommandText() take,
 * and splitCommandLine() cuts the finished text into arguments. Writer and readers depend on the
 * same markers: the line prefixes, the ".c " after a source name and the "-add(" groups. The
 * family index and the base folder come from shared variables.
 */
#include "graph/compile_link_commands.h"

#include "graph/graph_globals.h"
#include "platform/codepage/codepage.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace P = kiv::prompt;

namespace kiv::graph {

namespace {

// The inner quotes keep the blanks of the format inside one argument when splitCommandLine() cuts
// the command; the quotes themselves are dropped there.
const QString kMsgFormat = QStringLiteral("-WmsgFob\"%f%e(%l): %k %d: %m\"");

// Escapes nothing: s must hold no quote and must not end in a backslash, or the closing quote
// would be read as a literal one.
QString quoted(const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

QString native(const QString& name) { return QString(name).replace(u'\\', u'/'); }

} // namespace

// Leaves t untouched when it returns false. The order of the sources becomes the order of the
// lines in the option file and of the objects in the link group.
bool buildToolSetFor(int family, BuildToolSet& t)
{
    const QStringList hcs08Sources = QStringLiteral(
        "can_db_tables,os_io_tables,modulhardwarecode,graph_setget,graph_code,System_Init,..\\user_code").split(u',');
    const QStringList xeSources = QStringLiteral("can_db_tables,os_io_tables,modulhardwarecode,graph_setget,graph_code,"
                                                 "..\\user_code,can_db_tables_data,os_io_tables_data")
                                      .split(u',');
    const QString linker12 = QStringLiteral("-WmsgSd1100 -WmsgSd1912 -WStdoutOn -W1 -WErrFileOn -WmsgNu=abcet -B -M");
    switch (family) {
    case 2:
    case 6:
        t.launcher = QStringLiteral("piper.exe");
        t.compiler = QStringLiteral("chc08.exe");
        t.linker = QStringLiteral("linker.exe");
        t.includeFolder = QStringLiteral("include");
        t.library = family == 2 ? QStringLiteral("ansiis.lib") : QStringLiteral("ansibim.lib");
        t.sources = hcs08Sources;
        t.compilerOptions = (family == 2 ? QStringLiteral("-Ms -Cs08 -D__NO_FLOAT__ -NoDebugInfo -NoPath -WOutFileOn -WmsgFbv ")
                                         : QStringLiteral("-AddInclgeneral_dz128.h -Cs08 -D__NO_FLOAT__ -Mb -MMU -NoDebugInfo "
                                                          "-NoPath -WOutFileOn -WmsgFbv "))
                            + kMsgFormat + QStringLiteral(" -WStdoutOn -W1 -WErrFileOn -WmsgNu=abcet");
        t.linkerOptions = QStringLiteral("-M -S -WmsgSd1100 -WmsgSd1912 -WStdoutOn -W1 -WErrFileOn -WmsgNu=abcet -b -LicWait");
        return true;
    case 3:
    case 4:
    case 5:
        t.launcher = QStringLiteral("bin12xeq/piper.exe");
        t.compiler = QStringLiteral("bin12xeq/chc12.exe");
        t.linker = QStringLiteral("bin12xeq/linker.exe");
        t.includeFolder = QStringLiteral("include/include12xeq");
        t.library = family == 3 ? QStringLiteral("ansixl.lib") : QStringLiteral("ansixbi.lib");
        // Family 3 shares the tools of 4 and 5 but takes the shorter source list, which has
        // System_Init and lacks the two _data sources.
        t.sources = family == 3 ? hcs08Sources : xeSources;
        t.compilerOptions = family == 3 ? QStringLiteral("-Cc -Cf -CpGPAGE=0x10 -Cppc -CPUHCS12X -Cu -DNDEBUG "
                                                         "-DCONFIG_NO_PRINTF -Ec -Ml -Os -Ous -PSegObj -TD4LD4LLD4 -W1 -W2")
                                        : QStringLiteral("-Cf -CPUHCS12XE -D__FAR_DATA -Mb -Os -TD4LD4LLD4 -WmsgSd12056 -W1");
        t.linkerOptions = family == 3 ? linker12
                                      : QStringLiteral("-WmsgSd1100 -WmsgSd1912 -WmsgSd1923 -WStdoutOn -W1 -WErrFileOn "
                                                       "-WmsgNu=abcet -B -M");
        return true;
    default:
        return false;
    }
}

QString objectsGroup(const QStringList& sources)
{
    QStringList objects;
    for (const QString& s : sources)
        objects << QString(s).remove(QStringLiteral("..\\")) + QStringLiteral(".c.o");
    return QStringLiteral("-add(") + objects.join(u' ') + QLatin1Char(')');
}

QString sourcePath(const QString& projectFolder, const QString& source)
{
    return projectFolder + QStringLiteral("/src/") + native(source) + QStringLiteral(".c");
}

// Drops the parent steps so that the object lands in obj. "graph_code" and "..\graph_code" would
// share one object file, so source names must differ by more than that prefix.
QString objectPath(const QString& projectFolder, const QString& source)
{
    return projectFolder + QStringLiteral("/obj/") + QString(source).remove(QStringLiteral("..\\")).remove(QStringLiteral("../"))
           + QStringLiteral(".c.o");
}

// The launcher is the program and the compiler its first argument. The options come from the
// parameter, not from t, and are inserted unquoted so that their blanks separate arguments.
QString compileCommandText(const BuildToolSet& t, const QString& toolFolder, const QString& baseFolder,
                           const QString& p, const QString& source, const QString& options)
{
    QStringList parts{quoted(toolFolder + t.launcher),
                      quoted(toolFolder + t.compiler),
                      quoted(sourcePath(p, source)),
                      QStringLiteral("-I") + quoted(p + QStringLiteral("/src")),
                      QStringLiteral("-I") + quoted(baseFolder + QStringLiteral("/_code/") + t.includeFolder),
                      QStringLiteral("-I") + quoted(p),
                      QStringLiteral("-Env") + quoted(QStringLiteral("ERRORFILE=") + p + QStringLiteral("/log.txt")),
                      QStringLiteral("-objn=") + quoted(objectPath(p, source)),
                      options};
    return parts.join(u' ');
}

QString linkCommandText(const BuildToolSet& t, const QString& toolFolder, const QString& p,
                        const QString& linkerOptions, const QString& objects, const QString& libraries)
{
    // The last folder name of the project names the output: "C:/work/demo" gives "demo.abs". With
    // a trailing slash fileName() would be empty.
    const QString n = QFileInfo(p).fileName();
    QStringList parts{quoted(toolFolder + t.launcher),
                      quoted(toolFolder + t.linker),
                      quoted(p + QStringLiteral("/prm/Project.prm")),
                      linkerOptions,
                      QStringLiteral("-Env") + quoted(QStringLiteral("TEXTPATH=") + p),
                      QStringLiteral("-Env") + quoted(QStringLiteral("OBJPATH=") + p + QStringLiteral("/obj")),
                      QStringLiteral("-Env") + quoted(QStringLiteral("ERRORFILE=") + p + QStringLiteral("/log.txt")),
                      objects + libraries,
                      QStringLiteral("-O") + quoted(n + QStringLiteral(".abs"))};
    return parts.join(u' ');
}

QStringList splitCommandLine(const QString& command)
{
    QStringList out;
    QString current;
    // inArg records that an argument has begun even if it has no characters yet, so a bare ""
    // yields an empty argument instead of none.
    bool inArg = false, inQuotes = false;
    const qsizetype n = command.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = command[i];
        if (!inQuotes && (c == u' ' || c == u'\t')) {
            if (inArg) {
                out << current;
                current.clear();
                inArg = false;
            }
            ++i;
            continue;
        }
        inArg = true;
        if (c == u'\\') {
            // Backslashes are counted as a run, since their meaning depends on what follows. Two
            // before a quote give one backslash and the quote toggles quoting; three give one
            // backslash and a literal quote.
            qsizetype run = 0;
            while (i + run < n && command[i + run] == u'\\')
                ++run;
            if (i + run < n && command[i + run] == u'"') {
                current += QString(run / 2, u'\\');
                if (run % 2) {
                    current += u'"';
                    i += run + 1;
                } else {
                    i += run; // the quote is handled next
                }
            } else {
                // Without a quote after them, backslashes are plain characters, so C:\a\b passes
                // unchanged.
                current += QString(run, u'\\');
                i += run;
            }
            continue;
        }
        if (c == u'"') {
            // Quoting stays on after a doubled quote: "a""b c" is the single argument a"b c.
            if (inQuotes && i + 1 < n && command[i + 1] == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            inQuotes = !inQuotes;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    // The last argument has no separator behind it. An unclosed quote simply ends with the text.
    if (inArg)
        out << current;
    return out;
}

// The quote is refused because the name is later placed between quotes, the colon because it could
// name a drive.
bool plainLibraryName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':')
           && !name.contains(u'"') && name != QStringLiteral("..") && name != QStringLiteral(".");
}

} // namespace kiv::graph

int16_t Create_Compile_Link_File(const QString& projectFolder)
{
    kiv::graph::BuildToolSet t;
    if (!kiv::graph::buildToolSetFor(gMcuFamilyIndex, t)) {
        P::msgBox(LNG_Get_Text(455) + QString::number(gMcuFamilyIndex), P::Critical,
                  QStringLiteral("Create_Compile_Link_File"));
        return 4;
    }
    // The 3 is the length of ".c ". For the HCS08 list the longest name, modulhardwarecode, has 17
    // characters, so the options start 20 characters after the prefix.
    qsizetype width = 0;
    for (const QString& s : t.sources)
        width = std::max(width, s.size() + 3);
    QString text;
    for (const QString& s : t.sources)
        text += QStringLiteral("compiler ") + (s + QStringLiteral(".c ")).leftJustified(width) + t.compilerOptions
                + QStringLiteral("\r\n");
    // Objects and libraries go into separate groups, which Build_Linker_Command() tells apart by
    // their contents.
    text += QStringLiteral("linker ") + kiv::graph::objectsGroup(t.sources) + QStringLiteral("  -add(") + t.library
            + QStringLiteral(" project.lib) ") + t.linkerOptions + QStringLiteral("\r\n");
    QSaveFile f(projectFolder + QStringLiteral("/compiler_linker.txt"));
    if (!f.open(QIODevice::WriteOnly))
        return 6;
    // The result of write() needs no check here: after a write error commit() fails and the
    // previous file stays.
    f.write(kiv::codepage::toCp1252(text));
    return f.commit() ? 0 : 6;
}

// sources[i] and options[i] belong together. A line without the marker is skipped and makes the
// result 6, yet the good lines are still delivered; with none at all both lists come back empty.
int16_t Build_Compiler_Command(const QStringList& lines, QStringList& sources, QStringList& options)
{
    int16_t result = 0;
    QStringList s, o;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("compiler ")))
            continue;
        qsizetype pos = line.indexOf(QStringLiteral(".c "));
        if (pos < 0)
            pos = line.indexOf(QStringLiteral(".c\t"));
        if (pos < 0) {
            result = 6;
            continue;
        }
        // The 9 is the length of "compiler ". In "compiler graph_code.c -Cs08" the marker is at
        // 19, so the name is the 10 characters from 9 and the options start at 22.
        s << line.mid(9, pos - 9).trimmed();
        o << line.mid(pos + 3).trimmed();
    }
    if (!s.isEmpty()) {
        sources = s;
        options = o;
    } else {
        sources = QStringList();
        options = QStringList();
    }
    return result;
}

// Walks the "-add(" groups of a line from left to right. With several linker lines, a later one
// overwrites what an earlier one set.
int16_t Build_Linker_Command(const QStringList& lines, const QString& projectFolder, QString& objects,
                             QString& libraries, QString& linkerOptions)
{
    int16_t result = 0;
    for (const QString& line : lines) {
        if (!line.startsWith(QStringLiteral("linker ")))
            continue;
        qsizetype from = 7;
        for (;;) {
            const qsizetype add = line.indexOf(QStringLiteral("-add("), from);
            if (add < 0) {
                // The text after the last group is the options, leading blank included;
                // splitCommandLine() ignores the extra blank.
                linkerOptions = line.mid(from);
                break;
            }
            const qsizetype close = line.indexOf(u')', add + 5);
            // An unclosed group ends the walk, and the rest of the line, "-add(" included, is
            // passed on as options.
            if (close < 0) {
                linkerOptions = line.mid(from);
                break;
            }
            const QString inner = line.mid(add + 5, close - add - 5);
            // The objects group holds ".c.o " (with its blank): a group of one object has none.
            const bool hasObjects = inner.contains(QStringLiteral(".c.o "));
            if (hasObjects) {
                // Taken over as written, with "-add(" and the closing bracket.
                objects = line.mid(add, close - add + 1);
            } else if (inner.contains(QStringLiteral(".lib"))) {
                QString collected;
                qsizetype start = 0;
                // Names are cut at ".lib" rather than at blanks, so a name may contain blanks:
                // "ansiis.lib project.lib" gives two names, the second starting after the first
                // one's ending and trimmed.
                for (;;) {
                    const qsizetype end = inner.indexOf(QStringLiteral(".lib"), start);
                    if (end < 0)
                        break;
                    const QString name = inner.mid(start, end + 4 - start).trimmed();
                    start = end + 4;
                    if (!kiv::graph::plainLibraryName(name)) {
                        // The refused name is left out while the others are still collected, so a
                        // caller must look at the result and not just at the text.
                        result = 6;
                        continue;
                    }
                    // project.lib belongs to the project's obj folder; other names are looked up
                    // in the shared library folder.
                    const QString path = name == QStringLiteral("project.lib")
                                             ? projectFolder + QStringLiteral("/obj/project.lib")
                                             : gGraphBasePath + QStringLiteral("/_code/lib/") + name;
                    collected += QLatin1Char('"') + path + QStringLiteral("\" ");
                }
                // The leading blank separates this group from the objects in linkCommandText().
                libraries = QStringLiteral(" -add(") + collected.trimmed() + QLatin1Char(')');
            }
            from = close + 1;
        }
    }
    return result;
}

// Lines are trimmed before the comparison, so a prefix that starts with a blank does not match.
// The comparison is case-sensitive, and reading stops at the first hit.
bool Find_Line_In_File(const QString& path, const QString& text, bool prefix)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    while (!f.atEnd()) {
        const QString line = kiv::codepage::fromCp1252(f.readLine()).trimmed();
        if (prefix ? line.startsWith(text) : line.contains(text))
            return true;
    }
    return false;
}

// Meant for repeated reads with the same last: an unchanged file adds nothing. A changed one is
// appended whole, not just its new part: "a" and then "ab" collect to "aab". On 4 both strings
// keep their values.
int16_t Read_File_To_String(const QString& path, QString& collected, QString& last)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return 4;
    const QString content = kiv::codepage::fromCp1252(f.readAll());
    if (content != last)
        collected += content;
    last = content;
    return 0;
}
