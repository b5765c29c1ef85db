#include "tests/graph/lib_builder_rig.h"

#include "graph/graph_globals.h"
#include "shell/helpers/file_helpers.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_eagle.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace P = kiv::prompt;

namespace kivtest {

namespace {
void install(const QString& standin, const QString& target)
{
    // QFile::copy neither creates folders nor overwrites an existing file, so the folder is made
    // and the old target removed first.
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    EXPECT_TRUE(QFile::copy(binDir() + u'/' + standin, target)) << standin.toStdString();
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QStringList lines(const QString& path)
{
    QFile f(path);
    // A log that was never written gives an empty list, so a tool that did not run simply counts
    // as zero calls.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out = QString::fromUtf8(f.readAll()).split(u'\n');
    // Splitting "a\n" gives "a" and an empty piece; the empty piece would otherwise count as a
    // call.
    out.removeAll(QString());
    return out;
}
} // namespace

LibBuilderRig::LibBuilderRig()
{
    resetAllState();
    kivtest::profiles::language(1);
    kivtest::clearPromptHistory();
    P::setScriptedHandler([this](const P::Request& r) {
        // Boxes with only an OK button get the default answer even when their title is scripted,
        // since a title such as cdDoIt serves both questions and plain messages.
        if (r.kind == P::Request::Kind::MessageBox && m_answers.contains(r.title) && (r.style & 7) != P::OkOnly) {
            P::Answer a;
            a.button = m_answers.value(r.title);
            return a;
        }
        return P::defaultAnswer(r);
    });
    // The folder is read when the chooser is called, so a test can change it between two clicks.
    kiv::helpers::setFolderChooser([this](const kiv::helpers::FolderRequest&) { return m_folder; });
    gAppPath = path("app");
    gGraphFolderName = QStringLiteral("Quadrel");
    gGraphBasePath = gAppPath + QStringLiteral("/Quadrel");
    makeFolder("app/Quadrel/_code");
    INI_Write_Key("Eagle", "BuildToolWrapper", "");
    install(QStringLiteral("fake_libmaker"), path("tools/libmaker.exe"));
    install(QStringLiteral("fake_commentremover"), path("app/Quadrel/_code/bin/CommentRemover.exe"));
    // One tool path ends in a slash and the other does not, so both spellings are exercised.
    gLibmakerHcs08Path = path("tools") + u'/';
    gLibmakerHcs12xeqPath = path("tools");
    qputenv("FAKE_LIBMAKER_LOG", path("libmaker.log").toUtf8());
    qputenv("FAKE_REMOVER_LOG", path("remover.log").toUtf8());
}

LibBuilderRig::~LibBuilderRig()
{
    qunsetenv("FAKE_LIBMAKER_LOG");
    qunsetenv("FAKE_REMOVER_LOG");
    // The chooser and the prompt handler capture this object and must be gone before its members
    // are.
    kiv::helpers::setFolderChooser(nullptr);
    P::clearScriptedHandler();
    resetAllState();
}

QString LibBuilderRig::path(const QString& relative) const { return m_dir.path() + u'/' + relative; }

void LibBuilderRig::write(const QString& relative, const QByteArray& bytes)
{
    const QString p = path(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    // A failed assertion leaves only this helper; the calling test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << p.toStdString();
    f.write(bytes);
}

QByteArray LibBuilderRig::read(const QString& pathOrRelative) const
{
    QFile f(pathOrRelative.startsWith(u'/') ? pathOrRelative : path(pathOrRelative));
    // The marker text keeps a file that cannot be opened apart from an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void LibBuilderRig::makeFolder(const QString& relative) { QDir().mkpath(path(relative)); }

void LibBuilderRig::makeProject(const QString& name, const QByteArray& mcp)
{
    write(QStringLiteral("proj/") + name + QStringLiteral(".mcp"), mcp);
}

void LibBuilderRig::makeStandardProject(const QByteArray& mcp, const QString& objFolder)
{
    makeProject(QStringLiteral("Lib"), mcp);
    for (const char* o : {"a.c.o", "B.c.o", "graph_code.c.o", "x.c.o", "x.c.o.lib", "readme.txt"})
        write(QStringLiteral("proj/") + objFolder + u'/' + QString::fromLatin1(o), "obj");
    write("proj/Sources/System_Init.c", "int init;// gone\n/* gone */\n");
    write("proj/Sources/user_code.c", "/* kept */ int user;\n");
    write("proj/Sources/io.h", "#define IO 1 // one\n");
    write("proj/Sources/util.c", "int util;\n");
    write("proj/Sources/graph_defines.h", "#define G 1\n");
    write("proj/Sources/version_lib.h", "#define Library_Version 14\n");
}

void LibBuilderRig::chooseFolder(const QString& folder) { m_folder = folder; }

void LibBuilderRig::answer(const QString& title, int button) { m_answers[title] = button; }

bool LibBuilderRig::boxed(const QString& title, const QString& text) const
{
    // The text is compared as a prefix, so the empty default accepts any box with the title.
    for (const P::Request& r : kivtest::promptHistory())
        if (r.title == title && r.text.startsWith(text))
            return true;
    return false;
}

QStringList LibBuilderRig::boxes() const
{
    QStringList out;
    for (const P::Request& r : kivtest::promptHistory())
        out << r.title + ": " + r.text;
    return out;
}

QStringList LibBuilderRig::libmakerCalls() const { return lines(path("libmaker.log")); }
QStringList LibBuilderRig::removerCalls() const { return lines(path("remover.log")); }

} // namespace kivtest
