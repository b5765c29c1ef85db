// S0 information records: building, reading, writing, parsing, adding to the check text,
// revision lists and the module check.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "tests/common/s19_test_support.h"
#include "shell/prompt/prompt.h"
#include "tests/common/shell_recorders.h"
#include "tests/common/test_paths.h"

#include <gtest/gtest.h>

using namespace s19test;

namespace {

// Drives the S0 functions against small S19 files in a scratch directory. Most tests write their
// texts as S0 records, call one function, then check its return code, its error text and what it
// left behind. Reading gives a list of raw records, writing and adding change the file itself, and
// parsing fills the gS0 globals, which SetUp resets. A scripted prompt answer and a prompt history
// stand in for the user. The two HwRevision tables need no file and check return values and output
// strings only.
class S0Header : public ::testing::Test {
protected:
    void SetUp() override
    {
        useGerman();
        kiv::s19::resetS0Results();
        kivtest::clearPromptHistory();
        // Answers every prompt with button 1, so a function that asks something returns instead of
        // waiting. The handler outlives the fixture unless TearDown removes it.
        kiv::prompt::setScriptedHandler([](const kiv::prompt::Request&) { kiv::prompt::Answer a; a.button = 1; return a; });
    }
    void TearDown() override { kiv::prompt::clearScriptedHandler(); }

    // A small S19 file with the given S0 texts and two data lines.
    QString file(const QStringList& s0Texts, const QString& name = "a.s19")
    {
        // An empty s0Texts gives a file with a data record and an end record but no S0, which the
        // refusal tests rely on. The default name a.s19 is also part of the expected def-user
        // messages in ParseProgramBaud.
        QStringList lines;
        for (const QString& t : s0Texts)
            lines.append(s0Record(t));
        lines.append(record("S1", 0x1900, QByteArray(4, '\x11')));
        lines.append("S9030000FC");
        const QString path = dir.file(name);
        writeBytes(path, crlf(lines));
        return path;
    }

    kivtest::ScratchDir dir;
};

} // namespace

TEST_F(S0Header, GenerateMatchesKnownRecordAndCutsLongTexts)
{
    QString rec;
    EXPECT_EQ(s19_Generate_S0("HDR", rec), 0);
    // Count 06 is two address bytes, three characters and the checksum. 06+48+44+52 gives E4,
    // whose complement is the checksum 1B.
    EXPECT_EQ(rec, "S00600004844521B");

    // 252 characters is the longest text one record holds: the count byte ends at 255, and two
    // address bytes and one checksum byte are counted in it.
    const QString t252(252, 'A');
    EXPECT_EQ(s19_Generate_S0(t252, rec), 0);
    EXPECT_TRUE(rec.startsWith("S0FF0000"));
    EXPECT_EQ(rec.size(), 2 + 2 + 4 + 504 + 2);
    EXPECT_TRUE(kivtest::promptHistory().empty());
    QString text;
    EXPECT_EQ(s19_Check_Line(rec, text, "S0", 0), 0);
    EXPECT_EQ(text, t252);

    // One character over the limit still yields a usable record, cut to 252 characters, but with
    // return code 4 and a prompt. The 256 in the prompt is the count the record would need, 253 +
    // 3, not the length of the text.
    EXPECT_EQ(s19_Generate_S0(t252 + "B", rec), 4);
    EXPECT_TRUE(rec.startsWith("S0FF0000"));
    EXPECT_EQ(s19_Check_Line(rec, text, "S0", 0), 0);
    EXPECT_EQ(text, t252);
    ASSERT_EQ(kivtest::promptHistory().size(), 1u);
    EXPECT_EQ(kivtest::promptHistory()[0].title, "s19_Generate_S0");
    EXPECT_TRUE(kivtest::promptHistory()[0].text.startsWith("S0-Zeile ist mit 256 Zeichen zu lang"));
}

