// The S0 information records of S19 files.
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s0_bytes.h"

#include "flasher/s19/s19_line.h"
#include "shell/helpers/textfile.h"
#include "shell/helpers/line_split.h"
#include "platform/codepage/codepage.h"
#include "platform/codepage/codepage_bytes.h"
#include "shell/prompt/prompt.h"
#include "shell/texts/lng.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

KIV_DEFINE_GLOBALS(KIV_S0_GLOBALS)

namespace kiv::s19 {

// QString::split would return one empty item for an empty text; returning no items makes the
// counts below 0 instead of 1.
QStringList splitList(const QString& text, QChar separator)
{
    if (text.isEmpty())
        return {};
    return text.split(separator);
}

// Both parse functions call this first, so a file that fails to parse does not leave the results
// of the previous one standing.
KIV_GLOBALS_RESET(KIV_S0_GLOBALS, resetS0Results)

static bool fileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

static QString fileNameOf(const QString& path)
{
    // Both separators are accepted; with neither, cut is -1 and the whole path is returned.
    const int cut = int(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')));
    return path.mid(cut + 1);
}

// The S0 lines of an existing file: 0, or 6 with errText.
static int readS0Records(const QString& path, QStringList& records, QString& errText)
{
    if (!fileExists(path)) {
        errText = LNG_Get_Text(2580) + path;
        return 6;
    }
    if (s19_Read_S0(path, records) != 0) {
        // On failure s19_Read_S0 puts its message into the list as the single entry, which is why
        // records.value(0) is an error text here.
        errText = LNG_Get_Text(2579) + records.value(0);
        return 6;
    }
    return 0;
}

// Each record of the file's S0 lines through the line check: the texts, or 6 with errText.
static int decodeS0Records(const QStringList& records, QStringList& texts, QString& errText)
{
    // Stops at the first faulty record but leaves the texts decoded before it in the list.
    // parseS0Records makes use of those, while s19_Add_S0_Check gives up. The loop works on a copy
    // of each record, so the caller's list stays as read.
    for (QString record : records) {
        QString text;
        if (s19_Check_Line(record, text, QStringLiteral("S0"), 0) != 0) {
            errText = LNG_Get_Text(2578) + text;
            return 6;
        }
        texts.append(text);
    }
    return 0;
}

// A line "  S0030000FC " is stored as "S0030000FC". The n > 0 tests come first in the trimming
// loops, so a blank line shrinks to length 0 without a read outside its bytes.
void s0LinesOf(const QByteArray& bytes, QStringList& s0Lines)
{
    // only the S0 lines are decoded; the data lines of a large file are just passed over
    kiv::textfile::forEachLine(bytes.constData(), bytes.size(), [&](const char* d, qsizetype n) {
        // white space at either end does not count (the readers' line rule)
        while (n > 0 && isLineBlank(uchar(*d))) {
            ++d;
            --n;
        }
        while (n > 0 && isLineBlank(uchar(d[n - 1])))
            --n;
        if (n >= 2 && d[0] == 'S' && d[1] == '0')
            s0Lines.append(kiv::codepage::fromCp1252(d, n));
    });
}

// The parse results from the file's S0 records: 0, or 6 with errText.
static int parseS0Records(const QString& path, const QStringList& records, QString& errText, QString& baudErrText)
{
    // the records before a faulty one still count
    QStringList texts;
    // A decoding error does not end the parse: the result is kept, the good records are evaluated,
    // and the 6 is returned at the very end. Callers can therefore find filled results next to a
    // failure.
    const int result = decodeS0Records(records, texts, errText);
    QString check, progData;
    const QString markCheck = QString::fromLatin1(kS0MarkerCheck);
    const QString markProg = QString::fromLatin1(kS0MarkerProgData);
    // An information text may be spread over several records. The parts are joined in file order
    // with the marker removed from each, and texts with neither marker are passed over.
    for (const QString& text : texts) {
        if (text.startsWith(markCheck))
            check += text.mid(markCheck.size());
        else if (text.startsWith(markProg))
            progData += text.mid(markProg.size());
    }
    if (!check.isEmpty()) {
        QString body = check;
        // The comment is cut off first, so a "<<<" inside it cannot be taken for the start of the
        // revisions. In a text ending in "<<<A,B // note" the revisions become A and B.
        const int comment = int(body.indexOf(QStringLiteral("//")));
        if (comment >= 0)
            body = body.left(comment);
        body = body.trimmed();
        const int rev = int(body.indexOf(QStringLiteral("<<<")));
        if (rev >= 0) {
            gS0HwRev = splitList(body.mid(rev + 3), u',');
            body = body.left(rev).trimmed();
        }
        const int semi = int(body.indexOf(u';'));
        if (semi >= 0)
            gS0Znr = splitList(body.left(semi), u',');
        else
            gS0Tnr = splitList(body, u',');
        gS0TnrCount = int(gS0Tnr.size());
        gS0ZnrCount = int(gS0Znr.size());
        gS0HwRevCount = int(gS0HwRev.size());
    }
    if (!progData.isEmpty()) {
        // Just the part before the first ";" describes the baud rate; the file name goes along as
        // a further argument.
        const QString item = progData.section(u';', 0, 0);
        gS0ProgBaud = progBaudFromItem(item, fileNameOf(path), baudErrText);
    }
    return result;
}

// Unlike s19_Parse_S0_Info this does not touch the file: path serves the error text and the file
// name, and the bytes must already belong to it.
int parseS0Info(const QString& path, const QByteArray& bytes, QString& errText, QString& baudErrText)
{
    resetS0Results();
    baudErrText.clear();
    QStringList records;
    s0LinesOf(bytes, records);
    if (records.isEmpty()) {
        errText = LNG_Get_Text(2579) + LNG_Get_Text(2582) + path;
        return 6;
    }
    return parseS0Records(path, records, errText, baudErrText);
}

} // namespace kiv::s19

using namespace kiv::s19;

// Builds one record as S0, count, address 0000, data and checksum. "AB" gives the digits 00004142,
// so the count is 05: two address bytes, two data bytes and the checksum. Result 4 still delivers
// a valid length, but with the text cut.
int s19_Generate_S0(const QString& text, QString& record)
{
    QString hex = QStringLiteral("0000");
    const QByteArray bytes = kiv::codepage::toCp1252(text);
    hex.reserve(4 + bytes.size() * 2);
    for (char c : bytes)
        hex += QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    int count = int(hex.size()) / 2 + 1;
    int result = 0;
    // The count field is a single byte. At 255 it covers the checksum and 254 other bytes, which
    // are the 508 digits kept here, so at most 252 characters of text fit.
    if (count > 255) {
        const int uncut = count;
        hex = hex.left(508);
        count = 255;
        result = 4;
        kiv::prompt::msgBox(LNG_Get_Text(2673) + QString::number(uncut) + LNG_Get_Text(2674)
                                + QStringLiteral("\r\n") + text,
                            kiv::prompt::Information, QStringLiteral("s19_Generate_S0"));
    }
    const QString countHex = QStringLiteral("%1").arg(count, 2, 16, QLatin1Char('0')).toUpper();
    record = QStringLiteral("S0") + countHex + hex + s19_Checksum(countHex + hex);
    return result;
}

int s19_Read_S0(const QString& path, QStringList& s0Lines)
{
    s0Lines.clear();
    if (!fileExists(path)) {
        // The message travels in the list itself because there is no separate error parameter;
        // callers must check the result before treating the entries as records.
        s0Lines.append(LNG_Get_Text(2537) + path);
        return 4;
    }
    QFile file(path);
    // A file that cannot be opened leaves the list empty and is reported like one without S0
    // lines.
    if (file.open(QIODevice::ReadOnly))
        kiv::s19::s0LinesOf(file.readAll(), s0Lines);
    if (s0Lines.isEmpty()) {
        s0Lines.append(LNG_Get_Text(2582) + path);
        return 4;
    }
    return 0;
}

// Puts S0 records at the head of the file and leaves the other lines in their order. With keep
// equal to 1 the old S0 records stay in front of the new ones; with other values they are dropped,
// so newRecords has to be the complete set. The file is replaced as a whole or, on an error
// return, not at all.
int s19_Write_S0(const QString& path, const QStringList& newRecords, QString& outText, int keep)
{
    if (!fileExists(path)) {
        outText = LNG_Get_Text(2538) + path;
        return 4;
    }
    QStringList lines;
    // A failed read ends up as an empty list and is refused below, so a file is not rewritten from
    // partly read lines.
    if (Read_Textfile(path, lines) != 0)
        lines.clear();
    QStringList oldS0, others;
    for (const QString& line : lines) {
        if (trimmedLine(line).startsWith(QStringLiteral("S0")))
            oldS0.append(trimmedLine(line).toString());
        else
            others.append(line);
    }
    // Without this a file that has nothing but S0 lines, or could not be read, would be replaced
    // by bare header records.
    if (others.isEmpty()) {
        outText = LNG_Get_Text(2583);
        return 4;
    }
    // All new records are checked before anything is written; on failure outText holds what the
    // line check reported.
    for (QString record : newRecords) {
        if (s19_Check_Line(record, outText, QStringLiteral("S0"), 0) != 0)
            return 4;
    }
    QByteArray bytes;
    auto add = [&bytes](const QString& line) {
        bytes += kiv::codepage::toCp1252(line);
        bytes += "\r\n";
    };
    if (keep == 1)
        for (const QString& l : oldS0) add(l);
    for (const QString& l : newRecords) add(l);
    for (const QString& l : others) add(l);
    // The new file is written under a short name of its own beside the old one and takes its
    // place by a rename: a name of the longest length has no room for a longer one.
    const QString real = QFileInfo(path).canonicalFilePath();
    // Resolving links first makes the rename replace the file a symbolic link points to and not
    // the link. The canonical path is empty when it cannot be resolved, and then the given path is
    // used.
    const QFileInfo target(real.isEmpty() ? path : real);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.s0-XXXXXX"));
    auto failed = [&](const QString& why) {
        outText = QStringLiteral("ERROR: s19_Write_S0: ") + why + QStringLiteral(" ") + path;
        return 4;
    };
    if (!file.open())
        return failed(file.errorString());
    // The data must have reached the disk before the rename; otherwise a crash could leave the
    // final name on an incomplete file.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0)
        return failed(file.errorString());
    file.setPermissions(QFile(path).permissions());
    // Both names are in the same directory and so on one file system, which rename needs; on POSIX
    // systems it swaps the old file for the new in one step.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    // Until here each error return lets QTemporaryFile delete its file. After the rename the
    // temporary name no longer exists, so there is nothing left to remove.
    file.setAutoRemove(false);
    return 0;
}

int s19_Parse_S0_Info(const QString& path, QString& errText, QString& baudErrText)
{
    resetS0Results();
    baudErrText.clear();
    QStringList records;
    if (readS0Records(path, records, errText) != 0)
        return 6;
    return parseS0Records(path, records, errText, baudErrText);
}

// Adds a revision and a part number to the check text and rewrites the file's S0 records. The text
// is joined from its records, taken apart into lists, revisions and comment, extended, put
// together again and cut into new records. Items already present are not added a second time. Here
// a single faulty record stops the work, since the records are written back.
int s19_Add_S0_Check(const QString& path, const QString& revision, const QString& partNumber,
                     QString& errText)
{
    errText.clear();
    QStringList records;
    if (readS0Records(path, records, errText) != 0)
        return 6;
    QStringList texts;
    if (decodeS0Records(records, texts, errText) != 0)
        return 6;
    const QString mark = QString::fromLatin1(kS0MarkerCheck);
    int first = -1, count = 0;
    QString check;
    for (int i = 0; i < texts.size(); ++i) {
        if (!texts[i].startsWith(mark))
            continue;
        if (first < 0)
            first = i;
        ++count;
        check += texts[i].mid(mark.size());
    }
    // Past this point at least one check record exists, so first is a valid index.
    if (check.isEmpty()) {
        errText = QStringLiteral("Es steht momentan nichts in der S0-Zeile!");
        return 6;
    }
    QString body = check, comment;
    const int c = int(check.indexOf(QStringLiteral("//")));
    if (c >= 0) {
        body = check.left(c).trimmed();
        comment = check.mid(c).trimmed();
    }
    QString lists = body, revisions;
    bool hasRevisionPart = false;
    const int r = int(body.indexOf(QStringLiteral("<<<")));
    if (r >= 0) {
        lists = body.left(r).trimmed();
        revisions = body.mid(r + 3);
        hasRevisionPart = true;
    }
    // A revision is added just where the text already has a "<<<" part. Without one it is ignored,
    // as HW_Revision_Check_S0 takes an empty revision list as no restriction.
    if (hasRevisionPart && !revision.isEmpty() && !revisions.split(u',').contains(revision))
        revisions += u',' + revision;
    // Items are compared after splitting at "," and ";", so that the first part number after
    // the drawing numbers is found too and never added twice.
    QString listItems = lists;
    // With lists "1;2" the items compared are 1 and 2: part number 2 changes nothing, while 3
    // gives "1;2,3".
    listItems.replace(u';', u',');
    if (!partNumber.isEmpty() && !listItems.split(u',').contains(partNumber))
        lists = lists.isEmpty() ? partNumber : lists + u',' + partNumber;
    QString newCheck = lists;
    if (!revisions.isEmpty())
        newCheck += QStringLiteral("<<<") + revisions;
    if (!comment.isEmpty())
        newCheck += u' ' + comment;

    QStringList slices;
    // A text of 500 characters becomes slices of 240, 240 and 20, each with the marker in front.
    // s19_Generate_S0 cuts beyond 252 characters, so the marker must not be longer than 12.
    for (int i = 0; i < newCheck.size(); i += 240) {
        QString record;
        s19_Generate_S0(mark + newCheck.mid(i, 240), record);
        slices.append(record);
    }
    QStringList out = records;
    // The new slices take the places of the old check records, and surplus slices are inserted
    // behind them. This relies on the old ones standing one after another from first on; the other
    // S0 records keep their order.
    for (int i = 0; i < slices.size(); ++i) {
        if (i < count)
            out[first + i] = slices[i];
        else
            out.insert(first + i, slices[i]);
    }
    // With three old records and one slice, two are removed. The index stays the same because the
    // list closes up after each removal.
    for (int i = int(slices.size()); i < count; ++i)
        out.removeAt(first + int(slices.size()));
    QString writeText;
    // out already holds the complete set of S0 records, so keep is 0; with 1 they would be in the
    // file twice.
    if (s19_Write_S0(path, out, writeText, 0) != 0) {
        errText = writeText;
        return 6;
    }
    errText.clear();
    return 0;
}

// Expands a list such as "a, c-e" into A, C, D, E. An item without a dash may have up to two
// characters, while both ends of a range must be a single one. After an error the revisions found
// before the bad item remain in the list.
int HW_Revision_List_Parse(const QString& text, QStringList& revisions, QString& errText)
{
    errText.clear();
    revisions.clear();
    const QStringList items = text.split(u',');
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        const int dash = int(item.indexOf(u'-'));
        if (dash < 0) {
            if (item.size() > 2) {
                errText = LNG_Get_Text(2546) + text + LNG_Get_Text(2547) + item
                    + QStringLiteral(". Es sind maximal 2 Zeichen erlaubt");
                return 6;
            }
            revisions.append(item.toUpper());
            continue;
        }
        const QString from = item.left(dash).toUpper();
        const QString to = item.mid(dash + 1).toUpper();
        if (from.size() != 1) {
            errText = LNG_Get_Text(2542) + text + LNG_Get_Text(2543) + from;
            return 6;
        }
        if (to.size() != 1) {
            errText = LNG_Get_Text(2540) + text + LNG_Get_Text(2541) + to;
            return 6;
        }
        // Ranges run by character code, so they must ascend: "C-A" is refused, and "B-B" gives
        // just B.
        if (to[0].unicode() < from[0].unicode()) {
            errText = LNG_Get_Text(2544) + text + LNG_Get_Text(2545);
            return 6;
        }
        for (ushort u = from[0].unicode(); u <= to[0].unicode(); ++u)
            revisions.append(QString(QChar(u)));
    }
    // Empty text passes the loop as one empty item, so it is caught here; the list then holds a
    // single empty string.
    if (text.trimmed().isEmpty()) {
        errText = LNG_Get_Text(2548);
        revisions = QStringList{QString()};
        return 6;
    }
    return 0;
}

