// Routing of prompt requests: script (tests), batch default, or the interactive handler.
#include "shell/prompt/prompt.h"
#include "shell/helpers/run_report.h"

#include <cstdio>

namespace kiv::prompt {
namespace {

// The hooks that steer ask(). Each may be empty, so it is tested before it is called.
struct State {
    std::function<bool()> batch;
    std::function<void(const QString&)> sink;
    Handler interactive;
    Handler scripted;
    std::function<void(const Request&)> watch;
};

// Created on first use, so a setter works even when called during another file's static
// initialisation.
State& state()
{
    static State s;
    return s;
}

// The low four bits pick the button set and bits 8 and 9 the default button. For 0x104 that is row
// 4, column 1, so No. Sets with fewer than three buttons repeat their last one, which keeps column
// 2 valid.
int plainDefault(int style)
{
    static const int sets[6][3] = {
        {Ok, Ok, Ok}, {Ok, Cancel, Cancel}, {Abort, Retry, Ignore},
        {Yes, No, Cancel}, {Yes, No, No}, {Retry, Cancel, Cancel},
    };
    int set = style & 0x0F;
    if (set < 0 || set > 5)
        set = 0;
    // The two bits can also yield 3, which has no column and falls back to the first button.
    int index = (style & 0x300) >> 8;
    if (index > 2)
        index = 0;
    return sets[set][index];
}

} // namespace

Answer defaultAnswer(const Request& request)
{
    // An answer supplied with the request wins over the defaults of every kind.
    if (request.batchAnswer)
        return *request.batchAnswer;
    Answer a;
    switch (request.kind) {
    case Request::Kind::MessageBox:
        a.button = plainDefault(request.style);
        break;
    case Request::Kind::Custom:
        // A default outside the button list, such as 0 or 4 with three buttons, becomes button 1.
        a.button = request.defaultButton >= 1 && request.defaultButton <= request.buttons.size()
                       ? request.defaultButton : 1;
        a.checked = request.checkBoxValue;
        break;
    case Request::Kind::Input:
        // No text means cancelled, so the default text of the request is not used as an answer.
        a.text = std::nullopt;
        break;
    }
    return a;
}

// The order matters: the watch sees each request first, then a scripted handler answers even in
// batch runs, and only after that do the batch default or the dialogs get their turn.
Answer ask(const Request& request)
{
    State& s = state();
    if (s.watch)
        s.watch(request);
    if (s.scripted)
        return s.scripted(request);
    if (isBatch() || !s.interactive) {
        QString line = request.title.isEmpty() ? request.text : request.title + ": " + request.text;
        // A missing interactive handler also leads here, but the run report is written for real
        // batch runs only.
        if (isBatch())
            kiv::batch::noteRunReport(line, true);
        if (s.sink)
            s.sink(line);
        else
            std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        return defaultAnswer(request);
    }
    return s.interactive(request);
}

int msgBox(const QString& text, int style, const QString& title)
{
    Request r;
    r.kind = Request::Kind::MessageBox;
    r.text = text;
    r.style = style;
    r.title = title;
    return ask(r).button;
}

std::optional<QString> inputBox(const QString& text, const QString& title, const QString& defaultText)
{
    Request r;
    r.kind = Request::Kind::Input;
    r.text = text;
    r.title = title;
    r.defaultText = defaultText;
    return ask(r).text;
}

void setBatchPredicate(std::function<bool()> predicate) { state().batch = std::move(predicate); }
// Without a predicate the program counts as interactive; otherwise the predicate is asked anew
// each time.
bool isBatch() { return state().batch && state().batch(); }
void setBatchSink(std::function<void(const QString&)> sink) { state().sink = std::move(sink); }
void setInteractiveHandler(Handler handler) { state().interactive = std::move(handler); }
QString programTitle() { return QStringLiteral("KIV_Tevarin"); }
void setScriptedHandler(Handler handler) { state().scripted = std::move(handler); }
void clearScriptedHandler() { state().scripted = nullptr; }
void setRequestWatch(std::function<void(const Request&)> watch) { state().watch = std::move(watch); }

} // namespace kiv::prompt