TEST_F(S0Header, GenerateWritesWindows1252Codes)
{
    QString rec;
    s19_Generate_S0(QStringLiteral("ä€"), rec);
    // Skips the type and the count, so the eight digits are the address 0000 and two data bytes.
    // In Windows-1252 ä is E4 and € is 80, one byte each, where UTF-8 would give five bytes in
    // all.
    EXPECT_EQ(rec.mid(4, 8), "0000E480");
}

TEST_F(S0Header, ReadReportsMissingFileAndFileWithoutS0)
{
    QStringList s0;
    EXPECT_EQ(s19_Read_S0(dir.file("none.s19"), s0), 4);
    // On failure the message comes back as the first list element. value(0) gives an empty string
    // for an empty list, so a missing message fails the comparison instead of crashing.
    EXPECT_EQ(s0.value(0), "s19-Datei nicht gefunden: " + dir.file("none.s19"));
    const QString path = file({});
    EXPECT_EQ(s19_Read_S0(path, s0), 4);
    EXPECT_EQ(s0.value(0), "Keine S0-Zeile gefunden: " + path);
    const QString two = file({"one", "two"}, "b.s19");
    EXPECT_EQ(s19_Read_S0(two, s0), 0);
    EXPECT_EQ(s0, (QStringList{s0Record("one"), s0Record("two")}));
}

TEST_F(S0Header, WritePutsRecordsFirstWithCrLf)
{
    const QString path = dir.file("w.s19");
    const QString data = record("S1", 0x1900, QByteArray("\x01\x02", 2));
    // The S0 record stands after the data, lines end in a bare LF and the last line has no end, so
    // the write has to move the header and normalise the line ends.
    writeBytes(path, QByteArray(data.toLatin1() + "\n" + s0Record("old").toLatin1() + "\nS9030000FC"));
    QString out;
    // With 0 as last argument the old S0 records are replaced; with 1, as below, they stay and the
    // new ones follow them, still ahead of the data.
    EXPECT_EQ(s19_Write_S0(path, {s0Record("new")}, out, 0), 0);
    EXPECT_EQ(readBytes(path), crlf({s0Record("new"), data, "S9030000FC"}));
    EXPECT_EQ(s19_Write_S0(path, {s0Record("second")}, out, 1), 0);
    EXPECT_EQ(readBytes(path), crlf({s0Record("new"), s0Record("second"), data, "S9030000FC"}));
}

TEST_F(S0Header, WriteRefusesBadRecordsAndFilesWithoutOtherLines)
{
    const QString path = file({"x"});
    const QByteArray before = readBytes(path);
    QString out;
    // The second record is a well-formed S1 with a correct checksum, so only its type is wrong.
    // The valid record before it must not be written either: the file keeps its old bytes.
    EXPECT_EQ(s19_Write_S0(path, {s0Record("ok"), "S1131900000102030405060708090A0B0C0D0E0F5B"}, out, 0), 4);
    EXPECT_EQ(out, "Record_Type S1 fehlt oder ist ungültig");
    EXPECT_EQ(readBytes(path), before);

    const QString onlyS0 = dir.file("only.s19");
    writeBytes(onlyS0, crlf({s0Record("x")}));
    EXPECT_EQ(s19_Write_S0(onlyS0, {s0Record("y")}, out, 0), 4);
    EXPECT_EQ(out, "Keine Zeilen in der s19-Datei gefunden");
    EXPECT_EQ(s19_Write_S0(dir.file("none.s19"), {}, out, 0), 4);
    EXPECT_EQ(out, "s19-Datei nicht gefunden: " + dir.file("none.s19"));
}

