// The main menu's symbol-file tools.
#include "graph/editors/sym/sym_menu_tools.h"

#include "codegen/table_writers.h"
#include "graph/editors/sym/sym_convert.h"
#include "graph/editors/sym/sym_files.h"
#include "graph/editors/sym/sym_globals.h"
#include "graph/editors/sym/sym_import.h"
#include "graph/editors/sym/sym_number.h"
#include "graph/editors/sym/sym_tools_port.h"
#include "graph/graph_globals.h"
#include "projectdb/FKT_DB/fkt_db.h"
#include "projectdb/can_baudrate.h"
#include "projectdb/can_db.h"
#include "projectdb/mcu_hw_def.h"
#include "projectdb/project_db.h"
#include "shell/helpers/general_helpers.h"
#include "shell/helpers/path_helpers.h"
#include "shell/prompt/prompt.h"
#include "shell/shell_globals.h"
#include "shell/texts/lng.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace P = kiv::prompt;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kSymFilter = QStringLiteral("sym-Datei (*.sym) | *.sym");

QString T(int id) { return LNG_Get_Text(int16_t(id)); }

} // namespace

// The introduction box appears only while gSymbolconvertPCANInfoShown is false, and the flag is
// set before the file choice, so cancelling the dialog does not bring the text back on the next
// call.
void mSymbolconvertPCAN()
{
    const QString proc = QStringLiteral("mSymbolconvertPCAN");
    if (!gSymbolconvertPCANInfoShown) {
        P::msgBox(T(2286) + kCrLf + kCrLf + T(2287), P::OkOnly | P::Information, proc);
        gSymbolconvertPCANInfoShown = true;
    }
    const auto chosen = kiv::sym::chooseSymToolFile({T(2252), kSymFilter, QStringLiteral("sym"), gProjectFolder});
    if (!chosen)
        return;
    // Cuts the last four characters without looking at them, so "bus.sym" becomes "bus_PCAN.sym"
    // beside the source. The lower limit of 0 matters because left() with a negative count returns
    // the entire string.
    const QString target = chosen->left(std::max<qsizetype>(0, chosen->size() - 4)) + QStringLiteral("_PCAN.sym");
    if (CreateSymDirChange(*chosen, target) == 0)
        P::msgBox(T(2288) + target + T(2289), P::OkOnly | P::Information, proc);
    else
        P::msgBox(T(2384) + target + T(2385), P::OkOnly | P::Critical, proc);
}

void mEnumConvert()
{
    const QString proc = QStringLiteral("mEnumConvert");
    if (!gEnumConvertInfoShown) {
        P::msgBox(T(2329) + kCrLf + kCrLf +
                      QStringLiteral("Liest aus einer *.h-Datei alle Enum und #define und erzeugt daraus eine sym-Datei. "
                                     "Damit können diese Enum im PCAN Explorer benutzt werden."),
                  P::OkOnly | P::Information, proc);
        gEnumConvertInfoShown = true;
    }
    const auto chosen = kiv::sym::chooseSymToolFile({QStringLiteral("h-Datei wählen, es wird dann die sym-Datei erzeugt"),
                                                     QStringLiteral("h-Datei (*.h) | *.h"), QStringLiteral("h"),
                                                     gProjectFolder});
    if (!chosen)
        return;
    // The name checked is the full header name with ".sym" behind it, "types.h.sym" for "types.h".
    // The question defaults to its second button, and any reply other than Yes, Cancel included,
    // leaves the existing file alone.
    if (QFileInfo::exists(*chosen + QStringLiteral(".sym")) &&
        P::msgBox(T(2330) + *chosen + T(2331), P::YesNoCancel | P::Question | P::DefaultButton2, proc) != P::Yes)
        return;
    // Only a failure is reported here; a successful conversion ends without a box.
    if (CreateEnumSymFile(*chosen) != 0)
        P::msgBox(T(2332), P::OkOnly | P::Critical, proc);
}

