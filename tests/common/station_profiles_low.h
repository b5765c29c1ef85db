// The stations of the lower layers' tests (up to the flasher), set up through the code the
// station runs at its start; tests/common/station_profiles.h has those of the whole program.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kivtest::profiles {

// The language as a station's command line chooses it ("/LNGID n"), taken by LNG_Init.
void language(int16_t lngId);

struct FlasherStation {
    QString folder;        // the program folder
    QString settingsFile;  // its settings file
};
// A portable flasher station after its start in the program folder: the program names, a
// settings file in the folder with the text settings (empty: every key at its default),
// read by Read_Config, and the language from it (LNG_Init).
FlasherStation flasherStation(const QString& folder, const QByteArray& settings = {});

} // namespace kivtest::profiles
