/*
 * Finds the JPG files that belong to an article and works out how a viewer arranges, scales and
 * captions them. A search settles on one folder, takes each entry of the picture list as an exact
 * file or else as a name prefix, and then adds the files named after the article number. The
 * search functions share a path list and a separate count that marks the next slot to fill. The
 * layout functions only calculate from the counts and sizes passed in.
 */
#include "production/articles/article_pictures.h"

#include "production/station/installation_settings.h"
#include "shell/settings/settings_production.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

int16_t gPictureVisible = 0;

namespace kiv::production {
namespace {
const QString kCrLf = QStringLiteral("\r\n");

bool folderExists(const QString& f) { return !f.isEmpty() && QFileInfo(f).isDir(); }

// The folder of the factory store setting ("sqlite:<path>" or a bare path).
QString factoryStoreFolder()
{
    QString p = gWerksdatenbank_Path;
    if (p.startsWith(QStringLiteral("sqlite:")))
        p = p.mid(7);
    else if (p.startsWith(QStringLiteral("odbc:")))
        return {};
    // Stored paths may use backslashes, which QFileInfo takes as separators only on Windows.
    p.replace(u'\\', u'/');
    return QFileInfo(p).absolutePath();
}
} // namespace

QString picturesFolder()
{
    QString share = productionPicturesFolder();
    share.replace(u'\\', u'/');
    if (folderExists(share))
        return share;
    const QString store = factoryStoreFolder();
    if (!store.isEmpty() && folderExists(store + QStringLiteral("/Bilder")))
        return store + QStringLiteral("/Bilder");
    return {};
}

int16_t List_Picture_Files(QStringList& paths, int16_t& count, const QString& folder, const QString& prefix)
{
    const int before = count;
    QDir dir(folder);
    // the file system's order, names compared without case as the share does
    const QStringList names =
        dir.entryList({prefix + QStringLiteral("*.JPG")}, QDir::Files, QDir::Unsorted | QDir::IgnoreCase);
    for (const QString& n : names) {
        // The prefix is part of a wildcard pattern, so a "*" or "?" in it could match other names;
        // only names that literally begin with it are kept.
        if (!n.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        while (paths.size() <= count)
            paths.append(QString());
        paths[count] = folder + u'/' + n;
        ++count;
    }
    return count > before ? 0 : 4;
}

PictureSearch Show_Article_Picture(const QString& pictureList, const QString& articleNumber, QString& errText,
                                   const QString& folderGiven)
{
    PictureSearch s;
    const QString folder = folderGiven.isEmpty() ? picturesFolder() : folderGiven;
    // Without a folder the search ends before any entry is looked at: result stays 0 and errText
    // is untouched.
    if (!folderExists(folder))
        return s;
    QStringList paths;
    int16_t count = 0;
    QString list = pictureList.trimmed();
    // Without this, "a.jpg;XY;" would split into three entries, the last one empty.
    if (list.endsWith(u';'))
        list.chop(1);
    if (!list.isEmpty()) {
        for (const QString& raw : list.split(u';')) {
            const QString entry = raw.trimmed();
            const QString path = folder + u'/' + entry;
            const QFileInfo fi(path);
            // An entry that is no file itself, such as "XY", is tried as a prefix and can add
            // several pictures. An unusable entry sets result 6 but does not stop the loop, so
            // files may still be filled.
            if (!entry.isEmpty() && fi.isFile()) {
                if (entry.toUpper().endsWith(QStringLiteral(".JPG"))) {
                    while (paths.size() <= count)
                        paths.append(QString());
                    paths[count++] = path;
                } else {
                    errText += QStringLiteral("Bild muss ein *.jpg sein: ") + entry + kCrLf;
                    s.result = 6;
                }
            } else if (List_Picture_Files(paths, count, folder, entry) != 0) {
                errText += QStringLiteral("Bild nicht gefunden: ") + path + kCrLf;
                s.result = 6;
            }
        }
    }
    // The status is ignored because an article number without pictures is no error.
    if (!articleNumber.isEmpty())
        List_Picture_Files(paths, count, folder, articleNumber);
    if (count > 0) {
        s.available = 1;
        paths = paths.mid(0, count);
        s.files = paths;
    }
    return s;
}

int pictureColumns(int count)
{
    if (count <= 1)
        return 1;
    // 5 pictures give 2.74, so 3 columns. Ties go to the even number: 4 pictures (2.5) get 2
    // columns, 9 pictures (3.5) get 4.
    return int(std::nearbyint(std::sqrt(double(count)) + 0.5));
}

std::vector<QRect> pictureLayout(int count, int width, int height, bool fullView, int current)
{
    std::vector<QRect> boxes(size_t(std::max(count, 0)));
    if (count < 1)
        return boxes;
    const int w = std::max(width, 0);
    const int h = std::max(height, 0);
    if (fullView) {
        if (current >= 0 && current < count)
            boxes[size_t(current)] = QRect(0, 0, w, h);
        return boxes;
    }
    // 5 pictures in 300 x 200 give 3 columns, 2 rows and cells of 100 x 100; picture index 4 lands
    // at (100, 100) with size 95 x 95, the 5 pixels being the gap.
    const int c = pictureColumns(count);
    const int r = (count - 1) / c + 1;
    const int cw = w / c;
    const int ch = h / r;
    for (int i = 0; i < count; ++i)
        boxes[size_t(i)] = QRect((i % c) * cw, (i / c) * ch, std::max(cw - 5, 0), std::max(ch - 5, 0));
    return boxes;
}

QSize pictureDrawnSize(QSize picture, QSize box)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return {0, 0};
    if (picture.width() < box.width() && picture.height() < box.height())
        return picture;
    // At least one side reaches the box here, so f is at most 1 and nothing is enlarged: 4000 x
    // 3000 in 800 x 400 gives 533 x 400.
    const double f = std::min(double(box.width()) / picture.width(), double(box.height()) / picture.height());
    return {int(std::lround(picture.width() * f)), int(std::lround(picture.height() * f))};
}

QString pictureCaption(bool fullView, int current, int count)
{
    if (!fullView)
        return QStringLiteral("Bilder");
    return QStringLiteral("Bild ") + QString::number(current + 1) + QStringLiteral(" / ") + QString::number(count) +
           QStringLiteral(" Vollbild");
}

} // namespace kiv::production
