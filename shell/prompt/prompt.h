// The one way the program asks or tells the user something: plain message boxes,
// the system's own box and one-line input. In batch runs no modal window opens:
// the call returns its default answer and the text goes to the batch sink.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kiv::prompt {

// Plain message box styles (buttons + icon + default button), as the callers combine them.
enum Style : int {
    OkOnly = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5,
    Critical = 16, Question = 32, Exclamation = 48, Information = 64,
    DefaultButton1 = 0, DefaultButton2 = 256, DefaultButton3 = 512,
};

// Plain message box results.
enum Result : int { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Answer {
    int button = 0;                // MessageBox: Result; Custom: 1-based button, 0 = closed
    bool checked = false;          // Custom: check box state afterwards
    std::optional<QString> text;   // Input: the text, or nullopt when cancelled
};

struct Request {
    enum class Kind { MessageBox, Custom, Input };
    Kind kind = Kind::MessageBox;
    QString title;
    QString text;
    int style = OkOnly;            // MessageBox: Style bits
    QStringList buttons;           // Custom: captions, index 0 first
    int icon = 0;                  // Custom: 0 none, 1 exclamation, 2 asterisk, 3 error, 4 question
    int defaultButton = 0;         // Custom: 1-based default button
    bool hasCheckBox = false;      // Custom: the "don't ask again" box
    bool sameButtonWidth = false;  // Custom: every button as wide as the widest caption
    bool checkBoxValue = false;
    QString checkBoxCaption;
    QString defaultText;           // Input: preset text
    bool password = false;         // Input: characters hidden
    std::optional<Answer> batchAnswer;    // what a batch run answers, when not the default
};

using Handler = std::function<Answer(const Request&)>;

// Plain box; returns a Result.
int msgBox(const QString& text, int style = OkOnly, const QString& title = {});
// One-line input; nullopt when cancelled, "" when confirmed empty.
std::optional<QString> inputBox(const QString& text, const QString& title = {},
                                const QString& defaultText = {});
// General entry point used by the helpers above and by the system's own box.
Answer ask(const Request& request);

// The answer a call gets when nobody can be asked.
Answer defaultAnswer(const Request& request);

// Batch mode: no window opens while the predicate holds; texts go to the sink
// (standard error unless set).
void setBatchPredicate(std::function<bool()> predicate);
bool isBatch();
void setBatchSink(std::function<void(const QString&)> sink);

// The window layer installs the handler that shows real dialogs (see dialog_handler.h).
void setInteractiveHandler(Handler handler);
// Title of a box whose caller gave none.
QString programTitle();

// Tests: a scripted handler answers instead of any window.
void setScriptedHandler(Handler handler);
void clearScriptedHandler();
// An optional watch sees every request before it is answered (nothing when unset).
void setRequestWatch(std::function<void(const Request&)> watch);

} // namespace kiv::prompt
