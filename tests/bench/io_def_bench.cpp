// The I/O definition tables: 300 port, 100 analog, 50 PWM and 200 common rows loaded and
// saved; 500 variant rules applied over 300 pins; a variant database with the take-over.
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/analog_pin_def.h"
#include "projectdb/common_pin_def.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projectdb/dbaccess/save_chain.h"
#include "projectdb/index_tables.h"
#include "projectdb/io_def_variant.h"
#include "projectdb/port_pin_def.h"
#include "projectdb/project_db.h"
#include "projectdb/project_recordsets.h"
#include "projectdb/pwm_pin_def.h"
#include "projectdb/varianten_def.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double msSince(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Takes its own copy, so sorting leaves the caller's order alone. Five figures give index 2, the
// middle one; an even number would give the upper of the two middle ones. The list must not be
// empty, since index 0 would then be out of range.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Puts the four pin tables and their counts into one known state. It clears each list first, so it
// can be called again before every timed round, and each round starts from the same rows whatever
// the previous one did to them. The variant rules and the databases are not touched.
void fillTables()
{
    gPORT_PIN_DEF.clear();
    for (int i = 0; i < 300; ++i) {
        PORT_PIN_DEF_STR p;
        p.name = QStringLiteral("DIO_%1").arg(i);
        // Pin 299 gives 299 / 8 = 37, then 37 % 20 = 17, which is PORT_R, with bit 3. Port and bit
        // pairs repeat after 160 pins, while the names stay unique.
        p.port = QStringLiteral("PORT_%1").arg(QChar(u'A' + i / 8 % 20));
        p.bit = QString::number(i % 8);
        p.direction = i < 150 ? QStringLiteral("PD_IN") : QStringLiteral("PD_OUT");
        p.pullup = p.int_edge = QStringLiteral("DONT_CARE");
        p.pull_enable = QStringLiteral("PE_OFF");
        p.int_enable = QStringLiteral("PI_OFF");
        p.value = p.hi_entprell_cnt = p.lo_entprell_cnt = p.multiplex_type = QStringLiteral("0");
        p.visible = -1;
        p.Steckerpin = QStringLiteral("X1.%1").arg(i);
        gPORT_PIN_DEF.push_back(p);
    }
    gPORT_PIN_DEF_Count = 300;
    gANALOG_PIN_DEF.clear();
    for (int i = 0; i < 100; ++i) {
        ANALOG_PIN_DEF_STR a;
        a.name = QStringLiteral("AIN_%1").arg(i);
        a.adc_channel = QString::number(i);
        a.direction = QStringLiteral("PD_IN");
        a.min = a.max = a.entprell_cnt = a.multiplex_type = a.parameter_1 = a.parameter_2 = a.samples = QStringLiteral("0");
        a.error_filter = QStringLiteral("ERR_OFF");
        a.visible = -1;
        a.adc_max = 5000;
        a.Toleranz = 10;
        gANALOG_PIN_DEF.push_back(a);
    }
    gANALOG_PIN_DEF_Count = 100;
    gPWM_PIN_DEF.clear();
    for (int i = 0; i < 50; ++i) {
        PWM_PIN_DEF_STR w;
        w.name = QStringLiteral("PWM_%1").arg(i);
        w.timer_channel = QString::number(i);
        w.init = w.adc_active = QStringLiteral("1");
        w.digout_index = QStringLiteral("0");
        w.visible = -1;
        gPWM_PIN_DEF.push_back(w);
    }
    gPWM_PIN_DEF_Count = 50;
    gCOMMON_PIN_DEF.clear();
    for (int i = 0; i < 200; ++i) {
        COMMON_PIN_DEF_STR c;
        c.Pin_Type = QString::number(i % 10);
        // The variant rules in main address common rows by this name, so it has to stay unique and
        // keep its form; the type above repeats every ten rows.
        c.Pin_Type_Name = QStringLiteral("PIN_%1").arg(i);
        c.Steckerpin = QStringLiteral("X2.%1").arg(i);
        gCOMMON_PIN_DEF.push_back(c);
    }
    gCOMMON_PIN_DEF_Count = 200;
}

