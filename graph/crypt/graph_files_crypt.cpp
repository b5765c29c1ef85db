/*
 * Scrambles or restores one file by XOR with a generated byte stream and writes the result under a
 * matching name. Both commands fill a Command and pass it to run, which asks for the file,
 * confirms overwriting and calls Graph_Files_Crypt. They differ only in texts, filter and target
 * name, because applying the same stream twice gives the original back. The seed is read from the
 * settings on each run, so restoring needs the seed used for scrambling.
 */
#include "graph/crypt/graph_files_crypt.h"

#include "platform/state/port.h"

#include "graph/graph_globals.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/helpers/main_services.h"
#include "shell/prompt/prompt.h"
#include "shell/settings/settings_file.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kiv::crypt {

QByteArray xorStream(const QByteArray& data, uint32_t seed)
{
    // A zero state would stay zero through every shift and leave the data unchanged, so 1 takes
    // its place.
    uint32_t state = seed == 0 ? 1u : seed;
    QByteArray out(data.size(), '\0');
    for (qsizetype i = 0; i < data.size(); ++i) {
        // The three shifts and their order define the stream; changing any makes existing files
        // unreadable. From seed 1 the first state is 0x42021.
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = char(uint8_t(data[i]) ^ uint8_t(state >> 24));
    }
    return out;
}

uint32_t xorSeed()
{
    bool ok = false;
    const uint32_t v =
        INI_Read_Key(QStringLiteral("General"), QStringLiteral("CryptXorSeed"), QStringLiteral("1")).trimmed().toUInt(&ok);
    // Missing, zero, non-numeric, negative or too large values all give seed 1.
    return ok && v != 0 ? v : 1u;
}

namespace {
// the main window's open dialog
CryptPort cryptDefaults()
{
    CryptPort p;
    p.chooseOpenFile = [](const QString& title, const QString& filter, const QString& ext, const QString& folder) {
        return kiv::dialogs::chooseOpenFile(kiv::shell::mainWindow(), title, filter, ext, folder, QString());
    };
    return p;
}
using CryptSlot = kiv::state::PortSlot<CryptPort, cryptDefaults>;
} // namespace

void setCryptPort(CryptPort port) { CryptSlot::set(std::move(port)); }

CryptPort& cryptPort() { return CryptSlot::get(); }

QString encodedName(const QString& plain)
{
    // Cuts the two characters of ".c" or ".h": "main.h" becomes "main.bif" and "main.c" becomes
    // "main.bin". The ending keeps the file type for decodedName.
    const QString base = plain.left(plain.size() - 2);
    return plain.endsWith(QLatin1String(".h"), Qt::CaseInsensitive) ? base + QStringLiteral(".bif")
                                                                    : base + QStringLiteral(".bin");
}

QString decodedName(const QString& scrambled)
{
    const QString base = scrambled.left(scrambled.size() - 4);
    return scrambled.endsWith(QLatin1String(".bif"), Qt::CaseInsensitive) ? base + QStringLiteral(".h")
                                                                          : base + QStringLiteral(".c");
}

namespace {

struct Command {
    const char* title;
    // ask1 and ask2 are the texts before and after the target path in the overwrite question.
    int dialogTitle, ask1, ask2, refused, done;
    const char* filter;
    const char* ext;
    QString (*target)(const QString&);
};

void run(const Command& c)
{
    namespace P = kiv::prompt;
    const QString title = QString::fromLatin1(c.title);
    if (!cryptPort().chooseOpenFile)
        return;
    const auto chosen = cryptPort().chooseOpenFile(LNG_Get_Text(int16_t(c.dialogTitle)), QString::fromUtf8(c.filter),
                                                   QString::fromLatin1(c.ext), gProjectFolder);
    if (!chosen || chosen->isEmpty())
        return;
    const QString target = c.target(*chosen);
    // Only Yes overwrites; No and Cancel both end with the refused text.
    if (QFileInfo::exists(target)
        && P::msgBox(LNG_Get_Text(int16_t(c.ask1)) + target + LNG_Get_Text(int16_t(c.ask2)),
                     P::YesNoCancel | P::Question, title)
               != P::Yes) {
        P::msgBox(LNG_Get_Text(int16_t(c.refused)), P::OkOnly | P::Information, title);
        return;
    }
    // Failures are already reported inside Graph_Files_Crypt, so only success gets a message here.
    if (Graph_Files_Crypt(*chosen, target) == 0)
        P::msgBox(LNG_Get_Text(int16_t(c.done)) + QFileInfo(target).fileName(), P::OkOnly | P::Information, title);
}

} // namespace

void mXorEncode()
{
    run({"mXorEncode", 2386, 2387, 2388, 2389, 2390, "c- oder h-Datei (*.c, *.h) | *.c;*.h|Alle Dateien (*.*) | *.*",
         "c", &encodedName});
}

void mXorDecode()
{
    run({"mXorDecode", 2391, 2392, 2393, 2394, 2395,
         "bin- oder bif-Datei (*.bin, *.bif) | *.bin;*.bif|Alle Dateien (*.*) | *.*", "bin", &decodedName});
}

} // namespace kiv::crypt

// Returns 0 on success, 4 if the source is not a file and 1 if reading or writing cannot be
// completed.
int16_t Graph_Files_Crypt(const QString& source, const QString& target)
{
    namespace P = kiv::prompt;
    const QString title = QStringLiteral("Graph_Files_Crypt");
    QFile in(source);
    if (!QFileInfo(source).isFile()) {
        P::msgBox(LNG_Get_Text(2152) + source, P::OkOnly | P::Critical, title);
        return 4;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        P::msgBox(source + ": " + in.errorString(), P::OkOnly | P::Critical, title);
        return 1;
    }
    const QByteArray data = in.readAll();
    in.close();
    // the old target stays whole until the new one is complete
    QSaveFile out(target);
    // XOR keeps the length, so a count other than data.size() is a failed write. commit comes last
    // because it alone replaces the target.
    if (!out.open(QIODevice::WriteOnly) || out.write(kiv::crypt::xorStream(data, kiv::crypt::xorSeed())) != data.size()
        || !out.commit()) {
        P::msgBox(target + ": " + out.errorString(), P::OkOnly | P::Critical, title);
        return 1;
    }
    return 0;
}
