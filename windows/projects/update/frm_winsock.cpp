/*
 * Runs one HTTP download at a time, driven by socket signals and two timers. DownloadFile resets
 * the state and connects; onData collects the header, then passes body bytes to handleBody, which
 * writes them to a .part file. A completed file is renamed to its target in Close_Connection and
 * handed on through the port by mode. Failures go through failNow and silence through
 * tiDownloadTimeout_Timer; both end in stopTransfer, which may run inside a socket slot. m_active
 * marks a running transfer, so code that may have ended it must test the flag again before going
 * on.
 */
#include "windows/projects/update/frm_winsock.h"

#include "platform/state/port.h"

#include "windows/projects/update/http_download.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/shell_globals.h"
#include "shell/update/version_check.h"
#include "shell/texts/lng.h"

#include <QTcpSocket>

#include <algorithm>
#include <cstdio>

namespace {
constexpr int kHeaderLimit = 64 * 1024;
constexpr int kProgressIntervalMs = 50;   // at most 20 updates a second
// The socket hands over at most this much at a time.
constexpr qint64 kReadBuffer = 256 * 1024;
constexpr int64_t kDefaultSetupLimit = int64_t(1) << 30;

// The largest body a download of the mode may store: the version file is small; a setup
// file may be as large as the setting UpdateDownloadMaxBytes (default 1 GiB).
int64_t bodyLimit(int16_t mode)
{
    if (mode == 0)
        return kiv::update::kVersionFileLimit;
    bool ok = false;
    // A missing, non-numeric, zero or negative setting gives the default, 1073741824 bytes.
    const int64_t v = INI_Read_Key(QStringLiteral("General"), QStringLiteral("UpdateDownloadMaxBytes"), QString())
                          .trimmed()
                          .toLongLong(&ok);
    return ok && v > 0 ? v : kDefaultSetupLimit;
}

// A whole number above 0 from section General, else the default.
int64_t generalNumber(const char* key, int64_t def)
{
    bool ok = false;
    const int64_t v =
        INI_Read_Key(QStringLiteral("General"), QString::fromLatin1(key), QString()).trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : def;
}
constexpr int64_t kDefaultVersionMaxSeconds = 10;
constexpr int64_t kDefaultSetupMinRate = 16384;
constexpr int kBoundCheckMs = 250;
} // namespace

namespace {
using WinsockSlot = kiv::state::PortSlot<WinsockPort, kiv::state::emptyPort<WinsockPort>>;
} // namespace

void setWinsockPort(WinsockPort port) { WinsockSlot::set(std::move(port)); }

WinsockPort& winsockPort() { return WinsockSlot::get(); }

frmWinsock::frmWinsock(QObject* parent) : QObject(parent)
{
    m_timer.setObjectName(QStringLiteral("tiDownloadTimeout"));
    // This timer measures silence: it restarts on connect and on each chunk. m_bound instead
    // checks the whole duration and is not restarted by data.
    m_timer.setInterval(5000);
    connect(&m_timer, &QTimer::timeout, this, &frmWinsock::tiDownloadTimeout_Timer);
    m_bound.setInterval(kBoundCheckMs);
    connect(&m_bound, &QTimer::timeout, this, &frmWinsock::checkBound);
}

frmWinsock::~frmWinsock()
{
    // Aborting removes the .part file and enables the main window again.
    if (m_active)
        Close_Connection(true);
}

frmWinsock& frmWinsock::instance()
{
    static frmWinsock w;
    return w;
}

