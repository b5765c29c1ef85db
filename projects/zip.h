// The zip and unzip objects the main window keeps for its lifetime.
#pragma once

#include <QObject>
#include <QString>

class cZip : public QObject {
    Q_OBJECT
signals:
    // Progress of an archive operation, for the main window's status bar.
    void progress(const QString& text);
};

class cUnzip : public QObject {
    Q_OBJECT
signals:
    void progress(const QString& text);
};
