// Module-test receiver and S19 merge figures: frames decoded per second into a grid (slider
// at 100: every new millisecond, and at 50: throttled to 500 ms per row) while recording
// into an SQLite log database, the write of 5,000 log rows, and the merge of two 1 MB files.
#include "moduletest/modtest_log_table.h"
#include "moduletest/modtest_receiver.h"
#include "flasher/s19tools/s19_merge.h"
#include "projectdb/dbaccess/db_connection.h"
#include "records/service_window_flags.h"
#include "shell/helpers/textfile.h"
#include "shell/prompt/prompt.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

using namespace kiv::moduletest;

namespace {

// Creates a database file, adds the log table through the program's own connection class and
// returns the path. A failure goes to stderr, and the path is returned all the same.
QString logDb(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "bench_raw");
        raw.setDatabaseName(path);
        raw.open();
        // SQLite writes nothing to a new file until a statement changes something. The small table
        // makes it a real database before DbConnection opens it.
        QSqlQuery(raw).exec("CREATE TABLE info (x INTEGER)");
        raw.close();
    }
    // Must come after the inner block: Qt warns about a connection still in use while a
    // QSqlDatabase object for it exists.
    QSqlDatabase::removeDatabase("bench_raw");
    kiv::db::DbConnection db;
    QString err;
    if (!db.open(path) || !createModtestLogTable(db, err))
        std::fprintf(stderr, "log database: %s\n", qPrintable(err + db.lastError().text));
    return path;
}

// Describes one block with the identifier 0x181 and eight signals of 8 bits. They start at bits 0,
// 8 and so on up to 56, so together they cover all 64 bits of a full frame.
ModtestTables tables()
{
    ModtestTables t;
    t.blocks.push_back({"B", 0x181, 1, "", "", 0});
    for (int k = 0; k < 8; ++k) {
        ModtestDp d;
        d.variable_Name = QStringLiteral("dp%1").arg(k);
        d.CAN_Block_Name = "B";
        d.bit_start = QString::number(k * 8);
        d.bit_length = "8";
        d.factor = 0.5;
        d.decimal_point = 1;
        d.unit = "u";
        t.dps.push_back(d);
    }
    return t;
}

// Feeds the given number of frames to the receiver as fast as it takes them, with a grid to show
// the values and a log to record them. The speed is the slider position that the receiver asks
// for.
void decodeRun(const QTemporaryDir& dir, int speed, int frames)
{
    // The speed is part of the name, so each run records into a fresh database.
    const QString path = logDb(dir, QStringLiteral("log_%1.db").arg(speed));
    QTableWidget grid(9, 2);
    grid.show();
    int written = 0, writes = 0;
    ModuleTestView v;
    // The first write to a cell creates its item, and later ones just change the text. setItem
    // hands the item to the table, which deletes it.
    v.setCell = [&](int row, const QString& text) {
        if (QTableWidgetItem* it = grid.item(row, 1))
            it->setText(text);
        else
            grid.setItem(row, 1, new QTableWidgetItem(text));
    };
    v.refreshSpeed = [speed] { return speed; };
    // Counts calls and rows on the way to the real writer, so the last line can show how the rows
    // were bundled. The writer's result is passed back to the receiver.
    v.writeLog = [&](const std::vector<Modultest_Log_Row>& rows, int32_t count) {
        QString err;
        ++writes;
        written += count;
        return writeModtestLogFile(path, rows, count, err);
    };
    // The view, the tables and the recording are in place before the first frame is forwarded.
    setModuleTestView(v);
    Modultest_Set_Tables(tables());
    Modultest_Start_Recording(0);
    gModtestActive = 1;
    CAN_Message m;
    // Has to equal the identifier of the block in tables(), so that the frames belong to it.
    m.ID = 0x181;
    m.LEN = 8;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < frames; ++i) {
        // Every byte differs from the one in the frame before, so no signal keeps its value. The
        // sum wraps at 256: i = 255 with k = 1 gives 0.
        for (int k = 0; k < 8; ++k)
            m.DATA[k] = uint8_t(i + k);
        Modultest_Forward_Msg(m);
        // Lets Qt handle events after every 64th frame, 1,875 times in 120,000 frames, so that
        // drawing the grid is part of the figure without a pass through the event loop for each
        // frame.
        if ((i & 63) == 0)
            QCoreApplication::processEvents();
    }
    // Comes before the clock is read, so whatever stopping takes is part of the time.
    Modultest_Stop_Recording();
    const double s = double(t.nsecsElapsed()) / 1e9;
    std::printf("receiver, slider %3d: %d frames in %.3f s = %.0f frames/s (limit >= 2000/s), %d rows logged in %d writes\n",
                speed, frames, s, frames / s, written, writes);
    // The view's functions refer to the grid, the path and the counters of this call, so the
    // module test is reset before these go out of scope.
    kiv::moduletest::resetModuleTest();
}