int16_t frmWinsock::DownloadFile(const QString& url, const QString& localFile, int16_t mode)
{
    // The old download ends completely, with its finished() signal, before any state of the new
    // one is set.
    if (m_active)
        Close_Connection(true);
    m_timer.stop();
    m_error.clear();
    // Set before the first possible failNow, which reports by mode. On a refusal finished() is
    // therefore emitted before this method returns 4.
    m_mode = mode;
    const kiv::http::Address address = kiv::http::splitAddress(url);
    if (!address.ok) {
        failNow(address.error + ": " + url, "DownloadFile");
        return 4;
    }
    m_request = kiv::http::buildRequest(address, QString::fromLatin1(kProgramVersion));
    m_target = localFile;
    // Data goes to a .part file, so an existing target stays untouched until the download is
    // complete.
    m_file.setFileName(localFile + ".part");
    if (localFile.isEmpty() || !m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failNow(localFile + ".part: " + m_file.errorString(), "DownloadFile");
        return 4;
    }
    m_receivingHeader = true;
    m_limit = bodyLimit(mode);
    m_headerBuffer.clear();
    m_hasLength = false;
    m_length = 0;
    m_received = 0;
    m_active = true;
    if (winsockPort().enableMainWindow)
        winsockPort().enableMainWindow(false);

    delete m_socket;
    m_socket = new QTcpSocket(this);
    // A bounded buffer makes the socket stop reading from the network when the data is not
    // fetched, so a large file does not pile up in memory.
    m_socket->setReadBufferSize(kReadBuffer);
    connect(m_socket, &QTcpSocket::connected, this, &frmWinsock::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &frmWinsock::onData);
    connect(m_socket, &QTcpSocket::disconnected, this, &frmWinsock::onClosed);
    // The server closing the connection is a normal end of a response and is left to onClosed.
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError && m_active)
            failNow(m_socket->errorString(), "Winsock1_Error");
    });
    // Read for each download, so a changed setting applies from the next one on.
    m_versionMaxMs = generalNumber("UpdateVersionMaxSeconds", kDefaultVersionMaxSeconds) * 1000;
    m_minRate = generalNumber("UpdateSetupMinRate", kDefaultSetupMinRate);
    m_started.start();
    m_bound.start();
    m_socket->connectToHost(address.host, address.port);
    if (m_mode == 1 && winsockPort().setDownloadCaption)
        winsockPort().setDownloadCaption(LNG_Get_Text(1953));
    // Covers the connecting phase too; onConnected starts it afresh for the answer.
    m_timer.start();
    return 0;
}

void frmWinsock::checkBound()
{
    if (!m_active)
        return;
    const int64_t elapsed = m_started.elapsed();
    if (m_mode == 0) {
        if (elapsed > m_versionMaxMs)
            failNow(LNG_Get_Text(3862).arg(m_versionMaxMs / 1000), "DownloadFile");
        return;
    }
    // a trickle that keeps restarting the time-out still ends; a silent server is left to
    // the time-out
    const int64_t grace = 2 * int64_t(m_timer.interval());
    // With the 5000 ms interval the grace is 10000 ms. After 20000 ms at the default rate, 16384 *
    // 10000 / 1000 = 163840 bytes must have arrived, those from the grace time included.
    if (elapsed > grace && m_received < m_minRate * (elapsed - grace) / 1000)
        failNow(LNG_Get_Text(3863).arg(m_minRate).arg(m_received).arg(elapsed / 1000), "DownloadFile");
}

void frmWinsock::onConnected()
{
    m_timer.start();
    m_socket->write(m_request);
}

