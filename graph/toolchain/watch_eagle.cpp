/*
 * Runs a polled state machine around an external EAGLE session and the build that follows it.
 * poll() limits how often tick() runs, tick() blocks re-entry and turns exceptions into result 4,
 * and step() does the work of one call. A finished.txt in the project folder sets off the checks
 * and the build; the build's callback, buildEnded(), only stores a result in m_pending, and the
 * next step() hands it out. Window actions go through a replaceable port.
 */
#include "graph/toolchain/watch_eagle.h"

#include "platform/state/port.h"

#include "graph/toolchain/compile_link.h"
#include "graph/toolchain/graph_code_check.h"
#include "graph/toolchain/specific_device.h"
#include "graph/eagle_session.h"
#include "graph/graph_globals.h"
#include "graph/toolchain/text_lines.h"
#include "platform/codepage/codepage.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace P = kiv::prompt;

namespace kiv::graph {

namespace {

EagleWatchPort noWatchPort() { return {}; }
using WatchSlot = kiv::state::PortSlot<EagleWatchPort, noWatchPort>;

// Calling an empty std::function throws, so port actions that nobody has bound are skipped here.
void call(const std::function<void()>& f)
{
    if (f)
        f();
}

int64_t steadyMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

// Marks the watch as inside a step for as long as it lives.
struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    // Runs on return and on an exception alike, so a failed step does not leave the watch locked.
    ~Busy() { flag = false; }
};

} // namespace

void setEagleWatchPort(EagleWatchPort port) { WatchSlot::set(std::move(port)); }
EagleWatchPort& eagleWatchPort() { return WatchSlot::get(); }
void resetEagleWatchPort() { WatchSlot::reset(); }

void EagleWatch::setClock(std::function<int64_t()> nowMs) { m_clock = std::move(nowMs); }

void EagleWatch::reset()
{
    m_inTick = false;
    m_building = false;
    m_pending = -1;
    m_lastTick = -1;
    m_clock = nullptr;
    m_refusal.clear();
}

int16_t EagleWatch::poll()
{
    const int64_t now = m_clock ? m_clock() : steadyMs();
    // With the last tick at 1000, a poll at 1499 gives -1 and one at 1500 ticks. A negative
    // m_lastTick makes the first poll due at once.
    if (m_lastTick >= 0 && now - m_lastTick < kIntervalMs)
        return -1;
    m_lastTick = now;
    return tick();
}

int16_t EagleWatch::tick()
{
    // a box of this watch or the build is still open
    if (m_inTick || m_building)
        return 1;
    // Declared outside the try block so that the flag is still set while the error box below is
    // open.
    Busy busy(m_inTick);
    try {
        return step();
    } catch (const std::exception& e) {
        P::msgBox(QStringLiteral("ERROR: \"") + QString::fromLocal8Bit(e.what()) + u'"', P::Critical,
                  QStringLiteral("WatchEagle"));
        return 4;
    }
}

// An err.log counts as a failure even when the result is 0. It is removed here so that it cannot
// spoil the verdict on the next build.
void EagleWatch::buildEnded(int16_t result)
{
    const QString errLog = gProjectFolder + QStringLiteral("/err.log");
    const bool errors = QFileInfo::exists(errLog);
    if (errors)
        QFile::remove(errLog);
    m_pending = result == 0 && !errors ? 3 : 4;
    m_building = false;
}