// Builds S2 records with 32 data bytes each, starting at the given address. The data bytes shift
// by one from line to line, so neighbouring lines differ.
QStringList s2Lines(uint32_t from, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        const uint32_t a = from + uint32_t(i) * 32;
        // The count byte covers what follows it: 32 data bytes, 3 address bytes and 1 checksum
        // byte, 36 in all or hex 24. The first application line therefore begins with S224E08000.
        QString body = QStringLiteral("%1%2").arg(32 + 4, 2, 16, QChar('0')).arg(a, 6, 16, QChar('0'));
        for (int k = 0; k < 32; ++k)
            body += QStringLiteral("%1").arg((i + k) & 0xFF, 2, 16, QChar('0'));
        body = body.toUpper();
        // The checksum is the complement of the low byte of the sum over count, address and data.
        // For the first application line the sum is 884, hex 374; its low byte is 74, and FF - 74
        // gives 8B.
        int sum = 0;
        for (int k = 0; k + 1 < body.size(); k += 2)
            sum += body.mid(k, 2).toInt(nullptr, 16);
        lines << "S2" + body + QStringLiteral("%1").arg(0xFF - (sum & 0xFF), 2, 16, QChar('0')).toUpper();
    }
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    // Must happen before QApplication is constructed, which loads the platform plugin. A value
    // from outside is respected.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir dir;

    decodeRun(dir, 100, 120000);
    decodeRun(dir, 50, 120000);

    // 5,000 rows in one write
    const QString path = logDb(dir, "flush.db");
    // The size matches the count passed to the writer below.
    std::vector<Modultest_Log_Row> rows(5000);
    for (int i = 0; i < 5000; ++i)
        rows[size_t(i)] = {i, "16.12.2026 04:00:00", "BLOCK", QStringLiteral("dp%1").arg(i % 8), QString::number(i), "u"};
    QString err;
    QElapsedTimer t;
    // Starts after the rows are built, so the figure holds the write alone.
    t.start();
    const int16_t r = writeModtestLogFile(path, rows, 5000, err);
    std::printf("log write: 5000 rows in %.1f ms, result %d (limit < 1000 ms, one transaction)\n",
                double(t.nsecsElapsed()) / 1e6, r);

    // two 1 MB files merged (HCS12X: S2 records)
    const QStringList bl = s2Lines(0xFFC000, 13800), appLines = s2Lines(0xE08000, 13800);
    const QString blPath = dir.filePath("bl.s19"), appPath = dir.filePath("app.s19"), outPath = dir.filePath("m.s19");
    Save_Textfile(blPath, &bl, 0);
    Save_Textfile(appPath, &appLines, 0);
    // The input files are already saved, so the time covers reading both, merging and writing the
    // result.
    t.restart();
    QStringList blRead, appRead, merged;
    Read_Textfile(blPath, blRead);
    Read_Textfile(appPath, appRead);
    Merge_S19_Lines(MERGE_HCS12X, blRead, appRead, merged);
    Save_Textfile(outPath, &merged, 0);
    std::printf("merge: %.2f MB + %.2f MB into %lld lines in %.1f ms (read, merge, write)\n",
                double(QFileInfo(blPath).size()) / (1 << 20), double(QFileInfo(appPath).size()) / (1 << 20),
                static_cast<long long>(merged.size()), double(t.nsecsElapsed()) / 1e6);
    return 0;
}
