// Stand-in for the compiler tool chain, copied under the names piper.exe, chc08.exe,
// chc12.exe and linker.exe; what it does depends on the name it was started with.
//   piper    runs argv[1] with the other arguments and passes its exit code on
//   chc08/12 compiles: logs its arguments to FAKE_CW_JOURNAL, writes the -objn= object,
//            a line FAKE_ERROR in the source gives "file(line): ERROR C1000: ..." in the
//            error file and err.log in the current folder, FAKE_WARNING a warning line
//   linker   checks the .prm file, the objects below OBJPATH and the libraries, writes
//            <name>.abs and <name>.sx (a small valid S-record file) into the current folder
// Knobs (environment), <who> being "compiler", "linker" or a source name without ".c":
//   FAKE_CW_EXIT=<who>:<code>   end with that exit code after the work
//   FAKE_CW_SLEEP=<who>:<ms>    sleep before the work
//   FAKE_CW_CRASH=<who>         end abnormally
//   FAKE_CW_NO_SX=1             the linker writes no .sx file
//   FAKE_CW_LINK_MESSAGE=<text> the linker reports that line as its error and fails
//   FAKE_CW_MAP=<text>          the text of the linker's map (CR LF for "|")
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

QString gTool;   // "piper", "compiler" or "linker"
QString gSource; // compiler: the source name without folder and ".c"

void journal(const QString& line)
{
    const QString path = qEnvironmentVariable("FAKE_CW_JOURNAL");
    if (path.isEmpty())
        return;
    QFile f(path);
    if (f.open(QIODevice::Append))
        f.write(line.toUtf8() + '\n');
}

bool meant(const QString& who) { return who == gTool || (!gSource.isEmpty() && who == gSource); }