int16_t EagleWatch::step()
{
    const QString p = gProjectFolder;
    // A waiting result goes out before the process check, so the end of a build is reported even
    // if EAGLE has closed meanwhile.
    if (m_pending >= 0) {
        const int16_t result = m_pending;
        m_pending = -1;
        if (QFileInfo::exists(p + QStringLiteral("/log.txt")))
            call(eagleWatchPort().raiseMainWindow);
        return result;
    }
    if (gEagleClosing == 1)
        return 1;
    const bool gone = !Is_Process_Running(gEaglePID);
    const QString marker = p + QStringLiteral("/finished_manuell.txt");
    const QString finished = p + QStringLiteral("/finished.txt");
    // With EAGLE gone, a finished.txt is handled only if the marker file exists; otherwise it is a
    // leftover and is deleted. The marker is removed below, so it works for one tick.
    if (gone && !QFileInfo::exists(marker)) {
        if (QFileInfo::exists(finished))
            QFile::remove(finished);
        return 0;
    }
    if (QFileInfo::exists(marker))
        QFile::remove(marker);
    if (!QFileInfo::exists(finished))
        return 1;

    // Cleared first so that a key absent from this finished.txt does not keep its value from the
    // previous one.
    gDrawingNumber.clear();
    gSWVersion.clear();
    gModuleName.clear();
    for (const QString& line : textLines(finished)) {
        if (line.startsWith(QStringLiteral("DRAWING=")))
            gDrawingNumber = line.mid(8);
        else if (line.startsWith(QStringLiteral("SWVERSION=")))
            gSWVersion = line.mid(10);
        else if (line.startsWith(QStringLiteral("MODULENAME=")))
            gModuleName = line.mid(11);
    }
    // Removed before the checks and the build, or a later tick would handle the same request
    // again.
    QFile::remove(finished);
    const QString userCode = p + QStringLiteral("/user_code.c");
    if (gSWVersion.isEmpty() && QFileInfo::exists(userCode))
        gSWVersion = Get_SW_Version_Usercode(userCode);
    call(eagleWatchPort().restoreMainWindow);

    const QString graphCode = p + QStringLiteral("/src/graph_code.c");
    if (!QFileInfo(graphCode).isFile()) {
        P::msgBox(LNG_Get_Text(292) + graphCode + LNG_Get_Text(293), P::Critical, QStringLiteral("WatchEagle"));
        return 4;
    }
    if (Check_Graphcode_Specific_Device(graphCode) == 7)
        return generate_code_specific_device(graphCode) == 0 ? 5 : 6;
    if (Check_Graph_Code(graphCode) != 0)
        return 4;
    call(eagleWatchPort().showBuildRunning);
    // Set before the call, so that a callback arriving during Compile_Link is not overwritten
    // afterwards. The callback captures this, so the watch must outlive the build.
    m_building = true;
    m_refusal.clear();
    if (Compile_Link(p, [this](int16_t r) { buildEnded(r); }) != 0) {
        // The box has said why; no tool ran, so there is no log to read.
        m_building = false;
        m_refusal = compileLinkBuild().refusal();
        QFile::remove(p + QStringLiteral("/err.log"));
        return 7;
    }
    return 1;
}

EagleWatch& eagleWatch()
{
    static EagleWatch watch;
    return watch;
}

namespace {
void resetEagleWatch() { eagleWatch().reset(); }
} // namespace
KIV_REGISTER_RESET(Stores, resetEagleWatch)

} // namespace kiv::graph

int16_t WatchEagle() { return kiv::graph::eagleWatch().tick(); }

QString Get_SW_Version_Usercode(const QString& path)
{
    if (!QFileInfo::exists(path))
        return {};
    const QStringList lines = kiv::graph::textLines(gProjectFolder + QStringLiteral("/user_code.c"));
    const QString key = QStringLiteral("cpy(EEPROM_SW_Version,");
    bool inBlock = false;
    QString version, define;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        const bool opens = line.contains(QStringLiteral("/*")), closes = line.contains(QStringLiteral("*/"));
        if (opens && !closes)
            inBlock = true;
        else if (closes && !opens)
            inBlock = false;
        // The key matches strcpy, strncpy and memcpy alike. A quoted text is taken directly;
        // otherwise the name up to the next comma is looked up as a define:
        // "strncpy(EEPROM_SW_Version, SW_VER, 8);" looks for "#define SW_VER".
        const qsizetype at = line.indexOf(key);
        if (at < 0 || line.startsWith(QStringLiteral("//")) || inBlock)
            continue;
        const QString rest = line.mid(at + key.size());
        const qsizetype q1 = rest.indexOf(u'"');
        if (q1 >= 0) {
            const qsizetype q2 = rest.indexOf(u'"', q1 + 1);
            if (q2 < 0)
                continue;
            version = rest.mid(q1 + 1, q2 - q1 - 1).trimmed();
            break;
        }
        const qsizetype comma = rest.indexOf(u',');
        if (comma < 0)
            continue;
        define = rest.left(comma).trimmed();
        break;
    }
    if (!define.isEmpty()) {
        const QString needle = QStringLiteral("#define ") + define;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            const qsizetype at = line.indexOf(needle);
            if (at < 0 || line.startsWith(QStringLiteral("//")))
                continue;
            QString value = line.mid(at + needle.size());
            const qsizetype comment = value.indexOf(QStringLiteral("//"));
            if (comment >= 0)
                value = value.left(comment);
            return value.trimmed().remove(u'"');
        }
    }
    return version;
}
