/*
 * Builds the main window around one MDI area, which the window owns as its Qt parent.
 */
#include "shell/main/mdiform1.h"

#include <QMdiArea>

MDIForm1::MDIForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName("MDIForm1");
    m_mdi = new QMdiArea(this);
    setCentralWidget(m_mdi);
    setWindowTitle("KIV Tevarin");
}
