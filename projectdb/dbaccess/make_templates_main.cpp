// Build tool: writes the template databases CAN_DP.MDB and IO_DEF_MUSTER.MDB into the
// data folder given on the command line, from the column catalogue.
#include "projectdb/dbaccess/db_catalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_templates <data folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    struct Job {
        const char* name;
        kiv::db::DbKind kind;
        int version;
    };
    for (const Job& j : {Job{"CAN_DP.MDB", kiv::db::DbKind::CanDp, kiv::db::kCanDpTemplateVersion},
                         Job{"IO_DEF_MUSTER.MDB", kiv::db::DbKind::IoDef, kiv::db::kIoDefTemplateVersion}}) {
        QString error;
        if (!kiv::db::createCatalogueDatabase(folder + u'/' + QString::fromLatin1(j.name), j.kind, j.version, error)) {
            std::fprintf(stderr, "%s: %s\n", j.name, qPrintable(error));
            return 1;
        }
    }
    return 0;
}
