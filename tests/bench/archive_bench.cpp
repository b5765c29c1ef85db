// Export and import of 1,000 files, listing 10,000 entries, and a download from a local
// server: figures beside their targets.
#include "projects/zip/zip_unzip.h"
#include "windows/projects/update/frm_winsock.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <zip.h>

#include <sys/resource.h>

#include <cstdio>

namespace {

long peakKb()
{
    // On Linux ru_maxrss is in kilobytes and is the highest value since the process began, so the
    // printed peak can only stay or grow from one measurement to the next.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void line(const char* what, double seconds, const char* target)
{
    std::printf("%-44s %8.3f s   (target %s)   peak %ld KB\n", what, seconds, target, peakKb());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString root = tmp.path() + "/src";
    // 1,000 files, 50 MB, over 10 folders
    QByteArray data(50 * 1024, '\0');
    // The unsigned product wraps at 32 bits and the cast keeps eight of its middle bits, giving
    // varied bytes instead of one repeated value: index 0 gives 00, index 1 gives BB. All 1,000
    // files share these contents.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 2654435761u) >> 13);
    for (int i = 0; i < 1000; ++i) {
        const QString dir = root + "/Pumpe/d" + QString::number(i % 10);
        QDir().mkpath(dir);
        QFile f(dir + "/f" + QString::number(i) + ".bin");
        f.open(QIODevice::WriteOnly);
        f.write(data);
    }
    // The clock starts once the source files exist, so creating them is not part of the export
    // time.
    QElapsedTimer t;
    t.start();
    cZip z;
    z.setBasePath(root);
    z.AddFileSpec("Pumpe/*");
    z.setRecurseSubDirs(true);
    z.setStoreFolderNames(true);
    z.setStoreDirectories(true);
    z.setZipFile(tmp.path() + "/p.zip");
    z.Zip();
    line(z.Success() ? "export 1,000 files / 50 MB" : "export FAILED", t.elapsed() / 1000.0, "< 10 s");

    QDir().mkpath(tmp.path() + "/dst");
    t.start();
    cUnzip u;
    u.setZipFile(tmp.path() + "/p.zip");
    u.setUnzipFolder(tmp.path() + "/dst");
    u.setUseFolderNames(true);
    // Reading the directory is timed as part of the import.
    u.Directory();
    // Unzip returns true on failure, the reverse of Success() on the export side.
    const bool failed = u.Unzip();
    line(failed ? "import FAILED" : "import 1,000 files / 50 MB", t.elapsed() / 1000.0, "< 10 s");

    // an archive of 10,000 small entries, listed
    {
        int err = 0;
        zip_t* za = zip_open(QFile::encodeName(tmp.path() + "/many.zip").constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        // zip_source_buffer does not copy the byte, and libzip reads it only in zip_close; the
        // static array is still there at that point. All entries share it.
        static const char text[] = "x";
        for (int i = 0; i < 10000; ++i) {
            const QByteArray name = "P/d" + QByteArray::number(i / 100) + "/f" + QByteArray::number(i);
            zip_file_add(za, name.constData(), zip_source_buffer(za, text, 1, 0), 0);
        }
        zip_close(za);
    }
    // Restarted after zip_close, which does the actual writing, so only opening and listing are
    // measured.
    t.start();
    cUnzip many;
    many.setZipFile(tmp.path() + "/many.zip");
    many.Directory();
    std::printf("listed %d entries\n", many.FileCount());
    line("listing 10,000 entries", t.elapsed() / 1000.0, "< 1 s");

    // 50 MB from a local server
    const QByteArray body(50 * 1024 * 1024, 'd');
    QTcpServer server;
    // Port 0 lets the system choose a free port; the download address below asks the server which
    // one it got.
    server.listen(QHostAddress::LocalHost, 0);
    // Server and client share this thread, so the reply is sent only while the event loop runs,
    // and the measured rate includes the work of both ends.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &body] {
            if (!s->readAll().contains("\r\n\r\n"))
                return;
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
            s->write(body);
            // write only queues the body. The connection is closed once the queue has drained,
            // after the whole reply has been handed to the system.
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [s] {
                if (s->bytesToWrite() == 0)
                    s->disconnectFromHost();
            });
        });
    });
    frmWinsock w;
    QObject::connect(&w, &frmWinsock::finished, &app, &QCoreApplication::quit);
    t.start();
    w.DownloadFile("http://127.0.0.1:" + QString::number(server.serverPort()) + "/setup.bin", tmp.path() + "/setup.bin", 0);
    // Ends the loop after 60 seconds if the download never reports its end, so the program cannot
    // hang here.
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    app.exec();
    const double s = t.elapsed() / 1000.0;
    // The rate comes from the size of the file on disk, so a broken download shows as a low
    // figure. 1048576 bytes count as one MB: 50 MB in half a second prints 100.
    const double mbs = QFileInfo(tmp.path() + "/setup.bin").size() / 1048576.0 / s;
    std::printf("%-44s %8.1f MB/s (target >= 50 MB/s)   %s\n", "download 50 MB from 127.0.0.1", mbs,
                w.error().isEmpty() ? "" : qPrintable(w.error()));
    // The exit code is 0 even when a target is missed or a step fails; the results have to be read
    // from the output.
    return 0;
}