TEST_F(S0Header, ParseCheckTextLists)
{
    struct Case { QStringList texts; QStringList znr, tnr, rev; };
    // Drawing numbers win: with a Z list present the T list stays empty. Text from // on is
    // dropped, and blanks after a comma stay in the element, as in " B". A list may run over
    // several records that each repeat the prefix: "T1, T" and "2<<<A" join to "T1, T2<<<A".
    // Records without the prefix leave the lists empty and are no error.
    const Case cases[] = {
        {{"KIV-Check>>>Z1;T1<<<A-C // x"}, {"Z1"}, {}, {"A-C"}},
        {{"KIV-Check>>>T1,T2"}, {}, {"T1", "T2"}, {}},
        {{"KIV-Check>>>Z1,Z2;T1,T2<<<A, B // V1 Lib-HCS08-v3"}, {"Z1", "Z2"}, {}, {"A", " B"}},
        {{"KIV-Check>>>T1, T", "KIV-Check>>>2<<<A", "other text"}, {}, {"T1", " T2"}, {"A"}},
        {{"KIV-Script>>>SCAN;", "HDR"}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        const QString path = file(c.texts);
        QString err, baudErr;
        // SetUp does not run between the cases, so the parse itself has to clear the globals: the
        // last case expects empty lists right after one that filled them.
        EXPECT_EQ(s19_Parse_S0_Info(path, err, baudErr), 0) << err.toStdString();
        EXPECT_EQ(gS0Znr, c.znr);
        EXPECT_EQ(gS0Tnr, c.tnr);
        EXPECT_EQ(gS0HwRev, c.rev);
        EXPECT_EQ(gS0ZnrCount, c.znr.size());
        EXPECT_EQ(gS0TnrCount, c.tnr.size());
        EXPECT_EQ(gS0HwRevCount, c.rev.size());
        EXPECT_EQ(gS0ProgBaud, -1);
    }
}

TEST_F(S0Header, ParseProgramBaud)
{
    struct Case { QString data; int32_t code; QString baudErr; };
    // Only the field before the first semicolon sets the code. A trailing h marks a hex register
    // value, stored as signed 16 bits: 8888h is 34952 - 65536 = -30584. An invalid register value
    // gives 796, which is 0x031C, plus a message; an empty field or def-user gives -1.
    const Case cases[] = {
        {"250k;1.2;X", 0x011C, ""},
        {"250;1.2;X", 0x011C, ""},
        {"500K", 0x001C, ""},
        {";1.2;X", -1, ""},
        {"31Ch;;M", 0x031C, ""},
        {"8888h", -30584, ""},
        {"0x31Ch", 796, "Angegebene Registereinstellung 0x31Ch in S0-Zeile der s19-Datei ist ungültig!"},
        {"xyzh", 796, "Angegebene Registereinstellung xyzh in S0-Zeile der s19-Datei ist ungültig!"},
        {"def-user;1", -1, "Benutzerdefinierte Baudrate in s19-Datei a.s19 nicht erkannt (def-user). Kompilieren Sie mindestens mit Version v1.39."},
        {"DEF-USER", -1, "Benutzerdefinierte Baudrate in s19-Datei a.s19 nicht erkannt (DEF-USER). Kompilieren Sie mindestens mit Version v1.39."},
    };
    for (const Case& c : cases) {
        const QString path = file({"KIV-ProgData>>>" + c.data});
        QString err, baudErr;
        // A bad baud rate does not fail the parse: the result stays 0 and the complaint travels
        // only in baudErr, without a prompt.
        EXPECT_EQ(s19_Parse_S0_Info(path, err, baudErr), 0);
        EXPECT_EQ(gS0ProgBaud, c.code) << c.data.toStdString();
        EXPECT_EQ(baudErr, c.baudErr);
    }
    EXPECT_TRUE(kivtest::promptHistory().empty());
}

TEST_F(S0Header, ParseRefusals)
{
    QString err, baudErr;
    // The parse reports 6 where s19_Read_S0 reports 4 for the same two causes, and words the
    // messages differently.
    EXPECT_EQ(s19_Parse_S0_Info(dir.file("none.s19"), err, baudErr), 6);
    EXPECT_EQ(err, "Datei nicht gefunden: " + dir.file("none.s19"));
    const QString noS0 = file({});
    EXPECT_EQ(s19_Parse_S0_Info(noS0, err, baudErr), 6);
    EXPECT_EQ(err, "Fehler: Keine S0-Zeile gefunden: " + noS0);

    // A bad record stops the reading; what came before is still parsed.
    const QString path = dir.file("bad.s19");
    // The second record has checksum 1c instead of 1B, and the message quotes it as written. The
    // third would extend the list to T1,T2, so finding T1 alone proves it was not read.
    writeBytes(path, crlf({s0Record("KIV-Check>>>T1"), "S00600004844521c", s0Record("KIV-Check>>>,T2"), "S9030000FC"}));
    EXPECT_EQ(s19_Parse_S0_Info(path, err, baudErr), 6);
    EXPECT_EQ(err, "Fehler: Checksumme stimmt nicht. Soll=1B, Ist=1c");
    EXPECT_EQ(gS0Tnr, QStringList{"T1"});
}

TEST_F(S0Header, LowerCaseHexRecordsAreReadAsTheirValues)
{
    // as other S-record tools write them: every hex digit after "S0" in lower case
    const QString check = s0Record("KIV-Check>>>T7,T2");
    const QString lower = check.left(2) + check.mid(2).toLower();
    // Guards the sample text: if its hex digits held no letters, lowering the case would change
    // nothing and the test would prove nothing.
    ASSERT_NE(lower, check);
    ASSERT_NE(lower.right(2), check.right(2)); // the checksum's own digits differ in case
    const QString path = dir.file("lower.s19");
    writeBytes(path, crlf({lower, "S9030000FC"}));
    QString err, baudErr;
    EXPECT_EQ(s19_Parse_S0_Info(path, err, baudErr), 0) << err.toStdString();
    EXPECT_EQ(gS0Tnr, (QStringList{"T7", "T2"}));
}

TEST_F(S0Header, AddCheckAppendsPartNumberAndRevision)
{
    const QString path = file({"HDR", "KIV-Check>>>Z1;T1<<<A,B // V1", "KIV-ProgData>>>250k"});
    QString err;
    // The revision comes before the part number in the arguments. Each is appended to its own
    // list, while the // text and the neighbouring records keep their places.
    EXPECT_EQ(s19_Add_S0_Check(path, "C", "T2", err), 0) << err.toStdString();
    QStringList s0;
    ASSERT_EQ(s19_Read_S0(path, s0), 0);
    EXPECT_EQ(s0, (QStringList{s0Record("HDR"), s0Record("KIV-Check>>>Z1;T1,T2<<<A,B,C // V1"),
                               s0Record("KIV-ProgData>>>250k")}));

    const QByteArray before = readBytes(path);
    // Both values are already listed, so the file must stay the same byte for byte.
    EXPECT_EQ(s19_Add_S0_Check(path, "A", "T1", err), 0);
    EXPECT_EQ(readBytes(path), before);
}

TEST_F(S0Header, AddCheckGrowsIntoMoreRecords)
{
    // The prefix takes 12 of the 252 characters, leaving 240 per record. The list grows to 235 + 1
    // + 11 = 247, so seven characters, "3456789", move to a second record.
    const QString longList = QString("T").repeated(235);
    const QString path = file({"KIV-Check>>>" + longList, "KIV-ProgData>>>250k"});
    QString err;
    EXPECT_EQ(s19_Add_S0_Check(path, "", "T0123456789", err), 0) << err.toStdString();
    QStringList s0;
    ASSERT_EQ(s19_Read_S0(path, s0), 0);
    const QString full = longList + ",T0123456789";
    EXPECT_EQ(s0, (QStringList{s0Record("KIV-Check>>>" + full.left(240)),
                               s0Record("KIV-Check>>>" + full.mid(240)), s0Record("KIV-ProgData>>>250k")}));
    QString baudErr;
    EXPECT_EQ(s19_Parse_S0_Info(path, err, baudErr), 0);
    // The new part number was split between two records and must come back whole.
    EXPECT_EQ(gS0Tnr, (QStringList{longList, "T0123456789"}));
}

TEST_F(S0Header, AddCheckWithoutCheckTextFails)
{
    const QString path = file({"HDR"});
    QString err;
    EXPECT_EQ(s19_Add_S0_Check(path, "A", "T1", err), 6);
    EXPECT_EQ(err, "Es steht momentan nichts in der S0-Zeile!");
}

TEST(HwRevisionList, Table)
{
    useGerman();
    struct Case { QString text; int result; QStringList revs; QString err; };
    // Ranges expand, letters become upper case and outer blanks go. A single revision may have two
    // characters, but each end of a range only one.
    const Case cases[] = {
        {"A-C,E", 0, {"A", "B", "C", "E"}, ""},
        {"a", 0, {"A"}, ""},
        {" b2 , c ", 0, {"B2", "C"}, ""},
        {"C-A", 6, {}, "Fehler bei HW-Version C-A. Von bis Version ist falsch rum"},
        {"ABC", 6, {}, "Fehler bei Länge HW-Version ABC im Element ABC. Es sind maximal 2 Zeichen erlaubt"},
        {"AB-C", 6, {}, "Fehler bei Länge HW-Version AB-C bei AB"},
        {"A-CD", 6, {}, "Fehler bei Länge HW-Version A-CD bei CD"},
        {"  ", 6, {""}, "Es wurde keine HW-Version angegeben!"},
    };
    for (const Case& c : cases) {
        QStringList revs;
        QString err;
        EXPECT_EQ(HW_Revision_List_Parse(c.text, revs, err), c.result) << c.text.toStdString();
        // For the other refusals the revs column is only a filler, as the list is not compared.
        if (c.result == 0 || c.text.trimmed().isEmpty()) {
            EXPECT_EQ(revs, c.revs);
        }
        EXPECT_EQ(err, c.err);
    }
}

TEST(HwRevisionCheck, Table)
{
    useGerman();
    QString err, info, missing;
    EXPECT_EQ(HW_Revision_Check_S0({}, "T1", "Teilenummer", {}, "A", err, info, missing), 6);
    EXPECT_EQ(err, "String Array für Teilenummer enthält nichts!");

    EXPECT_EQ(HW_Revision_Check_S0({"T1", "T2"}, "T3", "Teilenummer", {}, "A", err, info, missing), 21);
    EXPECT_EQ(err, "S19-Datei gilt nur für folgende Teilenummern:\r\nT1, T2");
    EXPECT_EQ(HW_Revision_Check_S0({"Z1"}, "Z2", "Zeichnungsnummer", {}, "A", err, info, missing), 21);
    EXPECT_EQ(err, "S19-Datei gilt nur für folgende Zeichnungsnummer:\r\nZ1");

    // A file without revisions applies to all of them, so an empty module revision passes here.
    // Once the file lists revisions, the same empty value is refused with 6, as further down.
    EXPECT_EQ(HW_Revision_Check_S0({"T1"}, "T1", "Teilenummer", {}, "", err, info, missing), 0);
    EXPECT_EQ(info, "T1");

    // The module's A-B is expanded and each revision must be in the file's list; info then shows
    // the file's list, not the module's.
    EXPECT_EQ(HW_Revision_Check_S0({"T1"}, "T1", "Teilenummer", {"A", "B", "C"}, "A-B", err, info, missing), 0);
    EXPECT_EQ(info, "T1 [A, B, C]");

    EXPECT_EQ(HW_Revision_Check_S0({"T1"}, "T1", "Teilenummer", {"A", "B", "C"}, "D", err, info, missing), 20);
    EXPECT_EQ(missing, "D");
    EXPECT_EQ(err, "Von den angegebenen HW-Revisionen D ist die Revision 'D' nicht in der S19-Datei enthalten. "
                   "Diese gilt nur für die HW-Revisionen A, B, C.");

    EXPECT_EQ(HW_Revision_Check_S0({"T1"}, "T1", "Teilenummer", {"A"}, "", err, info, missing), 6);
    EXPECT_EQ(err, "Keine zu prüfende HW-Revision angegeben");
    EXPECT_EQ(HW_Revision_Check_S0({"T1"}, "T1", "Teilenummer", {"A"}, "C-A", err, info, missing), 6);
    EXPECT_EQ(err, "Fehler bei HW-Version C-A. Von bis Version ist falsch rum");
}