// Saves the four pin tables as one chain on the I/O definition connection, which must be open
// already. Each save runs even if an earlier one failed; the chain collects their results, and
// finish gives the single one that callers compare with 0. Saves belong between begin and finish.
int16_t saveAll()
{
    kiv::db::SaveChain chain({&gConn_IODEF});
    chain.begin();
    chain.note(DB_ADO_Save_PORT_PIN_DEF_STR());
    chain.note(DB_ADO_Save_ANALOG_PIN_DEF_STR());
    chain.note(DB_ADO_Save_PWM_PIN_DEF_STR());
    chain.note(DB_ADO_Save_COMMON_PIN_DEF_STR());
    return chain.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Installed before any database work, because the failure messages below take their text from
    // what it recorded.
    kivtest::installProcedureErrorRecorder();
    kiv::prompt::setScriptedHandler([](const kiv::prompt::Request& r) { return kiv::prompt::defaultAnswer(r); });
    kiv::shell::fillMcuFamilyNames();
    kivtest::profiles::language(2);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IO_DEF_BENCH.MDB"));
    QString error;
    if (!kiv::db::createCatalogueDatabase(path, kiv::db::DbKind::IoDef, 33, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    fillTables();
    // The first save puts the rows into the new database, so the timed rounds below load full
    // tables. The connection is closed afterwards because each round opens the file itself.
    if (DB_ADO_Open_IODEF(path) != 0 || saveAll() != 0) {
        std::fprintf(stderr, "fixture save failed: %s\n", qPrintable(kivtest::lastProcedureError()));
        return 1;
    }
    DB_ADO_Close_CANDP_IODEF();

    std::vector<double> load, save;
    // Each round is a complete cycle: open, read, save what was just read, close. The load figure
    // includes opening the file, the save figure does not include closing it.
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        // Opening and reading happen inside this condition, so it is the timed work itself and not
        // just a check. The two counts reject a load that reports success but brings another
        // number of rows.
        if (DB_ADO_Open_IODEF(path) != 0 || DB_ADO_Read_All_IODEF() != 0 || gPORT_PIN_DEF_Count != 300 ||
            gCOMMON_PIN_DEF_Count != 200) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(kivtest::lastProcedureError()));
            return 1;
        }
        load.push_back(msSince(t));
        t.restart();
        const int16_t s = saveAll();
        save.push_back(msSince(t));
        // Closed before the save result is looked at, so the connection does not stay open on the
        // failure path either.
        DB_ADO_Close_CANDP_IODEF();
        if (s != 0) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
    }
    std::printf("I/O definition tables, 300 port + 100 analog + 50 PWM + 200 common rows: load median %.1f ms (target < 100 ms), "
                "save median %.1f ms (target < 300 ms)\n",
                median(load), median(save));

    // 500 rules over the 300 port pins, the analog pins and the module row.
    std::vector<double> rules;
    // The connection was closed above, so the rows for the rules come from fillTables. Refilling
    // the tables and building the rules stay outside the timed part.
    for (int round = 0; round < 5; ++round) {
        fillTables();
        gVARIANTEN_DEF.clear();
        for (int i = 0; i < 500; ++i) {
            VARIANTEN_DEF_STR r;
            r.TNR = QStringLiteral("P-100");
            // A hundred rules of each kind. Rows repeat within a kind: for case 0, i = 0 gives
            // DIO_299, i = 295 gives DIO_4, and i = 300 gives DIO_299 again, so 60 different pins
            // are named, from the end of the table towards its start. Case 2 names 20 analog pins
            // five times each. The default case leaves Zeile empty and gives the same column a new
            // value each time, from T4 to T499.
            switch (i % 5) {
            case 0: r.Tabelle = QStringLiteral("PORT_PIN_DEF"); r.Zeile = QStringLiteral("DIO_%1").arg(299 - i % 300); r.Spalte = QStringLiteral("value"); r.Wert = QStringLiteral("1"); break;
            case 1: r.Tabelle = QStringLiteral("PORT_PIN_DEF"); r.Zeile = QStringLiteral("DIO_%1").arg(i % 300); r.Spalte = QStringLiteral("visible"); r.Wert = QStringLiteral("0"); break;
            case 2: r.Tabelle = QStringLiteral("ANALOG_PIN_DEF"); r.Zeile = QStringLiteral("AIN_%1").arg(i % 100); r.Spalte = QStringLiteral("adc_max"); r.Wert = QStringLiteral("3300"); break;
            case 3: r.Tabelle = QStringLiteral("COMMON_PIN_DEF"); r.Zeile = QStringLiteral("PIN_%1").arg(i % 200); r.Spalte = QStringLiteral("Steckerpin"); r.Wert = QStringLiteral("LINK_PIN_0"); break;
            default: r.Tabelle = QStringLiteral("MCU_HW_DEF"); r.Spalte = QStringLiteral("HW_Typ"); r.Wert = QStringLiteral("T%1").arg(i); break;
            }
            gVARIANTEN_DEF.push_back(r);
        }
        gVARIANTEN_DEF_Count = 500;
        QString message;
        QElapsedTimer t;
        t.start();
        // The number passed is the one every rule above carries, so no rule drops out for
        // belonging to another one.
        const int16_t s = DB_ADO_Check_VARIANTEN_DEF(QStringLiteral("P-100"), QStringLiteral("C"), message, true, false, QString());
        rules.push_back(msSince(t));
        if (s != 0) {
            std::fprintf(stderr, "rules failed: %s\n", qPrintable(message));
            return 1;
        }
    }
    std::printf("500 variant rules over 300 port pins: median %.1f ms (target < 100 ms)\n", median(rules));

    // A fresh copy made the variant of a drawing number, with the user's pin data carried in.
    gZNR_TNR = {ZNR_TNR_DEF_STR{QStringLiteral("Z-1"), QStringLiteral("P-100"), {}, {}}};
    // The entry pairs Z-1 with P-100. The variant call below is given only Z-1, while the rules
    // are filed under P-100, so both must be in the database.
    gZNR_TNR_Count = 1;
    // Stores the rules of the last round and the number pair in the file that is copied below. The
    // pin rows are already in it from the earlier saves.
    if (DB_ADO_Open_IODEF(path) != 0 || DB_ADO_Save_VARIANTEN_DEF_STR() != 0 || DB_ADO_Save_ZNR_TNR_DEF_STR() != 0) {
        std::fprintf(stderr, "rules save failed\n");
        return 1;
    }
    DB_ADO_Close_CANDP_IODEF();
    std::vector<double> variant;
    for (int i = 0; i < 3; ++i) {
        const QString fresh = dir.filePath(QStringLiteral("v%1/IO_DEF_BENCH.MDB").arg(i));
        // QFile::copy neither creates folders nor overwrites an existing file. A folder per round
        // meets both conditions and lets each copy keep the same file name.
        QDir().mkpath(dir.filePath(QStringLiteral("v%1").arg(i)));
        QFile::copy(path, fresh);
        // These rows in memory play the part of the user's data to be carried over: 300 + 100 + 50
        // + 200 makes the 650 in the printed line.
        fillTables();
        QElapsedTimer t;
        t.start();
        const int16_t s = kiv::projectdb::createVariantKeepingUserData(fresh, QStringLiteral("md5"), QStringLiteral("Z-1"), QStringLiteral("B"));
        variant.push_back(msSince(t));
        if (s != 0) {
            std::fprintf(stderr, "variant failed: %s\n", qPrintable(kivtest::lastProcedureError()));
            return 1;
        }
    }
    std::printf("variant database plus take-over of 650 rows: median %.1f ms (no limit given)\n", median(variant));
    return 0;
}
