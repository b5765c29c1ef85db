// The article editor: the check of an article with a 1 MB S19 file, and the picture viewer
// filling with twenty 4000 x 3000 photographs (the longest stall of the event loop) and its
// redraws after a resize drag. Prints each figure beside its target.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "production/articles/article_validation.h"
#include "windows/production/articles/frm_picture.h"
#include "records/production_globals.h"
#include "shell/prompt/prompt.h"
#include "can/can_baud_table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The count covers two address bytes, the data and the checksum: 32 data bytes give 35, written as
// 23. The cast to uchar keeps bytes from 80 upwards at two digits, since a negative char would
// print as a longer number.
QString s1(int address, const QByteArray& data)
{
    QString hex =
        QStringLiteral("%1%2").arg(data.size() + 3, 2, 16, QLatin1Char('0')).arg(address, 4, 16, QLatin1Char('0'));
    for (char c : data)
        hex += QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    hex = hex.toUpper();
    return QStringLiteral("S1") + hex + s19_Checksum(hex);
}

// Writes two S0 header records, then data records until the file has reached the wanted size, then
// the end record. The result is slightly larger than asked for, because the size is tested before
// a record is added.
void writeS19(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QString r;
    s19_Generate_S0(QStringLiteral("KIV-Check>>>100000,100001,100002<<<A,B // V2.4 HCS08 Lib 3"), r);
    f.write((r + QStringLiteral("\r\n")).toLatin1());
    s19_Generate_S0(QStringLiteral("KIV-ProgData>>>125;V1.0;Modul"), r);
    f.write((r + QStringLiteral("\r\n")).toLatin1());
    QByteArray data(32, '\x5A');
    for (int i = 0; f.size() < bytes; ++i) {
        data[0] = char(i);
        // S1 records have 16-bit addresses, so the address wraps to stay between 0x1000 and
        // 0xEFFF. After 1792 records of 32 bytes it is back at 0x1000; a 1 MB file therefore
        // covers the range several times, with later records repeating earlier addresses.
        f.write((s1(0x1000 + (i * 32) % 0xE000, data) + QStringLiteral("\r\n")).toLatin1());
    }
    f.write("S9030000FC\r\n");
}

// Checks the same article five times and returns the middle time, so that one slow run, such as
// the first, does not decide the figure. The S19 file must already exist at the given path.
double validationMs(const QString& s19)
{
    kiv::production::ArticleEditValues v;
    v.verkaufNr = QStringLiteral("600001");
    v.bez = QStringLiteral("Steuergerät");
    v.zeichnung = QStringLiteral("1.123.456.78");
    v.fertigungsNr = QStringLiteral("100001");
    v.hwVersion = QStringLiteral("A-B");
    v.blVersion = QStringLiteral("42-");
    v.pfad = s19;
    QVariant name = QStringLiteral("125k");
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    v.baudNumber = Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, name, err, user).toInt();
    v.canId = {QStringLiteral("X"), QStringLiteral("F"), QStringLiteral("7"), {}, {}, {}, {}, {}};
    v.modulname = QStringLiteral("Modul");
    v.hwPort = QStringLiteral("0");
    v.hwBit = QStringLiteral("0");
    v.eraseUserEeprom = QStringLiteral("0");
    v.kivCodesPosition = 1;
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const auto r = kiv::production::VerkaufsdatenToStruct(v, 0);
        runs.push_back(t.nsecsElapsed() / 1e6);
        // A refused article is reported but its time still counts, so a figure printed after this
        // message may stand for a check that ended early.
        if (r.status != 0)
            std::printf("  check failed: %s\n", qPrintable(r.message));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set before
    // it. The benchmark then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Prompts are answered with their default, since nobody is there to close a dialog and an open
    // one would stop the run.
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir tmp;
    // The check runs without the program's usual start, so the global state is filled by hand
    // before it. The list includes 100001, the fertigungsNr of the test article.
    gFA_Mode = 0;
    gFA.Liste = {{QStringLiteral("100000"), {}, {}}, {QStringLiteral("100001"), {}, {}}};

    const QString s19 = tmp.filePath(QStringLiteral("big.s19"));
    writeS19(s19, 1024 * 1024);
    std::printf("%-52s %8.1f ms   (target 300 ms)\n", "check of an article with a 1 MB S19 file (median of 5)",
                validationMs(s19));

    // twenty photographs of 4000 x 3000
    QStringList paths;
    QElapsedTimer make;
    make.start();
    // The hue moves on by 37 degrees per picture and the 40 squares add edges, so the files differ
    // and are not one flat colour. The remainders 3800 and 2800 keep the 200-pixel squares inside
    // 4000 x 3000.
    for (int i = 0; i < 20; ++i) {
        QImage img(4000, 3000, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        QPainter p(&img);
        for (int k = 0; k < 40; ++k)
            p.fillRect((k * 97) % 3800, (k * 61) % 2800, 200, 200, QColor::fromHsv((k * 53) % 360, 255, 160));
        // The painter has to let go of the image before it is saved.
        p.end();
        const QString path = tmp.filePath(QStringLiteral("VA600001_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        img.save(path, "JPG", 85);
        paths << path;
    }
    std::printf("  (made the 20 photographs in %.1f s)\n", make.elapsed() / 1000.0);

    auto* viewer = new frmPicture;
    viewer->resize(1200, 900);
    viewer->show();
    // Handles the events of showing the window first, so that they do not count as a stall of the
    // filling.
    QCoreApplication::processEvents();
    // the longest gap between two turns of the event loop while the viewer fills
    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    // A timer with interval 0 fires whenever the event loop comes round, so the time between two
    // of its calls shows how long other work held the loop.
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start();
    QElapsedTimer fill;
    fill.start();
    viewer->Picture_Initialize_New(paths);
    // Starts the gap afresh, leaving the time between the last probe and the return of the call
    // out of the stall figure; the fill time does include the call.
    last = clock.nsecsElapsed();
    while (viewer->loading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double filled = fill.elapsed();
    probe.stop();
    std::printf("%-52s %8.1f ms   (target 100 ms)\n", "longest event-loop stall while 20 photos fill", longest / 1e6);
    std::printf("%-52s %8.1f ms   (no target)\n", "whole fill of the viewer", filled);

    // a drag of the edge: 12 size changes 40 ms apart, then quiet
    const int before = viewer->redrawCount();
    // The window grows in 12 steps from 1200 x 900 to 1296 x 960 over about half a second. Events
    // are handled between the steps, so a viewer that redraws at each size would show up in the
    // count.
    for (int i = 0; i < 12; ++i) {
        viewer->resize(viewer->size() + QSize(8, 5));
        QElapsedTimer w;
        w.start();
        while (w.elapsed() < 40)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QElapsedTimer quiet;
    quiet.start();
    // Leaves time for a redraw that waits until the size has settled; counting straight after the
    // last step could miss it.
    while (quiet.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int pictures = viewer->redrawCount() - before;
    // One pass over the viewer redraws 20 pictures. The division drops the remainder, so 39
    // pictures would also print as 1, and the raw count beside it shows the difference.
    std::printf("%-52s %8d      (expected 1, %d pictures each)\n", "redraws after a resize drag", pictures / 20, pictures);
    // The viewer has no parent to delete it, and as a widget it has to go before the QApplication
    // does.
    delete viewer;
    return 0;
}
