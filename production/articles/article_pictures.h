// The assembly pictures of an article: where they are looked for, which files a picture list
// and the article number name, and the viewer's grid, scaling and caption.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

// 1 while the picture viewer is loaded.
extern int16_t gPictureVisible;

namespace kiv::production {

// ProductionPicturesFolder when it exists, else "Bilder" in the factory store's folder, else "".
QString picturesFolder();

// Appends folder + "/" + name of every file in the folder matching prefix + "*.JPG" (any
// case), in the file system's order: 0 when one was found, else 4.
int16_t List_Picture_Files(QStringList& paths, int16_t& count, const QString& folder, const QString& prefix);

struct PictureSearch {
    QStringList files;
    int16_t available = 0;  // PicturesAvailable
    int16_t result = 0;     // 0, or 6 when an entry was not usable
};
// The pictures of a list ("a.jpg;XY;") and of the article number; unusable entries append
// their lines to errText. The folder is picturesFolder() unless one is given.
PictureSearch Show_Article_Picture(const QString& pictureList, const QString& articleNumber, QString& errText,
                                   const QString& folder = QString());

// Columns of the thumbnail grid: 1 for one picture, else round(sqrt(n) + 0.5), ties to even.
int pictureColumns(int count);
// The boxes of the grid (all), or of the full view (only the current one, the rest empty),
// in the usable area (width, height).
std::vector<QRect> pictureLayout(int count, int width, int height, bool fullView, int current);
// The drawn size of a picture in a box: its own size when smaller both ways, else scaled
// to fit with its proportions kept.
QSize pictureDrawnSize(QSize picture, QSize box);
// "Bilder", or "Bild 2 / 5 Vollbild".
QString pictureCaption(bool fullView, int current, int count);

} // namespace kiv::production
