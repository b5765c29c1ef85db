#include "projectdb/product_list.h"

#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/shell_globals.h"

#include <QDir>

int16_t Read_Product_List(int16_t)
{
    gProduct_List.clear();
    gProduct_Count = 0;
    QDir dir(gDataPath);
    if (gDataPath.isEmpty() || !dir.exists())
        return 4;
    const QStringList files = dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        if (!f.startsWith(QLatin1String("IO_DEF_"), Qt::CaseInsensitive) ||
            !f.endsWith(QLatin1String(".MDB"), Qt::CaseInsensitive) || f.size() <= 11)
            continue;
        gProduct_List.push_back({f.mid(7, f.size() - 11)});
    }
    gProduct_Count = int16_t(gProduct_List.size());
    return 0;
}

// The production-week code is not part of this build yet.
QString KW_Code_Convert(QString&) { return {}; }
