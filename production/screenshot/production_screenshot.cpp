/*
 * Takes a picture of a window and puts it on the production share as this PC's PNG.
 * Production_Log_Screenshot captures the window, writes a temporary file in the target folder and
 * renames it over the old picture, which therefore stays until the new one is complete. A rename
 * that fails is tried again after a pause, and a lasting failure goes into the production log.
 */
#include "production/screenshot/production_screenshot.h"

#include "factorydb/store/station_info.h"
#include "records/production_globals.h"
#include "production/production_port.h"
#include "shell/settings/settings_stores.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryFile>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kiv::production {
namespace {
std::function<void(int)>& waitFn()
{
    static std::function<void(int)> w;
    return w;
}

// A function set by setScreenshotWait replaces the loop; otherwise events keep running, so the
// window stays alive during the retries.
void pause(int ms)
{
    if (waitFn()) {
        waitFn()(ms);
        return;
    }
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}
} // namespace

void setScreenshotWait(std::function<void(int ms)> wait) { waitFn() = std::move(wait); }

QString screenshotFolder() { return QDir(gProductionShare_Path).filePath(QStringLiteral("Pics")); }

QString screenshotPath()
{
    return QDir(screenshotFolder()).filePath(kiv::factorydb::store::station().computerName + QStringLiteral(".png"));
}

} // namespace kiv::production

QImage Image_Capture_Form(QWidget* window)
{
    if (!window)
        return {};
    // The frame and title bar (with the caption naming operator and level) are drawn by the
    // window manager: only a grab of the screen over the frame rectangle holds them, which X11
    // allows. Wayland and the offscreen platform give no such grab: there the window's inside.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && window->isVisible()) {
        if (QScreen* screen = window->screen()) {
            // Both rectangles are in desktop coordinates, while the grab counts from the screen's
            // own corner: a frame at x 2000 on a screen starting at 1920 is grabbed from 80.
            const QRect frame = window->frameGeometry();
            const QRect onScreen = screen->geometry();
            const QPixmap p = screen->grabWindow(0, frame.x() - onScreen.x(), frame.y() - onScreen.y(), frame.width(),
                                                 frame.height());
            if (!p.isNull())
                return p.toImage();
        }
    }
    return window->grab().toImage();
}

// The extension must match exactly, in lower case and with its dot. Quality counts for jpg only,
// colour depth and compression for tiff only.
int32_t Image_Save_File(const QImage& picture, const QString& path, const QString& extension, QString& errText,
                        int32_t quality, int32_t colourDepth, int32_t compression)
{
    QByteArray format;
    if (extension == QLatin1String(".png"))
        format = "png";
    else if (extension == QLatin1String(".jpg"))
        format = "jpg";
    else if (extension == QLatin1String(".gif"))
        format = "gif";
    else if (extension == QLatin1String(".tiff"))
        format = "tiff";
    else if (extension == QLatin1String(".bmp"))
        format = "bmp";
    else {
        errText = QStringLiteral("Unbekannte Dateiendung: ") + extension;
        return 1;
    }
    if (picture.isNull()) {
        errText = QStringLiteral("Kein Bild");
        return 1;
    }
    QImage image = picture;
    if (format == "tiff" && colourDepth == 24)
        image = image.convertToFormat(QImage::Format_RGB888);
    QImageWriter writer(path, format);
    if (format == "jpg")
        writer.setQuality(quality);
    if (format == "tiff")
        writer.setCompression(compression != 0 ? 1 : 0);
    if (!writer.write(image)) {
        errText = QStringLiteral("QImageWriter = ") + writer.errorString();
        // The writer's unknown error has the value 0, which would read as saved, so it becomes 1.
        return int32_t(writer.error()) != 0 ? int32_t(writer.error()) : 1;
    }
    return 0;
}

// Each path returns 0; a failed save shows in the log row, not in the result.
int16_t Production_Log_Screenshot(QWidget* window)
{
    using namespace kiv::production;
    if (!window || !QImageWriter::supportedImageFormats().contains("png"))
        return 0;
    const QString folder = screenshotFolder();
    if (gProductionShare_Path.isEmpty() || !QFileInfo(folder).isDir())
        return 0;
    // Lets pending repaints happen before the picture is taken.
    QCoreApplication::processEvents();
    const QImage picture = Image_Capture_Form(window);
    const QString target = screenshotPath();

    QString errText;
    int32_t failure = 0;
    int tries = 0;
    // written beside the target, then renamed over it
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral(".screenshot_XXXXXX.png")));
    // The file lies in the target's folder because a rename cannot cross file systems. After a
    // failure it is removed when the function ends.
    temp.setAutoRemove(true);
    if (!temp.open()) {
        errText = QStringLiteral("Temporäre Datei nicht anlegbar: ") + temp.errorString();
        failure = 1;
    } else {
        const QString tempPath = temp.fileName();
        temp.close();
        failure = Image_Save_File(picture, tempPath, QStringLiteral(".png"), errText, 80, 24, 6);
        if (failure == 0) {
            const QByteArray from = QFile::encodeName(tempPath);
            const QByteArray to = QFile::encodeName(target);
            // Up to 20 tries with 19 pauses of 200 ms between them, so giving up takes about 3.8 s
            // or longer.
            while (std::rename(from.constData(), to.constData()) != 0) {
                failure = errno != 0 ? errno : 1;
                if (++tries >= 20) {
                    errText = QStringLiteral("Datei nicht ersetzbar: ") + QString::fromLocal8Bit(std::strerror(failure));
                    break;
                }
                pause(200);
            }
            // Fewer than 20 failed tries means a rename succeeded: the error number of an earlier
            // try is cleared, and there is no temporary file left to remove.
            if (tries < 20) {
                failure = 0;
                temp.setAutoRemove(false);
            }
        }
    }
    if (failure != 0) {
        PRODUCTION_LOG_STR rec;
        productionPort().shared.logFillOrder(rec, 1, 5, 60, gFA_Mode);
        rec.log_title = QStringLiteral("Fehler Screenshot ") + target;
        rec.log_text = errText + QStringLiteral("\r\nret=") + QString::number(failure) + QStringLiteral(", i=") +
                       QString::number(tries);
        productionPort().shared.logDbStatus(rec, true, false);
    }
    return 0;
}
