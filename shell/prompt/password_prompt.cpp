// The hidden-text prompt, asked through the prompt service.
#include "shell/prompt/password_prompt.h"

#include "shell/prompt/prompt.h"

namespace frmPassword {

// In a batch run without a scripted handler the default answer carries no text, so the result is
// 4.
int16_t ShowMe(const QString& Prompt, QString Title, QString DefaultText, QString& Answer)
{
    kiv::prompt::Request r;
    r.kind = kiv::prompt::Request::Kind::Input;
    r.text = Prompt;
    r.title = Title;
    r.defaultText = DefaultText;
    r.password = true;
    kiv::prompt::Answer a = kiv::prompt::ask(r);
    // Tests for a missing text, not an empty one: confirming an empty line still returns 0.
    if (!a.text)
        return 4;
    Answer = *a.text;
    return 0;
}

} // namespace frmPassword