void frmWinsock::onData()
{
    if (!m_active || !m_socket)
        return;
    // This can fail the download and set m_socket to null, hence the second test of m_active
    // before the socket is read.
    checkBound();
    if (!m_active)
        return;
    const QByteArray chunk = m_socket->readAll();
    if (chunk.isEmpty())
        return;
    // Restarted only for real data, so an empty read does not prolong the time-out.
    m_timer.start();
    if (!m_receivingHeader) {
        handleBody(chunk);
        return;
    }
    // The header may come in several chunks and is collected until its blank line. The 4 in end +
    // 4 is the length of that separator; what follows it in the same chunk is already body.
    m_headerBuffer += chunk;
    const int end = int(m_headerBuffer.indexOf("\r\n\r\n"));
    if (end < 0) {
        if (m_headerBuffer.size() > kHeaderLimit)
            failNow(QStringLiteral("response header too long"), "Winsock1_DataArrival");
        return;
    }
    const kiv::http::ResponseHeader h = kiv::http::parseHeader(m_headerBuffer.left(end + 4));
    if (!h.ok) {
        failNow(h.error, "Winsock1_DataArrival");
        return;
    }
    m_hasLength = h.hasLength;
    m_length = h.contentLength;
    m_receivingHeader = false;
    // An announced size that is too large ends the download before any body byte is written.
    if (m_hasLength && m_length > m_limit) {
        failNow("the announced size of " + QString::number(m_length) + " bytes is above the limit of "
                    + QString::number(m_limit) + " bytes",
                "Winsock1_DataArrival");
        return;
    }
    if (m_mode == 1) {
        if (winsockPort().setProgress)
            winsockPort().setProgress(m_hasLength ? m_length : 0, 0);
        if (winsockPort().setProgressLabel)
            winsockPort().setProgressLabel(kiv::http::progressLabel(0, m_length), true);
        m_lastProgress.start();
    }
    const QByteArray body = m_headerBuffer.mid(end + 4);
    m_headerBuffer.clear();
    if (!body.isEmpty())
        handleBody(body);
}

void frmWinsock::handleBody(const QByteArray& part)
{
    // Both tests come before the write, so m_received never passes the announced length or the
    // limit. The second one is what bounds a response without a Content-Length.
    if (m_hasLength && m_received + part.size() > m_length) {
        failNow("more data than the Content-Length of " + QString::number(m_length) + " bytes",
                "Winsock1_DataArrival");
        return;
    }
    if (m_received + part.size() > m_limit) {
        failNow("the body is larger than the limit of " + QString::number(m_limit) + " bytes",
                "Winsock1_DataArrival");
        return;
    }
    // A short write, as on a full disk, ends the download.
    if (m_file.write(part) != part.size()) {
        failNow(m_file.fileName() + ": " + m_file.errorString(), "Winsock1_DataArrival");
        return;
    }
    m_received += part.size();
    showProgress(false);
}

void frmWinsock::showProgress(bool force)
{
    if (m_mode != 1)
        return;
    // Chunks within 50 ms of the last report are skipped unless forced. Without a length the
    // maximum is 0 and the label gets the received bytes as its total.
    if (!force && m_lastProgress.isValid() && m_lastProgress.elapsed() < kProgressIntervalMs)
        return;
    m_lastProgress.start();
    const int64_t maximum = m_hasLength ? m_length : 0;
    const int64_t value = m_hasLength ? std::min(m_received, m_length) : m_received;
    if (winsockPort().setProgress)
        winsockPort().setProgress(maximum, value);
    if (winsockPort().setProgressLabel)
        winsockPort().setProgressLabel(kiv::http::progressLabel(value, m_hasLength ? m_length : m_received), true);
}

void frmWinsock::onClosed()
{
    if (!m_active)
        return;
    // Reading may fail the download, which has then been reported already; m_active is tested
    // again so that it is not closed as complete.
    onData();   // what the socket still holds
    if (m_active)
        Close_Connection(false);
}