// The value of a knob "<who>:<value>" meant for this run.
QString knob(const char* name)
{
    const QString v = qEnvironmentVariable(name);
    const qsizetype colon = v.indexOf(u':');
    if (colon < 0)
        return meant(v) ? QStringLiteral("1") : QString();
    return meant(v.left(colon)) ? v.mid(colon + 1) : QString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QString envValue(const QStringList& args, const QString& key)
{
    for (const QString& a : args)
        if (a.startsWith(QStringLiteral("-Env") + key + u'='))
            return a.mid(4 + key.size() + 1);
    return {};
}

// A Windows path of the command line as a path here ("Z:" dropped, "\" as "/").
QString local(QString path)
{
    if (path.size() > 1 && path[1] == u':')
        path = path.mid(2);
    return path.replace(u'\\', u'/');
}

void beforeWork()
{
    const QString sleepMs = knob("FAKE_CW_SLEEP");
    if (!sleepMs.isEmpty())
        QThread::msleep(sleepMs.toULong());
    if (!knob("FAKE_CW_CRASH").isEmpty())
        std::raise(SIGKILL);
}

int finish(int code)
{
    const QString exitCode = knob("FAKE_CW_EXIT");
    return exitCode.isEmpty() ? code : exitCode.toInt();
}

int compile(const QStringList& args)
{
    const QString source = local(args.value(0));
    gSource = QFileInfo(source).completeBaseName();
    journal(QStringLiteral("compiler ") + args.join(QStringLiteral(" | ")));
    beforeWork();
    QString objectPath;
    for (const QString& a : args)
        if (a.startsWith(QStringLiteral("-objn=")))
            objectPath = local(a.mid(6));
    const QString errorFile = local(envValue(args, QStringLiteral("ERRORFILE")));
    QFile in(source);
    QString messages;
    bool error = !in.open(QIODevice::ReadOnly);
    if (error)
        messages += source + QStringLiteral("(0): ERROR C1: cannot open the source\n");
    int lineNo = 0;
    while (!error && !in.atEnd()) {
        ++lineNo;
        const QByteArray line = in.readLine();
        const QString where = QFileInfo(source).fileName() + u'(' + QString::number(lineNo) + QStringLiteral("): ");
        if (line.contains("FAKE_ERROR")) {
            messages += where + QStringLiteral("ERROR C1000: FAKE_ERROR\n");
            error = true;
        } else if (line.contains("FAKE_WARNING")) {
            messages += where + QStringLiteral("WARNING C2000: FAKE_WARNING\n");
        }
    }
    if (!errorFile.isEmpty())
        writeFile(errorFile, messages.toUtf8());
    if (error) {
        writeFile(QStringLiteral("err.log"), messages.toUtf8());
        return finish(1);
    }
    if (objectPath.isEmpty())
        return finish(2);
    writeFile(objectPath, "OBJ " + gSource.toUtf8() + '\n');
    return finish(0);
}

// The names of the -add( ... ) groups of the arguments, in order.
QStringList groupNames(const QStringList& args, bool libraries)
{
    QStringList names;
    bool inGroup = false;
    for (QString a : args) {
        if (a.startsWith(QStringLiteral("-add("))) {
            inGroup = true;
            a = a.mid(5);
        }
        if (!inGroup)
            continue;
        const bool last = a.endsWith(u')');
        if (last)
            a.chop(1);
        if (!a.isEmpty() && a.endsWith(QStringLiteral(".lib")) == libraries)
            names << local(a);
        if (last)
            inGroup = false;
    }
    return names;
}

int link(const QStringList& args)
{
    journal(QStringLiteral("linker ") + args.join(QStringLiteral(" | ")));
    beforeWork();
    const QString errorFile = local(envValue(args, QStringLiteral("ERRORFILE")));
    const QString objFolder = local(envValue(args, QStringLiteral("OBJPATH")));
    QString output;
    for (const QString& a : args)
        if (a.startsWith(QStringLiteral("-O")) && a.size() > 2)
            output = a.mid(2);
    QString messages;
    if (!QFileInfo(local(args.value(0))).isFile())
        messages += QStringLiteral("ERROR L1000: parameter file not found: ") + args.value(0) + u'\n';
    const QStringList objects = groupNames(args, false);
    if (objects.isEmpty())
        messages += QStringLiteral("ERROR L1001: no objects\n");
    for (const QString& o : objects)
        if (!QFileInfo(objFolder + u'/' + o).isFile())
            messages += QStringLiteral("ERROR L1002: object not found: ") + o + u'\n';
    for (const QString& l : groupNames(args, true))
        if (!QFileInfo(l).isFile())
            messages += QStringLiteral("ERROR L1003: library not found: ") + l + u'\n';
    if (output.isEmpty())
        messages += QStringLiteral("ERROR L1004: no output name\n");
    if (qEnvironmentVariableIsSet("FAKE_CW_LINK_MESSAGE"))
        messages += qEnvironmentVariable("FAKE_CW_LINK_MESSAGE") + u'\n';
    if (!errorFile.isEmpty())
        writeFile(errorFile, messages.toUtf8());
    if (!messages.isEmpty()) {
        writeFile(QStringLiteral("err.log"), messages.toUtf8());
        return finish(1);
    }
    writeFile(output, "ABS\n");
    const QString base = output.endsWith(QStringLiteral(".abs")) ? output.chopped(4) : output;
    writeFile(QStringLiteral("EDOUT"), "edout\n");
    const QString map = qEnvironmentVariable("FAKE_CW_MAP");
    writeFile(base + QStringLiteral(".map"), map.isEmpty() ? QByteArray("map\n") : map.toUtf8().replace('|', "\r\n"));
    if (qEnvironmentVariable("FAKE_CW_NO_SX") != QStringLiteral("1"))
        writeFile(base + QStringLiteral(".sx"), "S00600004844521B\r\nS1060010010203E3\r\nS9030000FC\r\n");
    return finish(0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const QString self = QFileInfo(args.takeFirst()).fileName().toLower();
    if (self.startsWith(QStringLiteral("piper"))) {
        gTool = QStringLiteral("piper");
        if (args.isEmpty())
            return 3;
        const QString program = local(args.takeFirst());
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(program, args);
        if (!p.waitForStarted(-1))
            return 3;
        p.waitForFinished(-1);
        if (p.exitStatus() == QProcess::CrashExit)
            std::raise(SIGKILL);
        return p.exitCode();
    }
    if (self.startsWith(QStringLiteral("chc"))) {
        gTool = QStringLiteral("compiler");
        return compile(args);
    }
    if (self.startsWith(QStringLiteral("linker"))) {
        gTool = QStringLiteral("linker");
        return link(args);
    }
    return 3;
}
