/*
 * Builds complete stations in a folder by writing real stores and settings and then calling the
 * program's own start, look-up and load code. A production station goes through stores(), lookUp()
 * and the article load; an editor station through the program start, the installation's databases,
 * the settings file and the new-project dialog. Results are passed on through the program's
 * globals, which the returned structs partly copy, so a later station replaces the earlier one's
 * settings. Failed set-up steps are mostly reported as non-fatal test failures, and the set-up
 * goes on.
 */
#include "tests/common/station_profiles.h"

#include "production/orders/order_intake.h"

#include "factorydb/store/station_info.h"
#include "graph/eagle_module.h"
#include "graph/graph_globals.h"
#include "graph/controller/graph_window_api.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/dbaccess/db_catalogue.h"
#include "projects/newproject/project_name_form.h"
#include "tests/common/project_templates.h"
#include "factorydb/verkaufsartikel_read.h"
#include "production/station/article_data.h"
#include "records/production_globals.h"
#include "windows/main/wiring.h"
#include "shell/settings/settings_file.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"
#include "shell/settings/settings_read.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"
#include "tests/common/raw_sql.h"
#include "tests/common/sql_script.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kivtest::profiles {

namespace {

// The form in which the database settings name an SQLite file: "/tmp/a.db" becomes
// "sqlite:/tmp/a.db".
QString sqliteSetting(const QString& file) { return QStringLiteral("sqlite:") + file; }

// A new SQLite file from a schema script of the source tree; false (and the test fails) when
// a statement fails.
bool newStore(const QString& file, const char* schema)
{
    // A file left by an earlier call on the same folder would make the schema meet its own tables
    // and old rows.
    QFile::remove(file);
    const bool ok = runSqlOnFile(file, sqlScriptOf(QString::fromLatin1(schema)));
    EXPECT_TRUE(ok) << "schema " << schema << " on " << file.toStdString();
    return ok;
}

// Builds one parameterised INSERT from the row: {A: 1, B: 2} for table T gives INSERT INTO "T"
// ("A", "B") VALUES (?, ?) with 1 and 2 bound in that order. Names go into the text as they are,
// so they must not contain a double quote. The row needs at least one column, as an empty column
// list is not valid SQL.
bool insertRow(RawSql& db, const QString& table, const Row& row)
{
    QStringList columns, marks;
    QVariantList values;
    for (const auto& [column, value] : row) {
        columns << QLatin1Char('"') + column + QLatin1Char('"');
        marks << QStringLiteral("?");
        values << value;
    }
    const bool ok = db.exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                            values);
    EXPECT_TRUE(ok) << table.toStdString() << ": " << db.lastError().toStdString();
    return ok;
}

// The first entry of that name wins; a missing column gives an invalid QVariant, whose toString()
// is empty.
QVariant valueOf(const Row& row, const char* column)
{
    for (const auto& [c, v] : row)
        if (c == QLatin1String(column))
            return v;
    return {};
}

