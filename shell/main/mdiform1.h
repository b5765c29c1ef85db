// MDIForm1: the main window of the workbench.
#pragma once

#include <QMainWindow>

class QMdiArea;

class MDIForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIForm1(QWidget* parent = nullptr);
    QMdiArea* mdiArea() const { return m_mdi; }

private:
    QMdiArea* m_mdi = nullptr;
};
