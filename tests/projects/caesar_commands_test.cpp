// The byte-shift commands on .def files and the unscrambling of a project's src/data folder,
// with scripted dialogs.
#include "graph/ascii_encrypt.h"
#include "graph/graph_globals.h"
#include "graph/crypt/graph_files_crypt.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/texts/lng.h"
#include "tests/common/all_state.h"
#include "tests/projects/zip_fixture.h"
#include "tests/common/station_profiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kiv::crypt;
namespace P = kiv::prompt;

namespace {

// Runs the commands in a scratch base folder with scripted file choices and answers. The handlers
// read chosen and answer at the time of the call, so a test can change them between two commands.
class CaesarTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // No value stands for a cancelled file dialog.
    std::optional<QString> chosen;
    QStringList dialogs;
    int answer = P::Yes;

    void SetUp() override
    {
        kivtest::resetAllState();
        kivtest::profiles::language(2);
        // A command shows its description just once, so that memory is cleared here; otherwise the
        // expected titles would depend on which test ran first.
        resetCaesarDescriptions();
        gGraphBasePath = tmp.path() + "/Quadrel";
        QDir().mkpath(programs());
        kivtest::clearPromptHistory();
        P::setScriptedHandler([this](const P::Request& r) {
            P::Answer a = P::defaultAnswer(r);
            // The low three bits of the style hold the set of buttons. Only Yes/No boxes take the
            // scripted answer, others keep their default.
            if ((r.style & 7) == P::YesNo)
                a.button = answer;
            return a;
        });
        CryptPort p;
        p.chooseOpenFile = [this](const QString& title, const QString& filter, const QString& ext, const QString& folder) {
            dialogs << title + "|" + ext + "|" + folder;
            return chosen;
        };
        setCryptPort(p);
    }
    void TearDown() override
    {
        // The port and the prompt handler hold a pointer to this fixture and have to go before it
        // is destroyed.
        setCryptPort({});
        P::clearScriptedHandler();
    }
    QString programs() const { return tmp.path() + "/Quadrel/programs"; }
    QString titles() const
    {
        QStringList t;
        for (const auto& r : kivtest::promptHistory())
            t << r.title;
        return t.join(",");
    }
};

TEST_F(CaesarTest, EncodeKeepsBackupsAndDecodeRefusesToOverwrite)
{
    const QString plain = programs() + "/rondel.ulp";
    ztest::writeFile(plain, "// rondel\r\nv1\r\n");
    chosen = plain;
    mEncode();
    // The chooser is asked for .def files and starts in the programs folder under the base path.
    EXPECT_EQ(dialogs.value(0), "*.def|def|" + programs() + "/");
    EXPECT_EQ(titles(), "mEncode"); // the description, once
    ASSERT_TRUE(QFile::exists(programs() + "/rondel.def"));
    // The result takes the plain .def name, without an added suffix.
    EXPECT_FALSE(QFile::exists(programs() + "/rondel_encoded.def"));
    EXPECT_NE(ztest::readFile(programs() + "/rondel.def"), ztest::readFile(plain));

    ztest::writeFile(plain, "// rondel\r\nv2\r\n");
    // The second run finds rondel.def in place, moves it to rondel.def.bak1 and reports that. The
    // description does not come again, so the titles grow by one entry.
    mEncode();
    EXPECT_EQ(titles(), "mEncode,Move_File_Backward");
    EXPECT_TRUE(QFile::exists(programs() + "/rondel.def.bak1"));

    // Decoding the .def gives the latest plain text.
    chosen = programs() + "/rondel.def";
    mDecode();
    // Version 2 comes back, so the .def holds the newer text and the backup the older one.
    EXPECT_EQ(ztest::readFile(programs() + "/rondel_decoded.c"), "// rondel\r\nv2\r\n");
    EXPECT_EQ(titles(), "mEncode,Move_File_Backward,mDecode");
    EXPECT_TRUE(kivtest::promptHistory().back().text.startsWith("DESCRIPTION: \r\n\r\nDie 'rdx-makelist.def'"));
    // The shipped coding is the one the EAGLE start decodes.
    ASSERT_TRUE(ASCII_Encrypt(0, programs() + "/rondel.def", tmp.path() + "/start.ulp", kiv::graph::kUlpCodingShift));
    // Decoding with the shift constant directly, past the menu command, shows that both use the
    // same coding.
    EXPECT_EQ(ztest::readFile(tmp.path() + "/start.ulp"), "// rondel\r\nv2\r\n");

    // Unlike encoding, decoding makes no backup: an existing target stays as it is and the user is
    // told to delete it.
    ztest::writeFile(programs() + "/rondel_decoded.c", "mine");
    mDecode();
    EXPECT_EQ(ztest::readFile(programs() + "/rondel_decoded.c"), "mine");
    EXPECT_EQ(kivtest::promptHistory().back().text, "< the file" + programs() + "/rondel_decoded.c < existed already. Delete please!");

    // Cancel ends without a message.
    const size_t boxes = kivtest::promptHistory().size();
    // From here on the file dialog counts as cancelled.
    chosen.reset();
    mDecode();
    mEncode();
    EXPECT_EQ(kivtest::promptHistory().size(), boxes);
}

