/*
 * Reads the program folder from KIV_BIN_DIR, empty when unset, and names scratch folders under the
 * temp path.
 */
#include "tests/common/test_paths.h"
#include <QByteArray>
#include <cstdlib>

namespace kivtest {

QString binDir()
{
    const char* env = std::getenv("KIV_BIN_DIR");
    return env ? QString::fromLocal8Bit(env) : QString();
}

ScratchDir::ScratchDir() : m_dir(QDir::tempPath() + "/kivtest-XXXXXX") {}

} // namespace kivtest
