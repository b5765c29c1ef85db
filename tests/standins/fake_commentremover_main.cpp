// Stand-in for the comment remover, copied as CommentRemover.exe: -env <from> -dest <to>
// -ext "c,h" -force writes every .c and .h file of <from> into <to> without its // and /* */
// comments. Logs its arguments to FAKE_REMOVER_LOG. Knobs: FAKE_REMOVER_EXIT=<code> (ends
// with it before any work), FAKE_REMOVER_DROP=<name> (that file is not written).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

QByteArray stripComments(const QByteArray& in)
{
    QByteArray out;
    enum { Code, Line, Block, String, Char } state = Code;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        // At the last byte the lookahead is '\0', so no read goes past the end.
        const char n = i + 1 < in.size() ? in[i + 1] : '\0';
        switch (state) {
        case Code:
            if (c == '/' && n == '/') { state = Line; ++i; }
            else if (c == '/' && n == '*') { state = Block; ++i; }
            else { if (c == '"') state = String; else if (c == '\'') state = Char; out += c; }
            break;
        case Line:
            if (c == '\n') { state = Code; out += c; }
            break;
        case Block:
            if (c == '*' && n == '/') { state = Code; ++i; }
            else if (c == '\n') out += c;
            break;
        case String:
        case Char:
            out += c;
            // An escaped character is copied along with its backslash, so \" does not end the
            // literal.
            if (c == '\\' && n != '\0') { out += n; ++i; }
            else if ((state == String && c == '"') || (state == Char && c == '\'')) state = Code;
            break;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Logged before the exit knob is read, so a run told to fail still leaves its line.
    if (const QString log = qEnvironmentVariable("FAKE_REMOVER_LOG"); !log.isEmpty()) {
        QFile f(log);
        if (f.open(QIODevice::Append))
            f.write(args.join(u'\t').toUtf8() + '\n');
    }
    if (const int code = qEnvironmentVariableIntValue("FAKE_REMOVER_EXIT"))
        return code;
    // A missing option gives index -1 + 1 = 0 and so picks the first argument; the contains()
    // checks below reject that before either path is used.
    QString from = args.value(args.indexOf(QStringLiteral("-env")) + 1);
    QString to = args.value(args.indexOf(QStringLiteral("-dest")) + 1);
    // "Z:/tmp/a" becomes "/tmp/a".
    for (QString* p : {&from, &to})
        if (p->startsWith(QStringLiteral("Z:")))
            *p = p->mid(2);
    if (!args.contains(QStringLiteral("-env")) || !args.contains(QStringLiteral("-dest")) || !QDir(from).exists())
        return 2;
    const QString drop = qEnvironmentVariable("FAKE_REMOVER_DROP");
    for (const QString& name : QDir(from).entryList({QStringLiteral("*.c"), QStringLiteral("*.h")}, QDir::Files)) {
        if (name == drop)
            continue;
        QFile in(from + u'/' + name);
        QFile out(to + u'/' + name);
        // Files written before a failure stay in the destination.
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return 4;
        out.write(stripComments(in.readAll()));
    }
    return 0;
}
