// Drives the modal dialogs of the prompt service from inside their event loop.
#pragma once

#include "shell/prompt/dialog_handler.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace kivtest {

// Once a modal dialog is up, runs act on it; closes it afterwards if act left it open,
// so a failing test never hangs. Call before the call that opens the dialog.
inline void onModal(std::function<void(QWidget*)> act, int timeoutMs = 3000)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [=] {
        QWidget* w = QApplication::activeModalWidget();
        bool found = w && w->isVisible();
        if (found || clock->elapsed() > timeoutMs) {
            timer->stop();
            timer->deleteLater();
        }
        if (!found)
            return;
        QPointer<QWidget> guard(w);
        QTest::qWaitForWindowActive(w, 2000);
        if (!guard)
            return;
        act(w);
        if (guard && guard->isVisible()) {
            ADD_FAILURE() << "dialog left open: " << guard->objectName().toStdString();
            if (auto* d = qobject_cast<QDialog*>(guard.data()))
                d->done(0);
        }
    });
    timer->start();
}

// Interactive run of the prompt service: real dialogs, no batch, no script.
struct InteractivePrompt : ::testing::Test {
    void SetUp() override
    {
        kiv::prompt::clearScriptedHandler();
        kiv::prompt::setBatchPredicate(nullptr);
        kiv::prompt::installDialogs();
        kivtest::clearPromptHistory();
    }
    void TearDown() override
    {
        kiv::prompt::setInteractiveHandler(nullptr);
        QApplication::processEvents();
    }
};

} // namespace kivtest
