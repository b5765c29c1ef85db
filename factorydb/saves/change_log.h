// The change log of the factory store: one entry per save, appended to
// "Werksdatenbank_Changes.log" in the production share (Windows-1252, CR LF). The header and
// body builders are pure; the appenders report what they could not write.
#pragma once

#include "factorydb/store/station_info.h"
#include "records/verkaufsartikel.h"
#include "records/werksdaten.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace kiv::factorydb::saves {

// Mode 0 update, 1 insert, 2 delete.
QString factoryDataChangeHeader(int16_t mode, const WERKSDATEN_STR& rec, const WERKSDATEN_STR& old);
QString factoryDataChangeBody(int16_t mode, const WERKSDATEN_STR& rec, const WERKSDATEN_STR& old);
// Modes 0 and 5 update, 1 insert, 2 delete.
QString artikelChangeHeader(int16_t mode, const VERKAUFSARTIKEL_STR& rec, const VERKAUFSARTIKEL_STR& old);
QString artikelChangeBody(int16_t mode, const VERKAUFSARTIKEL_STR& rec, const VERKAUFSARTIKEL_STR& old);

// time + ", " + computer + ", " + user + ", " + domain + " " + text + CR LF, in Windows-1252.
QByteArray changeLogEntry(const QDateTime& time, const store::StationInfo& station, const QString& text);
// gProductionShare_Path + "/Werksdatenbank_Changes.log"
QString changeLogPath();

} // namespace kiv::factorydb::saves

// Appends one entry (one write, the file created on first use). 0 written; 3 when the file
// could not be opened or written, with the reason in error.
int16_t Log_Werksdatenbank_Change(const QString& text, QString* error = nullptr);
// Build and append the entry of a save and hand its body back. 0 appended (body set); 4 the
// share folder is missing (after its box; body unchanged); 3 the append failed, with the
// reason in appendError (the caller reports it).
int16_t Log_Save_Werksdaten(int16_t mode, const WERKSDATEN_STR& rec, const WERKSDATEN_STR& old, QString& body,
                            QString* appendError = nullptr);
int16_t Log_Save_Verkaufsartikel(int16_t mode, const VERKAUFSARTIKEL_STR& rec, const VERKAUFSARTIKEL_STR& old,
                                 QString& body, QString* appendError = nullptr);
