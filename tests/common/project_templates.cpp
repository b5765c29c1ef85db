/*
 * Writes a small template tree for one controller family: sources, library, parameter file and
 * empty schematics, each a few lines of text. Folder and file names come from familyTemplates, so
 * the tree lies where the program's own definition of the family puts it. The version number goes
 * into most of the contents, which lets a test tell which library version a copied file came from.
 */
#include "tests/common/project_templates.h"

#include "graph/project/copy_project_files.h"
#include "platform/codepage/codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kivtest {

QStringList templateUserCodeC(const QString& mark)
{
    QStringList l;
    for (int i = 0; i < 11; ++i)
        l << QStringLiteral("// user code template line %1").arg(i);
    l << QStringLiteral("#include \"user_code.h\"") << QString() << QStringLiteral("void usercode(void)") << QStringLiteral("{")
      << QStringLiteral("    ") + mark << QStringLiteral("}");
    return l;
}

QStringList templateUserCodeH(const QString& mark)
{
    QStringList l;
    for (int i = 0; i < 11; ++i)
        l << QStringLiteral("// user header template line %1").arg(i);
    l << QStringLiteral("#define SCI_USER_ACTIVE") << QStringLiteral("// ") + mark << QString()
      << QStringLiteral("#include \"bios.h\"") << QStringLiteral("#endif");
    return l;
}

bool writeCp1252Lines(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    // Opened without QIODevice::Text, so Qt leaves the CR LF written below as it is. An existing
    // file is replaced.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& l : lines)
        f.write(kiv::codepage::toCp1252(l) + "\r\n");
    return true;
}

bool writeFamilyTemplates(const QString& code, int16_t family, int version)
{
    kiv::graph::FamilyTemplates t;
    if (!kiv::graph::familyTemplates(family, t))
        return false;
    const QString src = code + u'/' + t.sourceFolder;
    // Version 7, for example, gives "#define Library_Version 7" in version_lib.h and the mark "v7"
    // in both user code files.
    const QString v = QString::number(version);
    // Every later write hangs on ok: the first failure skips the remaining files and makes the
    // result false, while files already written stay.
    bool ok = writeCp1252Lines(src + QStringLiteral("/version_lib.h"),
                               {QStringLiteral("#ifndef VERSION_LIB_H"), QStringLiteral("#define Library_Version ") + v,
                                QStringLiteral("#endif")});
    ok = ok && writeCp1252Lines(src + QStringLiteral("/System_Init.c"),
                                {QStringLiteral("// system init"), QStringLiteral("const uint16 os_port_int_val_limits[] = {0};"),
                                 QStringLiteral("const uint16 os_port_int_val_refresh[] = {0};"),
                                 QStringLiteral("uint16 os_pwm_duty_timeout = 0;")});
    ok = ok && writeCp1252Lines(src + QStringLiteral("/can_db_tables_data.c"), {QStringLiteral("#define CAN_BLOCK_USER_MAX 4")});
    ok = ok && writeCp1252Lines(src + QStringLiteral("/bios.c"), {QStringLiteral("// bios v") + v});
    ok = ok && writeCp1252Lines(src + QStringLiteral("/user_code.c"), templateUserCodeC(QStringLiteral("v") + v));
    ok = ok && writeCp1252Lines(src + QStringLiteral("/user_code.h"), templateUserCodeH(QStringLiteral("v") + v));
    ok = ok && writeCp1252Lines(code + u'/' + t.objectFolder + u'/' + t.libraryFile, {QStringLiteral("library ") + v});
    ok = ok && writeCp1252Lines(code + u'/' + t.paramFolder + u'/' + t.paramFile, {QStringLiteral("parameters ") + v});
    // These lie directly below code and carry neither family nor version, so writing a second
    // family there repeats them with the same contents.
    for (const QString n : {QStringLiteral("_empty.sch"), QStringLiteral("_empty5.sch"), QStringLiteral("_empty6.sch"),
                            QStringLiteral("_empty7.sch")})
        ok = ok && writeCp1252Lines(code + QStringLiteral("/_empty/") + n, {QStringLiteral("<eagle version=\"7.5.0\"> ") + n});
    return ok;
}

} // namespace kivtest
