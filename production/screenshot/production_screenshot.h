// Screenshots of production windows on the production share: one PNG per PC,
// <ProductionSharePath>/Pics/<computer name>.png, replaced at every picture.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>

class QWidget;

// Saves a picture of the window; failures become a type-60 event row. 0 (also when no PNG
// writer or no Pics folder is there), 3 after an unexpected failure.
int16_t Production_Log_Screenshot(QWidget* window);
// The whole window as it is shown: with its frame and title bar on X11; only its inside where
// the platform gives no grab of the screen (Wayland, offscreen).
QImage Image_Capture_Form(QWidget* window);
// Writes the picture to path in the format of the extension (".png", ".jpg", ".gif",
// ".tiff", ".bmp"): 0 saved, else the writer's error code with errText.
int32_t Image_Save_File(const QImage& picture, const QString& path, const QString& extension, QString& errText,
                        int32_t quality, int32_t colourDepth, int32_t compression);

namespace kiv::production {
// The pause between two tries to replace the file (the default waits letting events run).
void setScreenshotWait(std::function<void(int ms)> wait);
// The folder of the screenshots: ProductionSharePath + "/Pics".
QString screenshotFolder();
// The file of this PC.
QString screenshotPath();
}