// Stops the transfer but leaves m_timer running and the .part file in place; callers deal with
// both.
void frmWinsock::stopTransfer()
{
    const bool wasActive = m_active;
    m_active = false;
    m_bound.stop();
    if (m_socket) {
        // Signals are cut before abort(), which would otherwise call onClosed. The socket is
        // deleted later because this may run inside one of its own signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // Only a download that was active had disabled the main window.
    if (wasActive && winsockPort().enableMainWindow)
        winsockPort().enableMainWindow(true);
    if (m_file.isOpen())
        m_file.close();
}

void frmWinsock::Close_Connection(bool abort)
{
    const bool wasActive = m_active;
    // A normal close is accepted only with a complete header and, if a length was announced,
    // exactly that many bytes: 900 of 1000 fails. Without a length the close itself marks the end
    // of the body.
    if (wasActive && !abort) {
        if (m_receivingHeader) {
            failNow(QStringLiteral("the connection closed before the response header"), "Winsock1_Close");
            return;
        }
        if (m_hasLength && m_received != m_length) {
            failNow("the body ended after " + QString::number(m_received) + " of " + QString::number(m_length) +
                        " bytes",
                    "Winsock1_Close");
            return;
        }
        // Tested here because the close in stopTransfer returns no result.
        if (!m_file.flush()) {
            failNow(m_file.fileName() + ": " + m_file.errorString(), "Winsock1_Close");
            return;
        }
    }
    stopTransfer();
    // Reached also when nothing is active; this is how an abort after a time-out makes running()
    // false.
    m_timer.stop();
    if (!wasActive)
        return;
    if (abort) {
        QFile::remove(m_target + ".part");
        emit finished();
        return;
    }
    // The file is closed by now. If the rename fails, the .part file is removed here, since
    // failNow does that only for an active transfer.
    if (std::rename(QFile::encodeName(m_target + ".part").constData(), QFile::encodeName(m_target).constData()) != 0) {
        QFile::remove(m_target + ".part");
        failNow(m_target + ": cannot be replaced", "Winsock1_Close");
        return;
    }
    // Forced, because the report for the last chunk may have been skipped.
    showProgress(true);
    if (m_mode == 0) {
        if (winsockPort().checkUpdateVersion)
            winsockPort().checkUpdateVersion(m_target);
    } else if (winsockPort().downloadFinished) {
        winsockPort().downloadFinished();
    }
    emit finished();
}

void frmWinsock::failNow(const QString& cause, const char* title)
{
    // ends like the time-out: nothing handed on, the timer left to the next abort
    const bool wasActive = m_active;
    stopTransfer();
    // A refusal in DownloadFile comes here inactive, when m_target may still name the previous
    // download's file.
    if (wasActive)
        QFile::remove(m_target + ".part");
    m_error = cause;
    // A version check that nobody asked for fails without a message box; the cause stays in
    // error(). The flag is cleared, so one request covers one failure.
    const bool tell = gUpdateCheckAsked != 0 || m_mode == 1;
    gUpdateCheckAsked = 0;
    if (tell)
        kiv::prompt::msgBox(LNG_Get_Text(kDownloadFailedText) + "\n" + cause,
                            kiv::prompt::OkOnly | kiv::prompt::Critical, QString::fromLatin1(title));
    if (m_mode == 1)
        endSetupDownload();
    emit finished();
}

void frmWinsock::endSetupDownload()
{
    // the update dialog goes back to "Download" with its buttons usable
    m_timer.stop();
    if (winsockPort().setButtons)
        winsockPort().setButtons(true);
    if (winsockPort().setDownloadCaption)
        winsockPort().setDownloadCaption(LNG_Get_Text(1208));
    // Value 0 of 100 empties the bar and ends the display for an unknown size.
    if (winsockPort().setProgress)
        winsockPort().setProgress(100, 0);
    if (winsockPort().setProgressLabel)
        winsockPort().setProgressLabel(QString(), false);
    if (winsockPort().downloadFailed)
        winsockPort().downloadFailed();
}

void frmWinsock::tiDownloadTimeout_Timer()
{
    // In mode 0 the timer keeps ticking after a failure or time-out, so later ticks arrive here
    // with nothing to stop.
    if (!m_active)
        return;   // stopped already; the dialog's Cancel ends the timer
    // Closes the file before it is removed.
    stopTransfer();
    QFile::remove(m_target + ".part");
    m_error = QStringLiteral("time-out");
    const bool tell = gUpdateCheckAsked != 0 || m_mode == 1;
    gUpdateCheckAsked = 0;
    if (tell)
        kiv::prompt::msgBox(LNG_Get_Text(1954), kiv::prompt::OkOnly | kiv::prompt::Critical,
                            QStringLiteral("tiDownloadTimeout"));
    if (m_mode == 1)
        endSetupDownload();
    emit finished();
}
