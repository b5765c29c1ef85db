// What the S19 menu tools use of the main window and the platform: file dialogs, the
// project folder, running the outside converter and opening a file in an editor. The
// defaults choose nothing and run nothing; the wiring binds them (wireFlasherTools).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kiv::s19tools {

struct FileQuestion {
    QString title;
    QString filter;       // "Name (*.ext) | *.ext"
    QString defaultExt;
    QString startFolder;
    QString fileName;     // preset name
};

constexpr int kConverterNotStarted = -1;
constexpr int16_t kConverterNotStartedText = 4241; // "%1 could not be started: the file %2 was not made."

struct S19ToolsPort {
    std::function<std::optional<QString>(const FileQuestion&)> openFile;   // nullopt: cancelled
    std::function<std::optional<QString>(const FileQuestion&)> saveFile;   // nullopt: cancelled
    std::function<QString()> projectFolder;                                // gProjectFolder
    std::function<QString()> projectsRoot;                                 // gProjectPath
    // Starts the program without arguments in its folder and waits for its end while
    // window events run: its exit code, or -1 when it could not be started.
    std::function<int(const QString& program)> runAndWait;   // kConverterNotStarted
    std::function<void(const QString& path)> openInEditor;
};

S19ToolsPort& s19ToolsPort();
void setS19ToolsPort(S19ToolsPort port);
void resetS19ToolsPort();

} // namespace kiv::s19tools
