// Figures of the symbol-file writer and reader: 2,000 messages with 10,000 signals in both
// formats, each written, then read back.
#include "graph/editors/sym/sym_export.h"
#include "graph/editors/sym/sym_import.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "shell/prompt/prompt.h"
#include "tests/common/recorders.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// 2,000 blocks of 8 bytes, 5 signals each; every tenth message multiplexed in two blocks.
void fillTables()
{
    // Emptied first because this runs once per format and the previous import has left its own
    // rows here.
    gCAN_Block.clear();
    gCAN_DP.clear();
    for (int i = 0; i < 2000; ++i) {
        CAN_BLOCK_STR b;
        // Blocks 8 and 9 of each ten become one message: i = 18 and i = 19 both give message 18,
        // named MSG_18_M8 and MSG_18_M9. The 2,000 blocks thus make 1,800 distinct messages.
        const bool mux = i % 10 >= 8;
        const int message = mux ? i - i % 10 + 8 : i;
        b.name = mux ? QStringLiteral("MSG_%1_M%2").arg(message).arg(i % 10) : QStringLiteral("MSG_%1").arg(i);
        // Message 999 gives 0x4e7, which still fits an 11-bit identifier; from 1000 on the 29-bit
        // range starting at 0x18ff03e8 is used. The extended flag below must switch at the same
        // limit.
        b.can_id = QStringLiteral("0x%1").arg(message < 1000 ? message + 0x100 : message + 0x18FF0000, 0, 16);
        b.can_id_extended = message < 1000 ? "0" : "1";
        // Both halves of a multiplexed message must go the same way, so the odd half is forced to
        // the even one's value.
        b.send = i % 2 == 0 || mux ? "1" : "0";
        b.can_bus = QStringLiteral("CAN_BUS_%1").arg(message % 3);
        b.data_length = "8";
        b.send_Period_ms_max = "100";
        b.mux_start = mux ? "0" : "0";
        b.mux_length = mux ? "8" : "0";
        b.mux_val = QString::number(i % 10);
        gCAN_Block.push_back(b);
        for (int s = 0; s < 5; ++s) {
            CAN_DP_STR d;
            d.variable_Name = QStringLiteral("SIG_%1_%2").arg(i).arg(s);
            d.CAN_Block_Name = b.name;
            // Byte 0 stays free for the 8-bit multiplexer. Signals 0 to 3 start at bits 8, 19, 30
            // and 41 and end at bit 51, clear of the last byte that signal 4 takes.
            d.bit_start = QString::number(8 + s * 11);
            d.bit_length = "11";
            d.datatype = s % 2 ? "SIGNED" : "UNSIGNED";
            d.is_signed = s % 2;
            d.dataformat = s == 4 ? 1 : 0;
            if (s == 4) { // Motorola: the last byte, left to right
                d.bit_start = "56";
                d.bit_length = "8";
            }
            d.factor = s == 0 ? 0.1 : 1;
            d.decimal_point = s == 0 ? 1 : 0;
            d.offset = s == 2 ? -40 : 0;
            d.unit = s == 1 ? "km/h" : "";
            d.output_format = s == 3 ? "HEX" : "DEC";
            gCAN_DP.push_back(d);
        }
    }
    // The counts are kept apart from the lists and have to follow each refill. 10,000 signals fit
    // in 16 bits; more than 32,767 would not.
    gCAN_Block_Count = int16_t(gCAN_Block.size());
    gCAN_DP_Count = int16_t(gCAN_DP.size());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kivtest::profiles::language(2);
    gMcuFamilyIndex = 4;
    kivtest::installPromptRecorder();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    QTemporaryDir dir;
    for (int16_t format : {int16_t(0), int16_t(1)}) {
        // Refilled before the clock starts, so both formats export the same tables and the filling
        // is not measured.
        fillTables();
        const QString path = dir.filePath(format == 0 ? "bench31.sym" : "bench50.sym");
        QElapsedTimer t;
        t.start();
        const int16_t exported = ExportSymFile(path, format);
        const qint64 exportMs = t.elapsed();
        t.restart();
        const int16_t imported = loadSymFile(path);
        const qint64 importMs = t.elapsed();
        // The counts are read after the import, so they show what came back from the file and not
        // what was written. The limit is only printed; exceeding it does not change the exit code.
        std::printf("format %s, 2000 messages, 10000 signals: export %lld ms (status %d), import %lld ms (status %d, "
                    "%d blocks, %d signals read) (limit 500 ms each)\n",
                    format == 0 ? "3.1" : "5.0", (long long)exportMs, exported, (long long)importMs, imported,
                    int(gCAN_Block_Count), int(gCAN_DP_Count));
    }
    std::printf("boxes shown: %d\n", int(kivtest::promptHistory().size()));
    return 0;
}
