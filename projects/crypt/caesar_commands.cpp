// The byte-shift ("Caesar") commands on .def files and the unscrambling of the open
// project's source data folder.
#include "graph/crypt/graph_files_crypt.h"

#include "graph/ascii_encrypt.h"
#include "graph/file_services.h"
#include "graph/graph_globals.h"
#include "graph/src_data_files.h"
#include "shell/helpers/file_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kiv::crypt {

namespace {
namespace P = kiv::prompt;

// Set just before the explanation box appears, so the box comes once per command until
// resetCaesarDescriptions clears both flags.
bool gDecodeDescribed = false;
bool gEncodeDescribed = false;

// Folds a missing dialog handler, a cancelled dialog and an empty path into nullopt, so that both
// commands need a single test before they stop. The dialog starts in the programs folder below
// gGraphBasePath.
std::optional<QString> chooseDef(const QString& filter)
{
    if (!cryptPort().chooseOpenFile)
        return std::nullopt;
    auto chosen = cryptPort().chooseOpenFile(QStringLiteral("*.def"), filter, QStringLiteral("def"),
                                             gGraphBasePath + QStringLiteral("/programs/"));
    if (!chosen || chosen->isEmpty())
        return std::nullopt;
    return chosen;
}
} // namespace

void resetCaesarDescriptions()
{
    gDecodeDescribed = false;
    gEncodeDescribed = false;
}

// Turns a chosen .def file into readable source beside it. ASCII_Encrypt gets 0 as its first
// argument here and 1 in mEncode, with the same shift constant, so both commands must keep using
// one constant to undo each other.
void mDecode()
{
    if (!gDecodeDescribed) {
        gDecodeDescribed = true;
        P::msgBox(LNG_Get_Text(2270) + QStringLiteral("\r\n\r\n") + LNG_Get_Text(2322) + QStringLiteral("\r\n")
                      + LNG_Get_Text(2271),
                  P::OkOnly | P::Information, QStringLiteral("mDecode"));
    }
    const auto chosen = chooseDef(QStringLiteral("def-Datei (*.def) | *.def"));
    if (!chosen)
        return;
    // Cuts four characters, the length of ".def", without looking at them: "x/abc.def" becomes
    // "x/abc_decoded.c".
    const QString target = chosen->left(chosen->size() - 4) + QStringLiteral("_decoded.c");
    // An existing target is refused rather than replaced, because it may hold source that was
    // edited after an earlier decoding.
    if (QFileInfo::exists(target)) {
        P::msgBox(LNG_Get_Text(2225) + target + LNG_Get_Text(2226), P::OkOnly | P::Critical, QStringLiteral("mDecode"));
        return;
    }
    ASCII_Encrypt(0, *chosen, target, kiv::graph::kUlpCodingShift);
}

// Encodes into an intermediate file first and gives it the final .def name in a second step, so a
// failed encoding ends before the existing .def is touched.
void mEncode()
{
    if (!gEncodeDescribed) {
        gEncodeDescribed = true;
        P::msgBox(LNG_Get_Text(2272) + QStringLiteral("\r\n\r\n") + LNG_Get_Text(2323), P::OkOnly | P::Information,
                  QStringLiteral("mEncode"));
    }
    const auto chosen = chooseDef(
        QStringLiteral("c- oder inc-Datei (*.c, *.inc) | *.c;*.inc|ulp-Datei (*.ulp) | *.ulp|Alle Dateien (*.*) | *.*"));
    if (!chosen)
        return;
    const QFileInfo fi(*chosen);
    // completeBaseName drops only the last suffix: "x/a.b.c" gives the base "x/a.b", hence
    // "x/a.b_encoded.def" and finally "x/a.b.def".
    const QString base = fi.path() + u'/' + fi.completeBaseName();
    const QString intermediate = base + QStringLiteral("_encoded.def");
    // An intermediate file left from an earlier run would otherwise stand in the way of the new
    // one.
    if (QFileInfo::exists(intermediate))
        QFile::remove(intermediate);
    if (!ASCII_Encrypt(1, *chosen, intermediate, kiv::graph::kUlpCodingShift))
        return;
    Move_File_Backward(intermediate, base + QStringLiteral(".def"), 3, QString(), false, 0, 0);
}

void mXorProjektDecode()
{
    const QString title = QStringLiteral("mXorProjektDecode_Click");
    if (!gProjectOpen) {
        P::msgBox(QStringLiteral("Es ist kein Projekt geöffnet!"), P::OkOnly | P::Critical, title);
        return;
    }
    const QString data = gProjectFolder + QStringLiteral("/src/data/");
    if (!Folder_Exists(data)) {
        P::msgBox(QStringLiteral("Es befindet sich kein ...\\src\\data Ordner im Projekt!"), P::OkOnly | P::Critical,
                  title);
        return;
    }
    // Hidden files count too. The test comes before the question, so the user is not asked to
    // confirm a run that has nothing to decode.
    if (QDir(data).entryList({QStringLiteral("*.bin"), QStringLiteral("*.bif")}, QDir::Files | QDir::Hidden).isEmpty()) {
        P::msgBox(QStringLiteral("Im Unterordner ...\\src\\data befinden sich weder .bin noch .bif - Dateien!"),
                  P::OkOnly | P::Critical, title);
        return;
    }
    if (P::msgBox(QStringLiteral("Sollen die im Unterverzeichnis ...\\src\\data befindlichen .bin zu .c und .bif zu .h "
                                 "in das Verzeichnis ...\\src entschlüsselt werden?"),
                  P::YesNo | P::Question, title)
        != P::Yes)
        return;
    QStringList created, existing;
    int32_t createdCount = 0, existingCount = 0;
    // Both passes share the lists and counters, and the last argument is true for the first pass
    // only. The .bif pass runs only when the .bin pass returned 0.
    int16_t rc = Get_Src_Data_Files(gProjectFolder, QStringLiteral("bin"), QStringLiteral("c"), created, createdCount,
                                    existing, existingCount, true);
    if (rc == 0)
        rc = Get_Src_Data_Files(gProjectFolder, QStringLiteral("bif"), QStringLiteral("h"), created, createdCount,
                                existing, existingCount, false);
    // An error ends the command here, so the list of skipped files below is shown only after two
    // passes without one.
    if (rc != 0) {
        P::msgBox(QStringLiteral("Beim Entschlüsseln sind Fehler aufgetreten."), P::OkOnly | P::Critical, title);
        return;
    }
    if (existingCount > 0) {
        // Paths are shortened to file names for the message alone; existing itself keeps what the
        // passes put there.
        QStringList names;
        for (const QString& p : existing)
            names << Get_Path_Name(p);
        P::msgBox(QStringLiteral("Die Datei(en) ") + names.join(QStringLiteral(", "))
                      + QStringLiteral(" wurden nicht entschlüsselt, weil sie bereits als Quelldatei existieren und "
                                       "nicht überschrieben werden."),
                  P::OkOnly | P::Information, QStringLiteral("mXorProjektDecode"));
    }
}

} // namespace kiv::crypt
