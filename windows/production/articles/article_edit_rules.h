// The rules of the article editor's controls while the operator types: the bootloader-ID
// digit boxes, the serial-number entry of the grid, the flash switch and the code count.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kiv::production {

// A digit box after the focus left it: upper case, a hexadecimal digit ("X" kept, no
// number "0"), the most significant digit held at 7 (standard, box 2) or 1 (extended, box 7).
QString blIdDigit(const QString& text, int boxIndex, bool extended);

// The serial-number entry of the grid.
struct SerialEntry {
    enum class Kind { Valid, Empty, NotNumeric, OutOfRange };
    Kind kind = Kind::Empty;
    int32_t serial = 0;
    bool rewrite = false;  // "N" in front: the connected module's number is rewritten
};
SerialEntry parseSerialEntry(const QString& text);
// The retry question of a refused entry (empty for a valid one).
QString serialEntryQuestion(SerialEntry::Kind kind);
QString serialEntryPrompt();

// The flash-related controls follow Programm_Disable: disabled (chBaudBL unticked) when set.
struct FlashFields {
    bool enabled = true;
    bool untickBaudBL = false;
};
FlashFields flashFields(int16_t programmDisable);

// The back colour of cbKIV_Codes (0x00BBGGRR), nullopt for the system's window colour.
std::optional<int32_t> kivCodesColour(int position);

// The hint on the first key in the sales-article number box.
QString newArticleHint();

inline constexpr int kEditFrameClosedTwips = 8300;
inline constexpr int kEditFrameOpenTwips = 12775;

} // namespace kiv::production