namespace kiv::sym {

// The mask arrives as text and goes through symVal, so "5" and "&H5" both give buses 0 and 2
// (binary 101). Text without a number reads as 0 and therefore ends at bus 0.
std::vector<int16_t> symConvertBusList(const QString& hwCanMask, int definitionCount)
{
    std::vector<int16_t> buses;
    if (definitionCount <= 1)
        return buses;
    const int32_t mask = roundToInt32(symVal(hwCanMask));
    if (mask <= 1)
        return {0};
    // Bits above 4 are ignored: a mask of 35 (binary 100011) gives buses 0 and 1.
    for (int16_t b = 0; b <= 4; ++b)
        if (mask & (1 << b))
            buses.push_back(b);
    return buses;
}

std::vector<int16_t> symConvertProposals()
{
    // The size is fixed at six whatever has been loaded, because askBaudrates indexes the result
    // by bus number 0 to 4. Entries without a project row keep the proposal 0.
    std::vector<int16_t> p(6, 0);
    const int rows = std::min<int>(gProject_CAN_Baudrate_Count, int(gProject_CAN_Baudrate.size()));
    const int defs = std::min<int>(gCAN_BAUDRATEN_DEF_Count, int(gCAN_BAUDRATEN_DEF.size()));
    for (int r = 0; r < rows && r < 6; ++r) {
        p[size_t(r)] = 6;
        // The search does not stop at a hit, so a later definition with the same name overrides an
        // earlier one. With definitions "250" and "500", a project row named "500" gets 1.
        for (int d = 0; d < defs; ++d)
            if (gCAN_BAUDRATEN_DEF[size_t(d)].Baudrate.trimmed() == gProject_CAN_Baudrate[size_t(r)].Baudrate.trimmed())
                p[size_t(r)] = int16_t(d);
    }
    return p;
}

// An empty answer or a wrong number of parts ends the check at once with a single question, since
// the parts could not be matched to buses. After that each part that is no number adds its own
// question, while values outside 0 to 10 share one at the end: "1;x;12" for three buses raises two
// questions.
QStringList symConvertAnswerQuestions(const QString& answer, int busCount)
{
    if (answer.isEmpty())
        return {T(2317)};
    const QStringList parts = answer.split(u';');
    if (parts.size() != busCount)
        return {T(2318) + QString::number(busCount) + T(2319)};
    QStringList questions;
    bool outOfRange = false;
    for (const QString& part : parts) {
        const auto v = kiv::helpers::numericValue(part);
        if (!v)
            questions << T(2320);
        else if (*v < 0 || *v > 10)
            outOfRange = true;
    }
    // The range 0 to 10 is only a coarse limit; applyBaudrates later compares the index with the
    // definitions actually loaded.
    if (outOfRange)
        questions << T(2321);
    return questions;
}

} // namespace kiv::sym

