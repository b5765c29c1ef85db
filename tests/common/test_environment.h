// What every test main sets up before GoogleTest runs.
#pragma once

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>
#include "kiv_test_paths.h"

namespace kivtest {

// A settings file of the user's own (the program's place for it when the program folder
// holds none) goes into a folder of each test, never into the user's home or another test's.
class FreshUserSettings : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_dir = std::make_unique<QTemporaryDir>();
        setenv("XDG_CONFIG_HOME", m_dir->path().toLocal8Bit().constData(), 1);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The offscreen platform unless one is given, and the build's program folder.
inline void setTestEnvironment()
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("KIV_BIN_DIR"))
        setenv("KIV_BIN_DIR", KIV_TEST_BIN_DIR, 1);
}

} // namespace kivtest