// Checks a module's number and revisions against those a file allows. Result 21 means the number
// is not in the list, 20 a revision is not allowed, and 6 that something is missing or unreadable.
// Revisions are looked at only after the number matched and if revisionList has entries.
int HW_Revision_Check_S0(const QStringList& list, const QString& moduleValue, const QString& label,
                         const QStringList& revisionList, const QString& moduleRevisions,
                         QString& errText, QString& infoText, QString& missingRevision)
{
    infoText.clear();
    missingRevision.clear();
    if (list.isEmpty()) {
        errText = LNG_Get_Text(2750) + label + LNG_Get_Text(2751);
        return 6;
    }
    auto info = [&]() {
        infoText = list.join(QStringLiteral(", "));
        if (!revisionList.isEmpty())
            infoText += QStringLiteral(" [") + revisionList.join(QStringLiteral(", ")) + QStringLiteral("]");
    };
    int result = 0;
    if (!list.contains(moduleValue)) {
        errText = LNG_Get_Text(2749) + label + (list.size() > 1 ? QStringLiteral("n") : QString())
            + QStringLiteral(":\r\n") + list.join(QStringLiteral(", "));
        result = 21;
    } else if (!revisionList.isEmpty()) {
        if (moduleRevisions.isEmpty()) {
            errText = LNG_Get_Text(2748);
            result = 6;
        } else {
            QStringList parsed;
            if (HW_Revision_List_Parse(moduleRevisions, parsed, errText) != 0) {
                result = 6;
            } else {
                for (const QString& rev : parsed) {
                    // Every revision of the module must be allowed; the first one that is not ends
                    // the search and is returned. The parsed items are upper case and the
                    // comparison is case-sensitive, so revisionList must hold upper case too.
                    if (!revisionList.contains(rev)) {
                        missingRevision = rev;
                        errText = LNG_Get_Text(2753) + parsed.join(QStringLiteral(", ")) + LNG_Get_Text(2754)
                            + rev + LNG_Get_Text(2755) + revisionList.join(QStringLiteral(", "))
                            + QStringLiteral(".");
                        result = 20;
                        break;
                    }
                }
            }
        }
    }
    // The info text is filled for success and failure alike, except when the list was empty.
    info();
    return result;
}