TEST_F(CaesarTest, ProjectDataFilesAreUnscrambledBesideExistingSources)
{
    // The three messages come from checks made in order: an open project, the src/data folder,
    // then files to decode in it. Each step below meets just one more condition and so reaches the
    // next message.
    mXorProjektDecode();
    EXPECT_EQ(kivtest::promptHistory().back().text, "Es ist kein Projekt geöffnet!");
    gProjectOpen = true;
    gProjectFolder = tmp.path() + "/Pump";
    mXorProjektDecode();
    EXPECT_EQ(kivtest::promptHistory().back().text, "Es befindet sich kein ...\\src\\data Ordner im Projekt!");
    QDir().mkpath(gProjectFolder + "/src/data");
    mXorProjektDecode();
    EXPECT_EQ(kivtest::promptHistory().back().text, "Im Unterordner ...\\src\\data befinden sich weder .bin noch .bif - Dateien!");

    const QString data = gProjectFolder + "/src/data/";
    ztest::writeFile(tmp.path() + "/a.c", "int a;\r\n");
    ztest::writeFile(tmp.path() + "/b.h", "#define B\r\n");
    ztest::writeFile(tmp.path() + "/c.c", "int c;\r\n");
    // The input is made with the same routine that scrambles single files, so the test needs no
    // stored samples.
    ASSERT_EQ(Graph_Files_Crypt(tmp.path() + "/a.c", data + "a.bin"), 0);
    // The leading dot makes this a hidden file on Unix-like systems, which a plain directory
    // listing leaves out.
    ASSERT_EQ(Graph_Files_Crypt(tmp.path() + "/b.h", data + ".b.bif"), 0); // hidden files count
    ASSERT_EQ(Graph_Files_Crypt(tmp.path() + "/c.c", data + "c.bin"), 0);
    // Already occupies the name that c.bin would get, since results go one folder up, from
    // src/data/c.bin to src/c.c.
    ztest::writeFile(gProjectFolder + "/src/c.c", "int mine;\r\n");

    // Answering No ends after the one question and writes nothing.
    answer = P::No;
    const size_t before = kivtest::promptHistory().size();
    mXorProjektDecode();
    EXPECT_EQ(kivtest::promptHistory().size(), before + 1);
    EXPECT_FALSE(QFile::exists(gProjectFolder + "/src/a.c"));

    answer = P::Yes;
    mXorProjektDecode();
    EXPECT_EQ(ztest::readFile(gProjectFolder + "/src/a.c"), "int a;\r\n");
    EXPECT_EQ(ztest::readFile(gProjectFolder + "/src/.b.h"), "#define B\r\n");
    // One conflict does not stop the run: a.c and .b.h are written, c.c keeps its content, and the
    // last message names c.c alone.
    EXPECT_EQ(ztest::readFile(gProjectFolder + "/src/c.c"), "int mine;\r\n");
    EXPECT_EQ(kivtest::promptHistory().back().title, "mXorProjektDecode");
    EXPECT_EQ(kivtest::promptHistory().back().text, "Die Datei(en) c.c wurden nicht entschlüsselt, weil sie bereits als Quelldatei "
                                        "existieren und nicht überschrieben werden.");
}

} // namespace