// The stores of a station with the order: factory store, log store with the programmed
// runs, order cache with the order row naming mnr.
ProductionProfile stores(const QString& folder, const Order& order, const QString& mnr)
{
    ProductionProfile st;
    st.folder = folder;
    QDir().mkpath(folder);
    // The part row is always inserted, so an order needs one even in VA mode; the article row is
    // left out when it is empty.
    st.factoryFile = factoryStore(folder, {order.part}, order.article.empty() ? std::vector<Row>{} : std::vector<Row>{order.article});

    st.logFile = QDir(folder).filePath(QStringLiteral("KIV_Logdaten.db"));
    // A given log store is used as it stands: no file is made, logFile stays empty, and the
    // order's programmed and logged serials are not written anywhere.
    if (!order.logStore.isEmpty()) {
        st.logFile.clear();
        gLogdatenbank_Path = order.logStore;
    } else if (newStore(st.logFile, "factorydb/schema/log_sqlite.sql")) {
        RawSql log(st.logFile);
        // The log rows are dated one day before the store's own clock, so they lie in the past for
        // code that reads the same clock.
        const QString day = kiv::factorydb::store::now().addDays(-1).toString(Qt::ISODate);
        // One row per serial: 11, 12 and 13 give three "Programmieren" rows under the order's
        // number and mnr. The loop below differs only in the test kind, "Manuell".
        for (int32_t serial : order.programmed)
            insertRow(log, QStringLiteral("Baugruppen"),
                      {{"TNR", mnr}, {"ANR", order.number}, {"TestArt", "Programmieren"}, {"IDNR", serial},
                       {"Retest", 0}, {"Pruefdatum", day}});
        for (int32_t serial : order.logged)
            insertRow(log, QStringLiteral("Baugruppen"),
                      {{"TNR", mnr}, {"ANR", order.number}, {"TestArt", "Manuell"}, {"IDNR", serial},
                       {"Retest", 0}, {"Pruefdatum", day}});
        gLogdatenbank_Path = sqliteSetting(st.logFile);
    }

    st.cacheFile = QDir(folder).filePath(QStringLiteral("KIV_Auftraege.db"));
    if (newStore(st.cacheFile, "factorydb/schema/order_cache_sqlite.sql")) {
        RawSql cache(st.cacheFile);
        // The look-up finds the order through this row; its MNR ties the order to the article (VA)
        // or to the part (FA), so it must equal the number in the factory store.
        insertRow(cache, QStringLiteral("tb_TEVARIN"),
                  {{"MNR", mnr}, {"ANR", order.number}, {"MENG_1", order.quantity}, {"KOMM", QString()},
                   {"Datum", kiv::factorydb::store::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
                   {"KTXT", order.shortText}, {"AP", QStringLiteral("AP-10")}, {"Klischee", QString()}});
    }
    gSqlServerKiv = sqliteSetting(st.cacheFile);
    language(1);
    // the production bindings of the program's start (the article load's log reads among them)
    kiv::wiring::wireProduction();
    kiv::wiring::wireSequencer();
    return st;
}

// The order look-up of the intake on gVA.Auftrag (ANR given).
void lookUp(ProductionProfile& st, const Order& order)
{
    // The order number is the look-up's input. The OK flag and the count are cleared first, so
    // that values left by an earlier order cannot pass for this one's result.
    gVA.Auftrag.ANR = order.number;
    gVA.Auftrag.Auftrag_OK = 0;
    gVA.Programmed_Count = 0;
    QString err;
    st.lookUp = DB_ADO_Produktion_Read_Verkaufsartikel(2, gVA, QStringLiteral("0"), err);
    // An answer of 0 alone does not prove that the order was found. Without the OK flag it is
    // turned into 3 with a text of its own, so that loadedStation stops before the load.
    if (st.lookUp == 0 && gVA.Auftrag.Auftrag_OK != 1) {
        st.lookUp = 3;
        err = QStringLiteral("order ") + order.number + QStringLiteral(" not in the cache");
    }
    st.error = err;
}

} // namespace

// Keeps the order of base and appends new columns at the end: {A: 1, B: 2} with changes {B: 3, C:
// 4} gives {A: 1, B: 3, C: 4}. When changes names a column twice, the later value stays.
Row merged(Row base, const Row& changes)
{
    for (const auto& [column, value] : changes) {
        bool found = false;
        for (auto& [c, v] : base)
            if (c == column) {
                v = value;
                found = true;
            }
        if (!found)
            base.emplace_back(column, value);
    }
    return base;
}

