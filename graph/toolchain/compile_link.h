// The build of a graphical project: the compiler tools run one after the other on process
// signals (check, compile each source, link, finish) without waiting in a nested loop.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

namespace kiv::graph {

// Section Eagle: BuildToolWrapper (empty, or a program such as "wine" that runs the Windows
// tools; the tools then get "Z:" paths) and BuildToolTimeout (seconds per tool, 600).
struct BuildSettings {
    QString wrapper;
    int timeoutSeconds = 600;
};
BuildSettings buildSettings();

// One planned tool run: what the log names it by, the program and its arguments.
struct ToolRun {
    QString tool;
    QString program;
    QStringList arguments;
};
// A command text split into program and arguments, with the wrapper in front when set.
ToolRun toolRun(const QString& tool, const QString& commandText, const QString& wrapper);
// A path as the tools see it: itself, or "Z:" + path under a wrapper.
QString toolPath(const QString& path, const QString& wrapper);

class CompileLinkBuild {
public:
    using Done = std::function<void(int16_t)>;
    CompileLinkBuild();
    ~CompileLinkBuild();
    // 6: the build stopped before a tool ran (a box said why; done is not called). 0: the
    // tools run; done receives 0 when every tool ended well and N.s19 is there, else 4.
    int16_t start(const QString& projectFolder, Done done);
    bool running() const;
    // The text of the box with which the last start stopped ("" when it did not stop so).
    QString refusal() const;
    // Stops the running tool; the build ends with 4.
    void cancel();
    // Stops without calling done (tests, program end).
    void reset();

private:
    struct State;
    std::unique_ptr<State> m;
    int16_t refuse(const QString& text);
    void next();
    void runTool(const ToolRun& run);
    void toolEnded();
    void finish();
};

// The program's one build.
CompileLinkBuild& compileLinkBuild();

} // namespace kiv::graph

// Starts the build of the project folder with the program's one build (see CompileLinkBuild).
int16_t Compile_Link(const QString& projectFolder, std::function<void(int16_t)> done);

// Makes the folder the process's current folder: true, or false with the reason in error
// (the program's title + ".ChangeDir" + the system's error text).
bool ChangeDir(const QString& path, QString* error = nullptr);