namespace {

const QString kConvertProc = QStringLiteral("mSymbolconvert");

void convertFailure(const QString& text) { kiv::sym::reportFailure(kConvertProc, text); }

// The I/O definition database for the symbol file's folder; "" after a refusal.
QString ioDefDatabase(const QString& folder)
{
    // A database beside the symbol file takes precedence over the one in gDataPath. The listing is
    // sorted by name, so with several matches the alphabetically first is used.
    const QStringList found = QDir(folder).entryList({QStringLiteral("IO_DEF_*.MDB")}, QDir::Files, QDir::Name);
    if (!found.isEmpty())
        return QDir(folder).filePath(found.first());
    const QString product = kiv::projectdb::currentProductName();
    const QString path = kiv::helpers::resolveStoredPath(gDataPath + QStringLiteral("/IO_DEF_") + product + QStringLiteral(".MDB"));
    if (!QFileInfo(path).isFile()) {
        P::msgBox(T(2310) + product + QStringLiteral(".MDB in ") + gDataPath + T(2311), P::OkOnly | P::Critical,
                  kConvertProc);
        return {};
    }
    // The user is told when the product's general database stands in for a local one; a local one
    // is used without a box.
    P::msgBox(T(2312) + product + T(2313), P::OkOnly | P::Information, kConvertProc);
    return path;
}

bool readDatabases(const QString& folder)
{
    const QString ioDef = ioDefDatabase(folder);
    if (ioDef.isEmpty())
        return false;
    // The chain stops at the first step that does not return 0, but the close below runs in either
    // case. It has to come before CAN_DP.MDB is opened, as both databases are closed through the
    // same function.
    const bool ioRead = DB_ADO_Open_IODEF(ioDef) == 0 && DB_ADO_Read_MCU_HW_def() == 0 && DB_ADO_Read_CAN_BAUDRATEN_DEF() == 0;
    DB_ADO_Close_CANDP_IODEF();
    if (!ioRead)
        return false;
    // Same precedence as for the definitions: the symbol file's folder first, then gDataPath. The
    // box appears only when both places lack the file.
    QString canDp = kiv::helpers::resolveStoredPath(folder + QStringLiteral("/CAN_DP.MDB"));
    if (!QFileInfo(canDp).isFile()) {
        canDp = kiv::helpers::resolveStoredPath(gDataPath + QStringLiteral("/CAN_DP.MDB"));
        if (!QFileInfo(canDp).isFile()) {
            P::msgBox(QStringLiteral("CAN_DP.MDB in ") + gDataPath + T(2314), P::OkOnly | P::Critical, kConvertProc);
            return false;
        }
    }
    const bool canRead =
        DB_ADO_Open_CANDP(canDp) == 0 && DB_ADO_Read_CAN_DB_DATA_STR() == 0 && DB_ADO_Read_Project_CAN_BAUDRATE() == 0;
    DB_ADO_Close_CANDP_IODEF();
    return canRead;
}

// The user's choice of one definition per bus; empty when cancelled.
std::optional<QStringList> askBaudrates(const std::vector<int16_t>& buses)
{
    QString list;
    for (int i = 0; i + 1 < gCAN_BAUDRATEN_DEF_Count && size_t(i) < gCAN_BAUDRATEN_DEF.size(); ++i)
        list += QString::number(i) + QStringLiteral(":\t") + gCAN_BAUDRATEN_DEF[size_t(i)].Baudrate + kCrLf;
    const std::vector<int16_t> proposals = kiv::sym::symConvertProposals();
    QString busPrompt;
    QString preset;
    // With several buses the names and the presets are built in the same order, so position i of
    // the answer belongs to buses[i]. Buses 0 and 2 with proposals 1 and 6 give the preset "1;6".
    if (buses.size() > 1) {
        QStringList names;
        QStringList values;
        for (int16_t b : buses) {
            names << QStringLiteral("CAN_BUS") + QString::number(b);
            values << QString::number(proposals[size_t(b)]);
        }
        busPrompt = kCrLf + kCrLf + T(2315) + names.join(QStringLiteral(", ")) + T(2316);
        preset = values.join(u';');
    } else {
        preset = QString::number(proposals[0]);
    }
    // Asks again until an answer raises no question or the user gives up. Each new round starts
    // from the original preset, not from the rejected answer.
    for (;;) {
        const auto answer = P::inputBox(T(2228) + kCrLf + kCrLf + list + busPrompt, T(2227), preset);
        if (!answer)
            return std::nullopt;
        const QStringList questions = kiv::sym::symConvertAnswerQuestions(*answer, int(buses.size()));
        if (questions.isEmpty())
            return answer->split(u';');
        int last = P::Cancel;
        // Every question is shown, and only the button pressed in the last box decides between
        // another round and cancelling.
        for (const QString& q : questions)
            last = P::msgBox(q, P::RetryCancel | P::Question, kConvertProc);
        if (last != P::Retry)
            return std::nullopt;
    }
}

// Copies the chosen definitions into the project's bus rows; false (reported) when a
// definition or a bus row is missing, with no row changed.
bool applyBaudrates(const std::vector<int16_t>& buses, const QStringList& parts)
{
    // The first loop only checks and collects, the second one writes. Merging them would leave
    // earlier buses changed when a later one fails. parts must hold one entry per bus, which
    // symConvertAnswerQuestions has ensured before askBaudrates returns.
    std::vector<int> chosen;
    for (size_t i = 0; i < buses.size(); ++i) {
        // A part that is no number becomes -1 and so fails the range check below.
        const int index = kiv::helpers::roundHalfEven(kiv::helpers::numericValue(parts[int(i)]).value_or(-1));
        if (index < 0 || index >= gCAN_BAUDRATEN_DEF_Count || size_t(index) >= gCAN_BAUDRATEN_DEF.size()) {
            convertFailure(T(3130) + QString::number(index));
            return false;
        }
        const int row = buses[i];
        if (row >= gProject_CAN_Baudrate_Count || size_t(row) >= gProject_CAN_Baudrate.size()) {
            convertFailure(T(3131) + QString::number(row));
            return false;
        }
        chosen.push_back(index);
    }
    for (size_t i = 0; i < buses.size(); ++i) {
        CAN_BAUDRATE_STR& row = gProject_CAN_Baudrate[size_t(buses[i])];
        // The definition is copied whole, then the row's own can_bus_id and gw_input are put back,
        // because these belong to the bus and not to the baud rate. The definition itself stays
        // unchanged, so two buses may choose the same one.
        CAN_BAUDRATE_STR copy = gCAN_BAUDRATEN_DEF[size_t(chosen[i])];
        copy.can_bus_id = row.can_bus_id;
        copy.gw_input = row.gw_input;
        row = copy;
    }
    return true;
}

bool writeTables(const QString& folder)
{
    const QString c = folder + QStringLiteral("/can_db_tables.c");
    const QString h = folder + QStringLiteral("/can_db_tables.h");
    if (!QDir().mkpath(folder)) {
        convertFailure(folder);
        return false;
    }
    // Both old files go before either writer starts, so a failed run cannot leave an outdated
    // table file beside a new one. A file that cannot be removed ends the export.
    for (const QString& f : {c, h})
        if (QFileInfo::exists(f) && !QFile::remove(f)) {
            convertFailure(f);
            return false;
        }
    // The C file is written first; when its writer fails, the header is not written at all.
    for (const auto& [path, writer] : {std::pair{c, &save_CAN_DB_TABLES_C_File}, std::pair{h, &save_CAN_DB_TABLES_H_File}})
        if (writer(path) != 0) {
            if (!gErrorHandlersOn) // the writer has not shown it
                convertFailure(kiv::codegen::lastWriterReport().error);
            return false;
        }
    return true;
}

} // namespace

