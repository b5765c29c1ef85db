// Named stations for tests: one call sets up what a station has after its start, through
// the code the station runs (the settings file read at start, the order look-up and the
// article load from real SQLite stores), instead of fields set by hand. Every store they
// touch is a registered one, so kivtest::resetAllState() takes all of it back.
//
//     kivtest::profiles::flasherStation(dir.path());   (station_profiles_low.h)
//     const auto st = kivtest::profiles::productionStationVa(dir.path(), article);
//     const auto ed = kivtest::profiles::editorWithProject(dir.path());
#pragma once

#include "projectdb/dbaccess/db_catalogue.h"
#include "tests/common/station_profiles_low.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

namespace kivtest::profiles {

// Column values of one table row by column name (the record member of the same name).
using Row = std::vector<std::pair<QString, QVariant>>;
// base with each column of changes replaced, or added when base lacks it.
Row merged(Row base, const Row& changes);

// What an editor station's installation holds for its product: the data folder's databases
// (CAN_DP.MDB and IO_DEF_<product>.MDB of these layout versions, the product's controller,
// revision and drawing number) and the templates of its family at that library version.
struct EditorProduct {
    QString product = QStringLiteral("TEST");
    int16_t family = 4;                         // the product's controller (MCU_TYP)
    QString revision = QStringLiteral("A");     // its hardware revision
    QString drawingNumber = QStringLiteral("1.100.200.01");
    int canVersion = kiv::db::kCanDpTemplateVersion;  // CAN_DP.MDB of the data folder (one bus, CAN_BUS_0)
    int ioVersion = kiv::db::kIoDefTemplateVersion;   // IO_DEF_<product>.MDB of the data folder
    int libraryVersion = 40;                    // the templates' Library_Version
    QString name = QStringLiteral("proj");      // the free part of the project name
};

struct EditorStation {
    QString folder;        // the program folder
    QString dataFolder;    // its data folder (DATA), where the editors look for the product
    QString settingsFile;
    QString projectName;   // <product>_<revision>_<name>, as the new-project dialog names it
    QString project;       // the project folder below the projects root
    QString canDb;         // the project's CAN database
    QString ioDb;          // the project's I/O definition database
    int16_t opened = -1;   // 0: the project is open afterwards
};
// A graphical-programming station with a new project open: the program names and folders
// of its start in folder (Init_Eagle_Module), the installation of the product, a settings
// file naming the product and no EAGLE installation read by Read_Config (the product list
// from the data folder), the language (LNG_Init); the project made by the new-project
// dialog's OK handler from the templates and opened by it through the graphical-programming
// window's open (databases loaded, library checked, sources written), without building that
// window. Called again on the same folder, the installation is made anew and a further
// project is made and opened.
EditorStation editorWithProject(const QString& folder, const EditorProduct& product = {});
// The station's project opened again as the program opens a project by its name (after a
// test changed its databases): the open's answer, 0 opened.
int16_t reopenProject(const EditorStation& station);
// Takes the named sources out of the open project's src folder, so that what a later run
// writes shows; the files src keeps.
QStringList removeProjectSources(const QStringList& files);
// The files of the open project's src folder that are not in kept.
QStringList projectSourcesNotIn(const QStringList& kept);

// The order a production station loads and what its stores hold for it.
struct Order {
    QString number;                 // ANR
    int32_t quantity = 0;           // MENG_1 of the order cache
    QString shortText;              // KTXT
    Row article;                    // Verkaufsartikel row (VA orders; its number is the order's MNR)
    Row part;                       // Werksdaten row
    std::vector<int32_t> programmed;  // serials logged as programmed in this order (VA)
    std::vector<int32_t> logged;      // serials logged with their factory data in this order (FA)
    QString logStore;               // a log store setting to use instead of a new one
};

struct ProductionProfile {
    QString folder;
    QString factoryFile;  // the factory store (Werksdatenbank)
    QString logFile;      // the programming and test log store (Logdatenbank)
    QString cacheFile;    // the order cache (SqlServerKiv)
    int16_t lookUp = -1;  // the order look-up's answer (0: from the cache)
    int16_t load = -1;    // Load_Article_Data's answer (0: loaded)
    QString error;        // why the look-up or the load failed
    bool loaded() const { return lookUp == 0 && load == 0; }
};

// The factory store of a station: the part-number and article rows in a new SQLite file
// built from the schema, named KIV_Moduldaten.db in folder; set as Werksdatenbank.
QString factoryStore(const QString& folder, const std::vector<Row>& parts, const std::vector<Row>& articles);

// A production station in VA mode with the order loaded as the order intake loads it: the
// factory store with the article and its part, an empty log store with the programmed
// runs, the order cache with the order; the language German; the order looked up, then
// the article loaded (gVA, and the part's factory data in gFA).
ProductionProfile productionStationVa(const QString& folder, const Order& order);
// The same in FA mode: the order's part number is the order's MNR; the intake's copy of
// the order into gFA, then the part loaded with its log counts.
ProductionProfile productionStationFa(const QString& folder, const Order& order);

// The rows the sequencer tests start from: part 100000 "Platine 0" of type 3 with the
// factory bootloader identifier at 250 kbit/s, and the article VA500000 for it,
// parametrise only, with its own identifier at 500 kbit/s.
Row sequencerPart();
Row sequencerArticle();
// Order VA261234 of 5 pieces for sequencerArticle() on sequencerPart(), 3 of them programmed.
Order sequencerVaOrder();
// Order FA250001 of 4 pieces for sequencerPart() (the store keeps sequencerArticle() too).
Order sequencerFaOrder();

} // namespace kivtest::profiles
