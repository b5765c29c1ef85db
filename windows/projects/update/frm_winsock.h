// One HTTP download into a local file over a TCP socket, with a time-out; the file is
// handed to the version check (mode 0) or to the update dialog (mode 1).
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QTcpSocket;

// "Download failed": every failure of a download but the time-out, followed by the cause.
constexpr int16_t kDownloadFailedText = 3661;

// What the download reports to the windows above it. Defaults do nothing.
struct WinsockPort {
    std::function<void(bool enabled)> enableMainWindow;
    // Mode 0: the version file arrived (Check_Update_Version).
    std::function<void(const QString& path)> checkUpdateVersion;
    // Mode 1, the update dialog: Download_Finished, Set_Buttons, cdDownload's caption,
    // ProgressBar1 (maximum 0: unknown) and lbProgress.
    std::function<void()> downloadFinished;
    // Mode 1: the download ended without a file to hand on (failed or timed out).
    std::function<void()> downloadFailed;
    std::function<void(bool enabled)> setButtons;
    std::function<void(const QString& caption)> setDownloadCaption;
    std::function<void(int64_t maximum, int64_t value)> setProgress;
    std::function<void(const QString& text, bool visible)> setProgressLabel;
};
void setWinsockPort(WinsockPort port);
WinsockPort& winsockPort();

class frmWinsock : public QObject {
    Q_OBJECT
public:
    explicit frmWinsock(QObject* parent = nullptr);
    ~frmWinsock() override;

    // Starts the download and returns at once: 0 started, 4 refused (error() says why:
    // address, https, target not writable). A body beyond the mode's limit (version file
    // 64 KiB; setup file the setting UpdateDownloadMaxBytes, default 1 GiB) ends the
    // download as failed and leaves no file. So does a download that takes too long in all:
    // the version file longer than UpdateVersionMaxSeconds (default 10 s), a setup file
    // whose average rate, after twice the time-out interval, falls below
    // UpdateSetupMinRate (bytes per second, default 16384).
    int16_t DownloadFile(const QString& url, const QString& localFile, int16_t mode);
    // Ends the current download; unless aborted the completed file is handed on.
    void Close_Connection(bool abort);
    // The time-out tick (tiDownloadTimeout).
    void tiDownloadTimeout_Timer();
    // The overall bound of the running download (checked every 250 ms and on each chunk).
    void checkBound();

    // True while a download runs; after a time-out of the version file download also
    // until the next abort.
    bool running() const { return m_timer.isActive(); }
    void setTimeoutMs(int ms) { m_timer.setInterval(ms); }
    int timeoutMs() const { return m_timer.interval(); }
    QString error() const { return m_error; }
    QByteArray request() const { return m_request; }

    // The one download window of the program.
    static frmWinsock& instance();

signals:
    // The download ended: handed on, aborted or failed (error() set).
    void finished();

private:
    void onConnected();
    void onData();
    void onClosed();
    void handleBody(const QByteArray& part);
    void failNow(const QString& cause, const char* title);
    void stopTransfer();
    void endSetupDownload();
    void showProgress(bool force);

    QTcpSocket* m_socket = nullptr;
    QTimer m_timer;
    QTimer m_bound;
    QElapsedTimer m_started;
    int64_t m_versionMaxMs = 0;
    int64_t m_minRate = 0;
    QFile m_file;
    QString m_target;
    QByteArray m_request;
    QByteArray m_headerBuffer;
    bool m_receivingHeader = false;
    bool m_active = false;
    int16_t m_mode = 0;
    bool m_hasLength = false;
    int64_t m_length = 0;
    int64_t m_received = 0;
    int64_t m_limit = 0;
    QElapsedTimer m_lastProgress;
    QString m_error;
};
