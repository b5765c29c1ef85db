// The XOR scrambling of whole files with a repeatable byte stream, and the menu commands
// that scramble and unscramble chosen files.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kiv::crypt {

// The byte stream: xorshift32 (13, 17, 5) from the seed, each byte the top byte of the
// next state. A seed of 0 counts as 1 (the generator would stay 0).
QByteArray xorStream(const QByteArray& data, uint32_t seed);
// The seed setting (General, CryptXorSeed), 1 when unset, not a number or 0.
uint32_t xorSeed();

// What the commands need from the windows; tests script it.
struct CryptPort {
    // A file to open: title, filter, default extension, start folder; nullopt on cancel.
    std::function<std::optional<QString>(const QString& title, const QString& filter, const QString& defaultExt,
                                         const QString& startFolder)>
        chooseOpenFile;
};
void setCryptPort(CryptPort port);
CryptPort& cryptPort();

// The scrambled name of a plain file and back.
QString encodedName(const QString& plain);
QString decodedName(const QString& scrambled);

void mXorEncode();
void mXorDecode();
// The byte-shift commands on a chosen .def file and the unscrambling of the open project's
// src/data folder.
void mEncode();
void mDecode();
void mXorProjektDecode();
// Tests: the first-use descriptions of mEncode and mDecode shown again.
void resetCaesarDescriptions();

} // namespace kiv::crypt

// Scrambles or unscrambles source into target (replaced whole): 0 done, 4 source missing,
// 1 read or write failed (told in a box).
int16_t Graph_Files_Crypt(const QString& source, const QString& target);