// The steps depend on each other: the program path must be set before the start derives the
// folders from it, the databases and settings must exist before Read_Config, and the language and
// window bindings must stand before the dialog runs. The project is read back from the globals the
// dialog leaves behind.
EditorStation editorWithProject(const QString& folder, const EditorProduct& product)
{
    EditorStation st;
    st.folder = folder;
    QDir().mkpath(folder);
    // the program in the folder; its start sets the program, data and graph folders
    kiv::shell::setProgramNames(QStringLiteral("KIV_Tevarin"));
    kiv::shell::setProgramFilePath(QDir(folder).filePath(QStringLiteral("KIV_Tevarin")));
    gErrorHandlersOn = true;
    Init_Eagle_Module();
    st.dataFolder = gDataPath;

    // what the installation brings: the family's templates, the projects root, the data
    // folder's databases of the product
    EXPECT_TRUE(writeFamilyTemplates(gGraphBasePath + QStringLiteral("/_code"), product.family, product.libraryVersion));
    QDir().mkpath(gProjectPath);
    QDir().mkpath(gDataPath);
    QString error;
    const QString ioName = QStringLiteral("IO_DEF_") + product.product + QStringLiteral(".MDB");
    // Both databases are made anew, so a second call on the same folder does not inherit rows or a
    // layout version from the first.
    QFile::remove(gDataPath + QStringLiteral("/CAN_DP.MDB"));
    QFile::remove(gDataPath + u'/' + ioName);
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(gDataPath + QStringLiteral("/CAN_DP.MDB"), kiv::db::DbKind::CanDp,
                                                 product.canVersion, error))
        << error.toStdString();
    EXPECT_TRUE(kiv::db::createCatalogueDatabase(gDataPath + u'/' + ioName, kiv::db::DbKind::IoDef, product.ioVersion, error))
        << error.toStdString();
    {
        // the template's bus: CAN_BUS_0 at 125 kbit/s, in the columns its layout has
        RawSql can(gDataPath + QStringLiteral("/CAN_DP.MDB"));
        // The columns depend on the layout version asked for, and an INSERT naming a missing one
        // would fail. The row is therefore cut down to the columns present; without the table the
        // list is empty and nothing is inserted.
        const QStringList columns = can.column(QStringLiteral("SELECT name FROM pragma_table_info('CAN_BAUDRATE')"));
        Row bus;
        for (const auto& [column, value] :
             Row{{"Baudrate", "125kBit"}, {"activ", 1}, {"Jump_Width", 1}, {"Prescaler", 4}, {"Time_Segment1", 5},
                 {"Time_Segment2", 2}, {"Comment", ""}, {"can_bus_id", "CAN_BUS_0"}, {"gw_input", 0}, {"Clock_Source", 0}})
            if (columns.contains(column))
                bus.emplace_back(column, value);
        if (!columns.isEmpty())
            insertRow(can, QStringLiteral("CAN_BAUDRATE"), bus);
    }
    {
        // The name table must be filled before it is indexed below; product.family has to be a
        // valid index into it.
        kiv::shell::fillMcuFamilyNames();
        RawSql io(gDataPath + u'/' + ioName);
        // There is no WHERE, so each row of MCU_HW_DEF gets the product's controller and revision.
        EXPECT_TRUE(io.exec(QStringLiteral("UPDATE MCU_HW_DEF SET MCU_TYP = ?, HW_Version = ?"),
                            {gMcuFamilyNames[size_t(product.family)], product.revision}))
            << io.lastError().toStdString();
        EXPECT_TRUE(io.exec(QStringLiteral("INSERT INTO ZNR_TNR_DEF (ZNR, TNR, Description) VALUES (?, ?, ?)"),
                            {product.drawingNumber, QStringLiteral("T100"), product.product}))
            << io.lastError().toStdString();
    }

    // a portable settings file naming the product, without EAGLE installations
    QFile f(QDir(folder).filePath(gIniFileName));
    // For the default product the text starts with "[Eagle]" and "Product=TEST". EagleInstallRoots
    // points to an "eagle" folder that is not created here.
    const QByteArray settings = "[Eagle]\r\nProduct=" + product.product.toUtf8() + "\r\nEagleInstallRoots="
                                + QDir(folder).filePath(QStringLiteral("eagle")).toUtf8() + "\r\nZnr="
                                + product.drawingNumber.toUtf8() + "\r\n";
    EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(settings) == settings.size()) << f.fileName().toStdString();
    // QFile buffers its writes; closing puts the text on disk before Read_Config reads it.
    f.close();
    Read_Config();
    LNG_Init();
    st.settingsFile = INI_File_Path();

    // the dialog's calls of the graphical-programming window, as the program binds them
    kiv::wiring::wireNewProjectWindows();
    kiv::newproject::ProjectNameForm dialog;
    bool unloaded = false;
    // Stands in for closing the form. The flag shows below whether the OK handler accepted the
    // name and got as far as unloading.
    dialog.unload = [&unloaded] { unloaded = true; };
    dialog.Form_Load();
    dialog.Form_Activate();
    // Set after load and activation, so that neither handler can overwrite the name, and before
    // OK, which uses it.
    dialog.c.tbProjectName = product.name;
    dialog.OKButton_Click();
    EXPECT_TRUE(unloaded) << "the new-project dialog stayed open";
    st.projectName = gProjectName;
    st.project = gProjectFolder;
    st.canDb = QDir(st.project).filePath(QStringLiteral("CAN_DP.MDB"));
    st.ioDb = QDir(st.project).filePath(ioName);
    // Taken from the global flag, so 1 only says that no project is open, not why.
    st.opened = gProjectOpen ? 0 : 1;
    return st;
}

// Passes on nothing but the name; the folders come from the globals, so the station must still be
// the current one.
int16_t reopenProject(const EditorStation& station) { return kiv::graphwin::OpenProject(station.projectName); }

QStringList removeProjectSources(const QStringList& files)
{
    const QString src = gProjectFolder + QStringLiteral("/src/");
    // A name that is not there is passed over without an error, as the result of the removal is
    // not looked at.
    for (const QString& f : files)
        QFile::remove(src + f);
    return QDir(src).entryList(QDir::Files, QDir::Name);
}

