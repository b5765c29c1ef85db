// MDIForm1: the main window of the workbench. Its load, activation and unload run the
// start-up and exit steps of startup.h; it keeps only its controls and timers.
#pragma once

#include "windows/main/startup.h"

#include <QMainWindow>

class QMdiArea;
class QStatusBar;
class QTimer;

class MDIForm1 : public QMainWindow, public kiv::startup::MainWindowView {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    ~MDIForm1() override;

    // The load: runs before the window is first shown.
    void load();

    QMdiArea* mdiArea() const { return m_mdi; }
    QTimer* timer(const QString& name) const;

    // MainWindowView
    QWidget* widget() override { return this; }
    void setMenuCaptions() override;
    void setGeometryTwips(int left, int top, int width, int height) override;
    void setProgramIcon() override;
    void setAboutCaption(const QString& caption) override;
    void maximize() override;
    void refreshMainCaption() override;
    void updateLastProjectsMenu() override;
    void timersChanged(const kiv::startup::MainTimers& timers) override;
    void setMenuItemVisible(const QString& item, bool visible) override;
    void unloadOtherWindows() override;

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QMdiArea* m_mdi = nullptr;
    QStatusBar* m_status = nullptr;
    QTimer* m_tiLogStartup = nullptr;
    QTimer* m_tiLogProductionStat = nullptr;
    QTimer* m_tiDownloadCheckDelay = nullptr;
    QTimer* m_tiProductionUpdater = nullptr;
    kiv::startup::MainTimers m_applied;
    bool m_unloaded = false;
};
