// Loading the driver libraries.
#include "can/adapters/driver_library.h"
#include "can/can_globals.h"

#include <QHash>
#include <dlfcn.h>

namespace kiv::can {

// With no driver folder set the bare file name remains, and dlopen then looks for it along the
// system's library search path.
QString DriverLibrary::pathOf(const QString& fileName)
{
    const QString folder = driverFolder();
    return folder.isEmpty() ? fileName : folder + QLatin1Char('/') + fileName;
}

DriverLibrary* DriverLibrary::get(const QString& fileName)
{
    // Keyed by full path, so after a change of driver folder the same file name loads another
    // library while the first stays loaded. A failed load is not stored, so the next call tries
    // again.
    static QHash<QString, DriverLibrary*> loaded;
    const QString path = pathOf(fileName);
    if (auto it = loaded.constFind(path); it != loaded.constEnd())
        return it.value();
    // RTLD_NOW makes a library with unresolved functions fail here instead of at its first call.
    // RTLD_LOCAL keeps the equally named exports of several drivers from being bound to one
    // another.
    void* h = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return nullptr;
    auto* lib = new DriverLibrary(h);
    loaded.insert(path, lib);
    return lib;
}

void* DriverLibrary::symbol(const char* name) const { return dlsym(m_handle, name); }

int32_t DriverLibrary::control(const QString& command) const
{
    auto f = fn<int32_t (*)(const char*)>("KIV_Driver_Control");
    return f ? f(command.toUtf8().constData()) : -1;
}

QString DriverLibrary::lastError() const
{
    auto f = fn<int32_t (*)(char*, int32_t)>("KIV_Driver_Error");
    if (!f)
        return {};
    char buffer[1024];
    // The returned full length is not used, so a text beyond 1023 bytes arrives cut.
    f(buffer, int32_t(sizeof buffer));
    return QString::fromUtf8(buffer);
}

QString DriverLibrary::lastFailure() const
{
    auto f = fn<int32_t (*)(char*, int32_t)>("KIV_Driver_Failure");
    if (!f)
        return {};
    char buffer[512];
    f(buffer, int32_t(sizeof buffer));
    return QString::fromUtf8(buffer);
}

uint32_t DriverLibrary::lost(int32_t device) const
{
    auto f = fn<int32_t (*)(int32_t)>("KIV_Driver_Lost");
    const int32_t n = f ? f(device) : 0;
    // A negative answer would become a huge count in the unsigned result, so it turns into 0.
    return n > 0 ? uint32_t(n) : 0;
}

int32_t DriverLibrary::busCondition(int32_t device) const
{
    auto f = fn<int32_t (*)(int32_t)>("KIV_Driver_Bus");
    return f ? f(device) : 0;
}

bool DriverLibrary::wait(int32_t device, int timeoutMs) const
{
    auto f = fn<int32_t (*)(int32_t, int32_t)>("KIV_Driver_Wait");
    return f && f(device, timeoutMs) == 1;
}

int32_t driverControl(const QString& fileName, const QString& command)
{
    DriverLibrary* lib = DriverLibrary::get(fileName);
    return lib ? lib->control(command) : -1;
}

} // namespace kiv::can