QStringList projectSourcesNotIn(const QStringList& kept)
{
    QStringList out;
    for (const QString& f : QDir(gProjectFolder + QStringLiteral("/src")).entryList(QDir::Files, QDir::Name))
        if (!kept.contains(f))
            out << f;
    return out;
}

QString factoryStore(const QString& folder, const std::vector<Row>& parts, const std::vector<Row>& articles)
{
    const QString file = QDir(folder).filePath(QStringLiteral("KIV_Moduldaten.db"));
    if (newStore(file, "factorydb/schema/factory_sqlite.sql")) {
        RawSql db(file);
        for (const Row& r : parts)
            insertRow(db, QStringLiteral("Werksdaten"), r);
        for (const Row& r : articles)
            insertRow(db, QStringLiteral("Verkaufsartikel"), r);
    }
    // Set even when the schema failed; the test has then already been marked as failed by
    // newStore.
    gWerksdatenbank_Path = sqliteSetting(file);
    return file;
}

namespace {
// The stores of the order's station in the mode (0 VA, 1 FA), the order looked up as the
// intake looks it up, then what the intake does between look-up and load, then the load.
template <class BeforeLoad>
ProductionProfile loadedStation(const QString& folder, const Order& order, const QString& number, int16_t mode,
                                BeforeLoad beforeLoad)
{
    // number is written to the order cache as MNR and to the log rows as TNR. The stores come
    // first, because they set the database settings the look-up and the load work with.
    ProductionProfile st = stores(folder, order, number);
    gFA_Mode = mode;
    lookUp(st, order);
    // load keeps its -1 here, so loaded() is false and error still holds the look-up's text.
    if (st.lookUp != 0)
        return st;
    // Called only now because the key comes from globals that the look-up, or the intake's copy
    // after it, has filled.
    const QString key = beforeLoad();
    QString err;
    st.load = Load_Article_Data(key, mode, err);
    st.error = err;
    return st;
}
} // namespace

ProductionProfile productionStationVa(const QString& folder, const Order& order)
{
    // For sequencerVaOrder() the number is "VA500000". The load key is not this value but the MNR
    // the look-up brought back, trimmed, so the way through the cache is tested too.
    return loadedStation(folder, order, valueOf(order.article, "VA_Artikelnummer").toString(), 0,
                         [] { return gVA.Auftrag.MNR.trimmed(); });
}

ProductionProfile productionStationFa(const QString& folder, const Order& order)
{
    // For sequencerFaOrder() the number is "100000". The order must be taken into gFA before its
    // Teilenummer can serve as the load key.
    return loadedStation(folder, order, valueOf(order.part, "Teilenummer").toString(), 1, [] {
        kiv::production::takeOrderIntoFactoryData(false);
        return gFA.Teilenummer;
    });
}

Row sequencerPart()
{
    // The bootloader identifier is a number here (0x1FFFFFF0 is 536870896), whereas the article
    // row holds its own as text.
    return {{"Teilenummer", "100000"},     {"Bezeichnung", "Platine 0"},
            {"Geraetetypnummer", 3},       {"Baudrate", 5},
            {"Bootloader_ID", 0x1FFFFFF0}, {"Bootloader_ID_ext", 2},
            {"Bootloader_ID_NIBBLE", 0}};
}

Row sequencerArticle()
{
    // Teilenummer must match sequencerPart(), which links the two rows. Identifier and baud rate
    // differ from the part's, so a test can tell which row a loaded value came from.
    return {{"VA_Artikelnummer", "VA500000"}, {"Artikelbezeichnung", "Steuergerät 0"},
            {"Teilenummer", "100000"},        {"HW_Version", "A"},
            {"Programm_Disable", 1},
            {"Bootloader_ID", "1F123450"},    {"Bootloader_ID_ext", 2},
            {"Bootloader_ID_NIBBLE", 0},      {"Programm_Baudrate", 4}};
}

Order sequencerVaOrder()
{
    Order o;
    o.number = QStringLiteral("VA261234");
    o.quantity = 5;
    o.shortText = QStringLiteral("Steuergerät 0");
    o.article = sequencerArticle();
    o.part = sequencerPart();
    // These become three log rows when the station is built, against an order quantity of 5.
    o.programmed = {11, 12, 13};
    return o;
}

// Programmed and logged serials stay empty, so the new log store has its tables but no rows from
// this order.
Order sequencerFaOrder()
{
    Order o;
    o.number = QStringLiteral("FA250001");
    o.quantity = 4;
    o.shortText = QStringLiteral("PLATINE 0 ERP");
    o.article = sequencerArticle();
    o.part = sequencerPart();
    return o;
}

} // namespace kivtest::profiles
