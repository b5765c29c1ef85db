// The body of every test main: the test environment, a QApplication, what the level sets
// up, the recorders of the prompt requests and the shows of unbuilt windows, then GoogleTest.
#pragma once

#include <functional>

namespace kivtest {

int runTestProgram(int argc, char** argv, const std::function<void()>& levelSetUp = {});

} // namespace kivtest
