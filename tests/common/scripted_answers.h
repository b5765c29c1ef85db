// Message boxes answered from a queue of buttons; the box's default answer once it is empty.
#pragma once

#include "shell/prompt/prompt.h"

#include <deque>

namespace kivtest {

inline void answerBoxesFrom(std::deque<int>& buttons)
{
    kiv::prompt::setScriptedHandler([&buttons](const kiv::prompt::Request& r) {
        if (buttons.empty())
            return kiv::prompt::defaultAnswer(r);
        kiv::prompt::Answer a;
        a.button = buttons.front();
        buttons.pop_front();
        return a;
    });
}

} // namespace kivtest
