// Stand-in for the librarian, copied as libmaker.exe. It logs its arguments (one call a line,
// tab separated) to FAKE_LIBMAKER_LOG and writes the library named by -cmd"<a + b> = <L>"
// into -Env"OBJPATH=<folder>": the object names, one a line, padded to FAKE_LIBMAKER_SIZE
// bytes when set. Knobs: FAKE_LIBMAKER_EXIT=<code> (after the work), FAKE_LIBMAKER_NOTHING=1
// (no library written), FAKE_LIBMAKER_CRASH=1 (ends abnormally), FAKE_LIBMAKER_CRASH=partial
// (writes the first half of the library, then kills itself).
#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <csignal>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (const QString log = qEnvironmentVariable("FAKE_LIBMAKER_LOG"); !log.isEmpty()) {
        QFile f(log);
        if (f.open(QIODevice::Append))
            f.write(args.join(u'\t').toUtf8() + '\n');
    }
    const bool partial = qEnvironmentVariable("FAKE_LIBMAKER_CRASH") == QStringLiteral("partial");
    if (!partial && qEnvironmentVariableIntValue("FAKE_LIBMAKER_CRASH"))
        std::raise(SIGKILL);
    QString folder, objects, library;
    for (const QString& a : args) {
        if (a.startsWith(QStringLiteral("-EnvOBJPATH=")))
            folder = a.mid(12);
        else if (a.startsWith(QStringLiteral("-cmd"))) {
            const qsizetype eq = a.lastIndexOf(QStringLiteral(" = "));
            objects = a.mid(4, eq < 0 ? -1 : eq - 4);
            library = eq < 0 ? QString() : a.mid(eq + 3);
        }
    }
    if (folder.startsWith(QStringLiteral("Z:")))
        folder = folder.mid(2);
    if (folder.isEmpty() || library.isEmpty())
        return 2;
    if (!qEnvironmentVariableIntValue("FAKE_LIBMAKER_NOTHING")) {
        QByteArray bytes = objects.split(QStringLiteral(" + ")).join(u'\n').toUtf8() + '\n';
        const int size = qEnvironmentVariableIntValue("FAKE_LIBMAKER_SIZE");
        if (size > 0)
            bytes = bytes.leftJustified(size, '.', true);
        QFile out(folder + u'/' + library);
        if (partial) {
            if (out.open(QIODevice::WriteOnly) && out.write(bytes.left(bytes.size() / 2)) >= 0)
                out.flush();
            std::raise(SIGKILL);
        }
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return 3;
    }
    return qEnvironmentVariableIntValue("FAKE_LIBMAKER_EXIT");
}