// The order of steps matters: the bus list and the baud-rate question work on global tables, so
// readDatabases comes first, and the output folder is created only after the choices are accepted
// and the symbol file is loaded. Cancelling a dialog therefore leaves no folder behind.
void mSymbolconvert()
{
    if (!gSymbolconvertInfoShown) {
        P::msgBox(T(2281) + kCrLf + kCrLf + T(2282) + kCrLf + T(2283), P::OkOnly | P::Information, kConvertProc);
        gSymbolconvertInfoShown = true;
    }
    const auto chosen = kiv::sym::chooseSymToolFile({T(2251), kSymFilter, QStringLiteral("sym"), gProjectFolder});
    if (!chosen)
        return;
    const QString sym = *chosen;
    const QString folder = Get_Path_Folder(sym);
    if (!readDatabases(folder))
        return;
    const std::vector<int16_t> buses = kiv::sym::symConvertBusList(gMCU_HW_DEF.HW_CAN_Mask, gCAN_BAUDRATEN_DEF_Count);
    const auto parts = askBaudrates(buses);
    if (!parts || !applyBaudrates(buses, *parts))
        return;
    if (loadSymFile(sym) != 0) {
        convertFailure(T(3129) + sym);
        return;
    }
    const QString name = Get_Path_Name(sym);
    // The tables go into a folder named after the symbol file without its last four characters:
    // "bus.sym" writes to "bus" next to it.
    const QString out = folder + u'/' + name.left(std::max<qsizetype>(0, name.size() - 4));
    if (!writeTables(out))
        return;
    P::msgBox(T(2284) + out + kCrLf + T(2285), P::OkOnly | P::Information, kConvertProc);
}
