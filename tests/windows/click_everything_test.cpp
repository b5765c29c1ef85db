// Nothing a user clicks silently does nothing: with the program's own wiring every enabled
// menu item acts (a box, a dialog, a window, a setting, a call out), every item of a window or
// command not built yet is disabled, and the README names exactly what is not built yet.
#include "tests/windows/startup_fixture.h"

#include "can/can_globals.h"
#include "windows/main/main_menu.h"
#include "windows/main/mdiform1.h"
#include "windows/main/menu_actions.h"
#include "windows/main/menu_handlers.h"
#include "windows/main/wiring.h"
#include "shell/windows/child_windows.h"
#include "shell/windows/window_registry.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include "kiv_test_paths.h"
#include "tests/common/recorders.h"

namespace {

using kiv::menu::menuPort;
using kiv::menu::toolPort;

// The names the README's "Not built yet" list gives, in its order.
// The names of the README's "Not built yet" list; found tells whether the section is there.
QStringList readmeNotBuilt(bool& found)
{
    found = false;
    QFile f(QStringLiteral(KIV_SOURCE_DIR) + "/README.md");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QStringList names;
    bool inList = false;
    static const QRegularExpression name("`([A-Za-z_0-9]+)`");
    for (const QString& line : lines) {
        if (line.startsWith("#")) {
            inList = line.trimmed() == "### Not built yet";
            found = found || inList;
        }
        if (!inList || !line.startsWith("- "))
            continue;
        const QString head = line.section(':', 0, 0);
        for (auto it = name.globalMatch(head); it.hasNext();)
            names << it.next().captured(1);
    }
    return names;
}

// Counts what a click caused: calls out of the menu, boxes, dialogs, windows.
struct Effects {
    int calls = 0;
    int dialogs = 0;
};

class ClickEverything : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        kiv::wiring::wireProgram();
    }
    void TearDown() override
    {
        kivtest::resetAllState();
        StartupTest::TearDown();
    }

    // Every call out of the menu is counted; those that would leave the test (the network,
    // other programs, a blocking dialog) are only counted.
    void countCalls(Effects& e)
    {
        auto& m = menuPort();
        auto wrap = [&e](auto& f) {
            auto previous = f;
            f = [&e, previous](auto&&... args) {
                ++e.calls;
                if (previous)
                    return previous(std::forward<decltype(args)>(args)...);
                using R = decltype(previous(std::forward<decltype(args)>(args)...));
                if constexpr (!std::is_void_v<R>)
                    return R{};
            };
        };
        auto only = [&e](auto& f) {
            using F = std::remove_reference_t<decltype(f)>;
            f = F([&e](auto&&...) {
                ++e.calls;
                using R = typename F::result_type;
                if constexpr (!std::is_void_v<R>)
                    return R{};
            });
        };
        wrap(m.set);
        wrap(m.setText);
        wrap(m.unload);
        wrap(m.unloadMain);
        wrap(m.openProject);
        wrap(m.closeProject);
        wrap(m.productionLog);
        wrap(m.productionUpdater);
        wrap(m.locateDatabases);
        only(m.openFileWithProgram);
        only(m.openFolder);
        only(m.startProgram);
        only(m.downloadFile);
        m.socketAvailable = [] { return true; };
        auto show = m.show;
        m.show = [&e, show](kiv::windows::Window w) {
            if (kiv::windows::windowBuilt(w))
                ++e.calls;
            if (show)
                show(w);
        };
        auto& t = toolPort();
        only(t.openFile);
        only(t.browseForFolder);
        wrap(t.saveConfig);
        wrap(t.refreshCaption);
        wrap(t.generateSpecificDevice);
        wrap(t.saveTableFile);
        wrap(t.eepromDbString);
        wrap(t.kwCodeConvert);
    }
};

TEST_F(ClickEverything, TheReadmeNamesWhatIsNotBuiltYet)
{
    bool found = false;
    const QStringList listed = readmeNotBuilt(found);
    ASSERT_TRUE(found) << "README: no \"### Not built yet\" section";
    const QStringList program = kiv::menu::notBuiltList();
    EXPECT_EQ(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(program.begin(), program.end()))
        << "README: " << listed.join(", ").toStdString() << "\nprogram: " << program.join(", ").toStdString();
    EXPECT_EQ(listed.size(), program.size()) << "each name once";
}

TEST_F(ClickEverything, EveryEnabledMenuItemActsAndEveryItemNotBuiltIsDisabled)
{
    writeIni("[Flasher]\r\nFlasherActive=1\r\n[Production]\r\nProductionActive=1\r\n");
    kiv::texts::setCommandLine("KIV");
    Effects e;
    MDIForm1 w;
    w.load();
    countCalls(e);
    kiv::can::setDriverFolder(kivtest::binDir());   // the adapter libraries are there
    gProjectOpen = true;   // the project items act on an open project
    w.refreshMainCaption();

    // A modal dialog that opens is counted and closed at once.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&e] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++e.dialogs;
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    });
    closer.start(20);

    int clicked = 0;
    QStringList silent, skipped, done;
    for (QAction* a : w.findChildren<QAction*>()) {
        const QString name = a->objectName();
        if (name.isEmpty() || a->menu() || name == "mEnde")
            continue;
        if (!kiv::menu::menuItemBuilt(name)) {
            EXPECT_FALSE(a->isEnabled()) << name.toStdString() << " is not built yet and must be disabled";
            continue;
        }
        if (!a->isVisible() || !a->isEnabled()) {
            skipped << name + (a->isVisible() ? "(disabled)" : "(hidden)");
            continue;
        }
        // the item's menus must be reachable too
        bool reachable = true;
        for (QObject* p = a->parent(); p; p = p->parent())
            if (auto* m = qobject_cast<QMenu*>(p); m && (!m->menuAction()->isVisible() || !m->menuAction()->isEnabled()))
                reachable = false;
        if (!reachable) {
            skipped << name + "(menu)";
            continue;
        }
        done << name;
        const auto boxes = kivtest::promptHistory().size();
        const int calls = e.calls, dialogs = e.dialogs;
        const int windows = w.mdiArea()->subWindowList().size() + int(QApplication::topLevelWidgets().size());
        const QString title = w.windowTitle();
        const bool checked = a->isChecked();
        a->trigger();
        QApplication::processEvents();
        ++clicked;
        const bool acted = kivtest::promptHistory().size() != boxes || e.calls != calls || e.dialogs != dialogs
            || w.mdiArea()->subWindowList().size() + int(QApplication::topLevelWidgets().size()) != windows
            || w.windowTitle() != title || a->isChecked() != checked;
        if (!acted)
            silent << name;
        kivtest::clearPromptHistory();
    }
    closer.stop();
    EXPECT_GE(clicked, 15) << "clicked: " << done.join(", ").toStdString() << "\nskipped: " << skipped.join(", ").toStdString();
    EXPECT_TRUE(silent.isEmpty()) << "items that did nothing: " << silent.join(", ").toStdString();
    w.mdiArea()->closeAllSubWindows();
    w.close();
    kiv::can::setDriverFolder(QString());
}

} // namespace
