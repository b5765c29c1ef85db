// kiv-screenshots: the README's pictures, taken from the program's own windows on a running
// demo station (tools/screenshots.sh starts the station and an X server).
//   kiv-screenshots flasher    STATION OUT.png   the system window after a bus scan
//   kiv-screenshots production STATION OUT.png NAME PASSWORD
//                                               the production window after the login
// The environment names the station's settings folder (XDG_CONFIG_HOME) and hub (KIV_CANHUB).
#include "windows/system/frm_system.h"
#include "windows/system/frm_system_show.h"
#include "flasher/automaton/automaton_globals.h"
#include "windows/production/login/frm_login.h"
#include "windows/production/frm_produktion.h"
#include "shell/command_line/command_line.h"
#include "shell/command_line/command_line_parse.h"
#include "windows/main/mdiform1.h"
#include "windows/main/wiring.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QApplication>
#include <QScreen>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <functional>

namespace {

bool waitFor(const std::function<bool()>& cond, int ms)
{
    QDeadlineTimer t(ms);
    while (!t.hasExpired()) {
        if (cond())
            return true;
        QTest::qWait(25);
    }
    return cond();
}

void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

int fail(const char* what)
{
    std::fprintf(stderr, "kiv-screenshots: %s\n", what);
    return 1;
}

bool save(QWidget* w, const QString& file)
{
    QTest::qWait(300); // the window paints itself first
    return w->window()->grab().save(file, "PNG");
}

int flasher(MDIForm1& main, const QString& out)
{
    kiv::cmdline::parseArguments({QStringLiteral("FLASHER")});
    main.load();
    main.show();
    frmSystem* w = nullptr;
    if (!waitFor([&] { return (w = kiv::flasher::systemWindow()) != nullptr && w->isVisible(); }, 10000))
        return fail("the system window did not open");
    click(w->cbScan);
    if (!waitFor([&] { return gCanState == 0 && w->lbTeilnehmer->count() > 0; }, 20000))
        return fail("the scan found no module");
    w->lbTeilnehmer->setCurrentRow(0);
    w->lbTeilnehmer_Click();
    return save(w, out) ? 0 : fail("the picture was not written");
}

int production(MDIForm1& main, const QString& out, const QString& name, const QString& password)
{
    kiv::cmdline::parseArguments({QStringLiteral("PRODUKTION")});
    main.load();
    // The station's window is larger than the main window's first size; a window manager
    // would maximise it, the bare X server does not.
    main.setGeometry(main.screen()->availableGeometry());
    main.show();
    frmLogin* login = nullptr;
    if (!waitFor([&] { return (login = frmLogin_Instance()) != nullptr; }, 20000))
        return fail("the login window did not open");
    auto* users = login->findChild<QComboBox*>(QStringLiteral("cbUsers"));
    if (!users || !waitFor([&] { return users->count() > 0; }, 10000))
        return fail("no operator listed");
    int row = -1;
    for (int i = 0; i < users->count(); ++i)
        if (users->itemText(i).startsWith(name + QLatin1Char(' ')))
            row = i;
    if (row < 0)
        return fail("the demo operator is not listed");
    auto* manual = login->findChild<QCheckBox*>(QStringLiteral("chManuallyLogin"));
    if (manual && !manual->isChecked()) // the box's indicator, at its left
        QTest::mouseClick(manual, Qt::LeftButton, {}, QPoint(manual->height() / 2, manual->height() / 2));
    users->setCurrentIndex(row);
    auto* pw = login->findChild<QLineEdit*>(QStringLiteral("tbPassword"));
    if (!pw)
        return fail("no password box");
    pw->setFocus();
    QTest::keyClicks(pw, password);
    click(login->findChild<QPushButton*>(QStringLiteral("cdLogin")));
    frmProduktion* w = nullptr;
    if (!waitFor([&] { return (w = frmProduktion_Instance()) != nullptr && w->activatedOnce(); }, 20000))
        return fail("the production window did not open");
    return save(w, out) ? 0 : fail("the picture was not written");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4 || (args[1] == QLatin1String("production") && args.size() < 6)) {
        std::fprintf(stderr, "usage: kiv-screenshots flasher|production STATION OUT.png [NAME PASSWORD]\n");
        return 2;
    }
    kiv::wiring::wireProgram();
    kiv::shell::setProgramFilePath(args[2] + QStringLiteral("/program/KIV_Tevarin"));
    MDIForm1 main;
    const int rc = args[1] == QLatin1String("flasher") ? flasher(main, args[3]) : production(main, args[3], args[4], args[5]);
    std::fflush(stdout);
    // The pictures are taken; the program's orderly exit is not part of them.
    std::_Exit(rc);
}
