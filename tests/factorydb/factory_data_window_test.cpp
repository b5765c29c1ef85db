// The factory data window offscreen on a real factory store: the list, choosing, saving,
// inserting and deleting part numbers with their event rows, and the module side through a
// scripted module access (busy guard, selection change, status line).
#include "factorydb/factorydb_services.h"
#include "factorydb/operators/label_def.h"
#include "factorydb/saves/werksdaten_save.h"
#include "factorydb/store/store_spec.h"
#include "factorydb/factory_data_fields.h"
#include "factorydb/werksdaten_read.h"
#include "windows/factorydb/frm_moduldaten_db.h"
#include "factorydb/controller/factory_data_column.h"
#include "factorydb/controller/factory_data_module_access.h"
#include "flasher/automaton/automaton_globals.h"
#include "flasher/protocol/protocol_globals.h"
#include "records/production_globals.h"
#include "production/production_log.h"
#include "production/production_port.h"
#include "windows/main/wiring.h"
#include "shell/texts/lng.h"
#include "shell/windows/window_list.h"
#include "shell/windows/window_registry.h"
#include "tests/common/keyboard.h"
#include "tests/common/test_paths.h"
#include "tests/factorydb/factory_fixture.h"
#include "tests/common/all_state.h"
#include "tests/common/recorders.h"
#include "tests/common/station_profiles.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <type_traits>
#include <variant>

using namespace kivtest::factory;
using namespace kiv::factorydb::window;

namespace {

// Saves a picture of the widget in the test-output folder and returns its path. An empty string
// means that saving failed, and the callers check for that.
QString screenshot(QWidget* w, const QString& name)
{
    QString bin = kivtest::binDir();
    // Without a configured folder the path is derived from the place of the test program.
    if (bin.isEmpty())
        bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    const QString folder = QDir(bin + QStringLiteral("/../test-output")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + name;
    return w->grab().save(path) ? path : QString();
}

// Clicks into a text box, empties it and types text, as a user does.
void typeInto(QLineEdit* edit, const QString& text)
{
    // The click gives the box the focus. End followed by Shift+Home selects the whole text, and
    // Delete removes it. Real key events also pass through validators and raise the signals for
    // user edits, which setText would skip.
    kivtest::clickOnWindowAt(edit);
    kivtest::pressOnWindow(edit, Qt::Key_End);
    kivtest::pressOnWindow(edit, Qt::Key_Home, Qt::ShiftModifier);
    kivtest::pressOnWindow(edit, Qt::Key_Delete);
    kivtest::typeOnWindow(edit, text);
}

// A member of rec as text.
QString memberText(const WERKSDATEN_STR& rec, const kiv::factorydb::FactoryDataMember& member)
{
    // The member pointer is one of several types held in a variant. The compile-time branch is
    // needed because QString::number has no form for a QString. Both branches return a QString, as
    // std::visit demands one result type.
    return std::visit(
        [&](auto m) {
            if constexpr (std::is_same_v<decltype(m), QString WERKSDATEN_STR::*>)
                return rec.*m;
            else
                return QString::number(rec.*m);
        },
        member);
}

// The control can show the field the way the table binds it.
bool canShow(QWidget* c, const kiv::factorydb::FactoryDataField& f)
{
    using kiv::factorydb::ControlBinding;
    using kiv::factorydb::FieldKind;
    // The binding decides first. Fields bound as Own leave the switch and are judged by their kind
    // further down.
    switch (f.binding) {
    case ControlBinding::Text:
    case ControlBinding::Number:
    case ControlBinding::RelayPin:
    case ControlBinding::CheckedText: {
        auto* edit = qobject_cast<QLineEdit*>(c);
        // A read-only box could show the value but not take one from the user, so it does not
        // qualify.
        return edit && !edit->isReadOnly();
    }
    case ControlBinding::Check: return qobject_cast<QCheckBox*>(c) != nullptr;
    case ControlBinding::Own: break;
    }
    // Each cast gives null when the control is of another class, so the checks below can simply
    // test the pointers.
    auto* combo = qobject_cast<QComboBox*>(c);
    auto* frame = qobject_cast<QGroupBox*>(c);
    // the identifier frame: its eight digit boxes and the two format options
    const bool idFrame = frame && frame->findChildren<QLineEdit*>().size() == 8 &&
                         frame->findChildren<QRadioButton*>().size() == 2;
    switch (f.kind) {
    case FieldKind::Baud: return combo != nullptr;
    case FieldKind::HexId: return idFrame;
    case FieldKind::Number: return combo != nullptr || idFrame;
    case FieldKind::Flag: return qobject_cast<QCheckBox*>(c) != nullptr;
    case FieldKind::Text:
    // A text needs a combo that accepts free entry, since a stored value need not be among its
    // items. A label is enough for fields that are just shown.
    case FieldKind::TestDate: return (combo && combo->isEditable()) || qobject_cast<QLabel*>(c) != nullptr;
    }
    return false;
}

WERKSDATEN_STR row(const QString& tnr, const QString& name, const QString& adapter = {})
{
    // Builds a record that the tests can store and save again: label type 1 is the one defined in
    // the label store, with a count to match it. An empty adapter makes it a row without relay
    // matrix, which the relay filter tells apart.
    WERKSDATEN_STR r;
    r.Teilenummer = tnr;
    r.Bezeichnung = name;
    r.Zeichnungsnummer = "Z-" + tnr;
    r.Geraetetypnummer = 3;
    r.Seriennummer = 0;
    r.Baudrate = 4;
    r.Bootloader_ID = 0x1FFFFFF0;
    r.Bootloader_ID_ext = 2;
    r.Trace_Codes = 2;
    r.RelMatrix_Adapter = adapter;
    r.Label_Typ = "1";
    r.Label_Anzahl = "1";
    return r;
}

// A module that answers from a record; a read can run a hook while it "transfers".
class FakeAccess : public FactoryDataModuleAccess {
public:
    bool channelOpen() const override { return open; }
    bool productionDownload() const override { return false; }
    int16_t modulesFound() const override { return 1; }
    bool moduleSelected() const override { return selected; }
    QString selectionKey() const override { return key; }
    bool systemWindowLoaded() const override { return false; }
    // Logs the switching in order, so a test can see that each transfer stops the polling and
    // starts it again.
    void setCanPollEnabled(bool on) override { pollLog << (on ? "on" : "off"); }
    int16_t address(QString&) override { return 0; }
    int32_t read(WERKSDATEN_STR& rec, int16_t, QString&) override
    {
        ++reads;
        // The hook runs before the answer is decided, at a moment when the window is still busy
        // with this read.
        if (duringRead)
            duringRead();
        // The error comes back before the record is touched, as with a module that does not
        // answer.
        if (silent)
            return 5;
        rec.Teilenummer = module.Teilenummer;
        rec.Seriennummer = module.Seriennummer;
        rec.Bootloader_ID = module.Bootloader_ID;
        rec.Bootloader_ID_ext = module.Bootloader_ID_ext;
        rec.Baudrate = module.Baudrate;
        // With controller type 2 the mask 1 reads as CAN0, the text the read test looks for.
        rec.uC_Type = 2;
        rec.HW_CAN_Active = 1;
        return 0;
    }
    int32_t write(WERKSDATEN_STR& rec, QString&) override
    {
        ++writes;
        // Only part number and serial number are kept. A later read returns these two as written,
        // and the other values stay as they were.
        module.Teilenummer = rec.Teilenummer;
        module.Seriennummer = rec.Seriennummer;
        return 0;
    }
    // The commands share one counter, because the tests ask whether a command went out at all, not
    // which one.
    int16_t kivStart(QString&) override { ++commands; return 0; }
    int16_t userStart(QString&) override { ++commands; return 0; }
    int16_t kivStop(QString&) override { ++commands; return 0; }
    int16_t userStop(QString&) override { ++commands; return 0; }
    int16_t restart(QString&) override { ++commands; return 0; }
    int16_t stopCheckBaudrate(int16_t& baud) override
    {
        baud = 0;
        // A result other than 0 stands for a user who declined the stop; the window must then send
        // no command.
        return declineStop ? 6 : 0;
    }
    void pause(int) override {}

    bool open = true;
    bool selected = true;
    bool silent = false;
    bool declineStop = false;
    // Names the selected module. A test changes it to play a new selection behind the window's
    // back.
    QString key = "0/1";
    WERKSDATEN_STR module = row("M-7", "");
    std::function<void()> duringRead;
    int reads = 0, writes = 0, commands = 0;
    QStringList pollLog;
};

// Every control the field table names is in the window's form, in the column it names it for,
// of a kind that can show the field; a text box or check box is bound by one row only.
TEST(FactoryWindowForm, HoldsEveryControlTheFieldTableNames)
{
    // The form is set up on a bare widget without the window class, so this test needs neither a
    // store nor a module.
    QWidget host;
    Ui::frmModuldatenDB form;
    form.setupUi(&host);
    // Maps a control name to the column that claimed it. Both sides share the map, so a name used
    // in the module column must not turn up again in the database column.
    std::map<QString, QString> boundBy;
    int moduleControls = 0;
    for (const kiv::factorydb::FactoryDataField& f : kiv::factorydb::factoryDataFields()) {
        SCOPED_TRACE(f.column);
        ASSERT_TRUE(f.control) << "the database column shows every stored field";
        for (int side : {0, 1}) {
            // Side 0 is the module column and side 1 the database column. The module does not have
            // every field, so a missing name is skipped, whereas the assertion above demands a
            // database control for each field.
            const char* name = kiv::factorydb::controlIn(f, side);
            if (!name)
                continue;
            moduleControls += side == 0;
            QWidget* frame = side == 0 ? form.frModule : form.frDB;
            // The search starts at the frame of its own side, so a control that sits in the wrong
            // column is reported as missing.
            QWidget* c = frame->findChild<QWidget*>(QString::fromLatin1(name));
            EXPECT_TRUE(c) << "no control " << name << " in " << qPrintable(frame->objectName());
            if (!c)
                continue;
            EXPECT_TRUE(canShow(c, f)) << name << " is a " << c->metaObject()->className();
            // The second value returned by emplace is false when the name is already taken, and
            // that exposes two rows bound to one box. Controls not plainly bound are left out.
            if (kiv::factorydb::plainlyBound(f))
                EXPECT_TRUE(boundBy.emplace(QString::fromLatin1(name), QString::fromLatin1(f.column)).second)
                    << name << " binds " << qPrintable(boundBy[QString::fromLatin1(name)]) << " too";
        }
    }
    // Guards against a table without module controls, which would let the loop pass without having
    // checked that side.
    EXPECT_GT(moduleControls, 0);
}

class FactoryWindowTest : public FactoryStoreTest {
protected:
    void SetUp() override
    {
        FactoryStoreTest::SetUp();
        // A fatal failure in the base setup returns from that function only. Without this check
        // the setup would go on with a store that was not created.
        if (HasFailure())
            return;
        kivtest::profiles::language(1);
        kiv::factorydb::operators::resetLabelGlobals();
        QString err;
        // The label store uses the same back-end as the factory store under test, but lies in a
        // folder of its own.
        ASSERT_TRUE(labels.create(GetParam(), labelDir, QStringLiteral("probatix"), err)) << err.toStdString();
        gProbatixdatenbank_Path = labels.setting();
        ASSERT_TRUE(labels.insert("L_Definition", {{"L_Typ", 1}, {"DruckerTyp", 1}, {"L_Reihenfolge", 1},
                                                   {"L_Commands", "^XA"}, {"L_Var_Kenner", QVariant()}},
                                  err))
            << err.toStdString();
        ASSERT_TRUE(labels.insert("L_Var_Kenner_Def", {{"L_Var_Kenner", 12.0}, {"L_Var_Beschreibung", "KIV_TNR"}}, err))
            << err.toStdString();
        gProductionShare_Path = dir.file("share");
        QDir().mkpath(gProductionShare_Path);
        QDir().mkpath(dir.path() + "/Backup");
        kiv::production::resetProductionLog();
        resetProductionPort();
        gModuldatenDBLoaded = 0;
        gSilentMode = 0;
        gModSelectFlag = 0;
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            kiv::prompt::Answer a = kiv::prompt::defaultAnswer(r);
            if (r.kind == kiv::prompt::Request::Kind::Input) {
                // An input box takes the next scripted text. With none left it gets no value at
                // all, which is different from an empty text.
                a.text = inputs.empty() ? std::nullopt : std::optional<QString>(inputs.front());
                if (!inputs.empty())
                    inputs.erase(inputs.begin());
            } else if (!answers.empty() && (r.style & 0xF) >= kiv::prompt::YesNoCancel) {
                a.button = answers.front();
                answers.erase(answers.begin());
            }
            return a;
        });
        // The fake must be in place before a window opens, because the first activation already
        // reads the module.
        setFactoryDataModuleAccess(&fake);
        kiv::wiring::wireWindows();
        kiv::wiring::wireFactoryDataWindow();
    }
    void TearDown() override
    {
        if (frmModuldatenDB* w = factoryDataWindow()) {
            // A window left busy would ask before closing. It is deleted here while the fake
            // access is still installed, and the base class tears down its store last.
            w->form().ModuleBusy = 0;
            w->close();
            delete w;
        }
        gModuldatenDBLoaded = 0;
        setFactoryDataModuleAccess(nullptr);
        resetProductionPort();
        kiv::windows::resetWindowRegistry();
        kiv::factorydb::operators::resetLabelGlobals();
        FactoryStoreTest::TearDown();
    }
    void save(const WERKSDATEN_STR& r)
    {
        // The save function takes its record by reference and may change it, so it works on a copy
        // and the caller's row stays as built.
        WERKSDATEN_STR rec = r;
        QString err, change;
        ASSERT_EQ(DB_ADO_Save_Werksdaten(1, rec, err, change), 0) << err.toStdString();
    }
    frmModuldatenDB* open()
    {
        kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB);
        frmModuldatenDB* w = factoryDataWindow();
        if (!w)
            return nullptr;
        // The list is filled after the window has been shown, so this waits for the first fill.
        // The caller has to check the pointer, since a window that was not created comes back as
        // null.
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->form().ListShownOnce == 1; }, 5000));
        return w;
    }
    QStringList comboTexts(frmModuldatenDB* w) const
    {
        QStringList t;
        for (int i = 0; i < w->cbProducts->count(); ++i)
            t << w->cbProducts->itemText(i);
        return t;
    }
    std::vector<int16_t> eventTypes() const
    {
        std::vector<int16_t> t;
        // The logged event numbers in the order of writing: 47 for an update, 45 for an insert and
        // 46 for a deletion.
        for (const auto& r : kivtest::loggedStatusRows())
            t.push_back(r.rec.log_type);
        return t;
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& r : boxes())
            t << r.text;
        return t;
    }

    std::vector<int> answers;
    std::vector<QString> inputs;
    FakeAccess fake;
    kivtest::ScratchDir labelDir;
    TestStore labels;
};

TEST_P(FactoryWindowTest, OpensWithTheListAndTheLastPartNumber)
{
    save(row("A1", "Alpha"));
    save(row("B2", "Beta", "RM1"));
    save(row("C3", "Gamma"));
    // The window opens on the part number remembered here. B2 is neither first nor last, so a
    // plain fallback to one end of the list would be noticed.
    gWerksdatenTNR = "B2";
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(gModuldatenDBLoaded, 1);
    EXPECT_EQ(w->windowTitle(), "Moduldaten DB Expert");
    EXPECT_EQ(comboTexts(w), QStringList({"A1  Alpha", "B2  Beta", "C3  Gamma"}));
    EXPECT_EQ(w->cbProducts->currentText(), "B2  Beta");
    EXPECT_EQ(w->tbTNR_1->text(), "B2");
    EXPECT_EQ(w->tbDNR_1->text(), "Z-B2");
    EXPECT_TRUE(w->cdSave->isEnabled());
    EXPECT_TRUE(w->cdDelete->isEnabled());
    if (GetParam() == Backend::Sqlite)
        EXPECT_FALSE(screenshot(w, "factory_data_window.png").isEmpty());

    // the relay filter applies on OK; the last shown number is kept when it passes
    w->opFilterRM[1]->click();
    // Choosing the radio button changes nothing yet; this button applies it. B2 is the one row
    // with an adapter.
    w->cdTBFilter->click();
    EXPECT_EQ(comboTexts(w), QStringList({"B2  Beta"}));
    w->cdClearFilter->click();
    EXPECT_EQ(comboTexts(w).size(), 1) << "the relay filter stays until Egal";
    w->opFilterRM[0]->click();
    // The text is searched without regard to case, so "gam" finds Gamma. B2 is filtered out by it
    // and cannot stay chosen.
    w->tbDBFilter->setText("gam");
    w->cdTBFilter->click();
    EXPECT_EQ(comboTexts(w), QStringList({"C3  Gamma"}));
    EXPECT_EQ(w->tbTNR_1->text(), "C3") << "the last item is chosen and loaded";

    // typed search: no match gives the not-found text
    w->cdClearFilter->click();
    // No part number or name contains this text. Return starts the search here and the keypad's
    // Enter does so below, so both keys are covered.
    kivtest::typeIntoCombo(w->cbProducts, "zzz");
    kivtest::pressOnWindow(w->cbProducts, Qt::Key_Return);
    EXPECT_TRUE(boxTexts().contains(LNG_Get_Text(1451)));
    kivtest::typeIntoCombo(w->cbProducts, "alp");
    kivtest::pressOnWindow(w->cbProducts, Qt::Key_Enter);
    EXPECT_EQ(w->tbTNR_1->text(), "A1");
}

// The next serial number comes from the log store; a log file that has gone is named in a
// box, and the window shows no serial or order of the part number shown before.
TEST_P(FactoryWindowTest, AFailedNextSerialReadIsReportedAndKeepsNoOldSerial)
{
    save(row("A1", "Alpha"));
    save(row("B2", "Beta"));
    TestStore log;
    QString err;
    // The log store is an SQLite file for every back-end, because the test makes it vanish by
    // renaming it.
    ASSERT_TRUE(log.create(Backend::Sqlite, dir, QStringLiteral("log"), err)) << err.toStdString();
    // The last serial logged for A1 is 1234, so the window must offer 1235, together with the
    // order number of the same row.
    ASSERT_TRUE(log.insert("Baugruppen", {{"TNR", "A1"}, {"ANR", "FA260001"}, {"IDNR", 1234}, {"Retest", 0}, {"Stueck", 20},
                                          {"TestArt", "Manuell"}, {"Pruefdatum", "2026-12-01 10:00:00"}, {"TraceID", 0}},
                           err))
        << err.toStdString();
    gLogdatenbank_Path = log.setting();
    gWerksdatenTNR = "A1";
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->tbTNR_1->text(), "A1");
    EXPECT_EQ(w->tbSN[1]->text(), "1235");
    EXPECT_EQ(w->tbFA[1]->text(), "FA260001");
    // Picks out the boxes about the serial number, so that other messages do not disturb the
    // count.
    const auto serialBoxes = [&] { return boxTexts().filter(LNG_Get_Text(4308)); };
    EXPECT_TRUE(serialBoxes().isEmpty()) << boxTexts().join("|").toStdString();

    const QString file = kiv::factorydb::store::StoreSpec::fromSetting(log.setting()).target;
    // The store disappears while the window is open. The next choice of a part number must notice
    // this and not show values left from A1.
    ASSERT_TRUE(QFile::rename(file, file + ".away"));
    kivtest::typeIntoCombo(w->cbProducts, "bet");
    kivtest::pressOnWindow(w->cbProducts, Qt::Key_Return);
    EXPECT_EQ(w->tbTNR_1->text(), "B2");
    // The old serial and order would look valid beside B2, so the boxes must not keep them after
    // the failed read.
    EXPECT_NE(w->tbSN[1]->text(), "1235");
    EXPECT_NE(w->tbFA[1]->text(), "FA260001");
    ASSERT_EQ(serialBoxes().size(), 1) << boxTexts().join("|").toStdString();
    EXPECT_TRUE(serialBoxes()[0].startsWith(LNG_Get_Text(4308))) << serialBoxes()[0].toStdString();
    EXPECT_TRUE(serialBoxes()[0].contains("Logdatenbank nicht gefunden: '" + log.setting() + "'"))
        << serialBoxes()[0].toStdString();
}

TEST_P(FactoryWindowTest, UpdateInsertRefuseAndDelete)
{
    save(row("A1", "Alpha"));
    save(row("B2", "Beta"));
    gWerksdatenTNR = "A1";
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);

    // update: one question, event 47, the row changed
    w->tbBezeichnung_1->setText("Alpha neu");
    // One answer is enough: updating an entry under its own number asks a single question.
    answers = {kiv::prompt::Yes};
    w->cdSave->click();
    WERKSDATEN_STR back;
    QString err;
    // Read straight from the store, so the check does not depend on what the window shows.
    ASSERT_EQ(DB_ADO_Read_Werksdaten(1, back, "A1", 1, err), 0);
    EXPECT_EQ(back.Bezeichnung, "Alpha neu");
    ASSERT_EQ(eventTypes(), std::vector<int16_t>({47}));
    EXPECT_TRUE(kivtest::loggedStatusRows()[0].rec.log_title.endsWith("A1 Alpha neu aktualisiert:"));

    // another existing number: refused, nothing stored
    kivtest::clearPromptHistory();
    w->tbTNR_1->setText("B2");
    w->cdSave->click();
    ASSERT_FALSE(boxTexts().isEmpty());
    EXPECT_TRUE(boxTexts().last().startsWith("Sie haben eine andere Teilenummer B2 anstatt der A1"));
    // The count of one is the update from before, so the refused save has logged nothing.
    EXPECT_EQ(eventTypes().size(), 1u);
    if (GetParam() == Backend::Sqlite) {
        w->tbTNR_1->setText("A1");
        // Several values are made unacceptable at once for the picture of a refused save. They are
        // changed back afterwards because the insert below has to pass the same checks.
        w->tbLabelAnzahl->setText("0");
        w->cbTraceCodes->setCurrentIndex(0);
        w->tbPortNr_1->setText("20");
        w->cdSave->click();
        EXPECT_FALSE(screenshot(w, "factory_data_refused_save.png").isEmpty());
        w->tbPortNr_1->setText("0");
        w->tbLabelAnzahl->setText("");
        w->cbTraceCodes->setCurrentIndex(1);
    }

    // a new number: two questions, insert, filters cleared, event 45
    w->tbDBFilter->setText("Alpha");
    // This filter would hide the new entry. The full list expected after the insert shows that
    // saving a new number clears it.
    w->cdTBFilter->click();
    w->tbTNR_1->setText("D4");
    w->tbBezeichnung_1->setText("Delta");
    answers = {kiv::prompt::Yes, kiv::prompt::Yes};
    w->cdSave->click();
    EXPECT_EQ(comboTexts(w), QStringList({"A1  Alpha neu", "B2  Beta", "D4  Delta"}));
    EXPECT_EQ(w->cbProducts->currentText(), "D4  Delta");
    EXPECT_EQ(eventTypes(), std::vector<int16_t>({47, 45}));

    // delete the last entry: two questions, the new last is chosen, event 46
    answers = {kiv::prompt::Yes, kiv::prompt::Yes};
    // The chosen entry is D4, the last one. Its position no longer exists after the deletion, so
    // the choice moves to the new last item, B2.
    w->cdDelete->click();
    EXPECT_EQ(comboTexts(w), QStringList({"A1  Alpha neu", "B2  Beta"}));
    EXPECT_EQ(w->tbTNR_1->text(), "B2");
    EXPECT_EQ(eventTypes(), std::vector<int16_t>({47, 45, 46}));
    EXPECT_TRUE(kivtest::loggedStatusRows().back().rec.log_title.endsWith("D4 Delta gelöscht:"));

    // delete questions default to No
    answers = {};
    // With no scripted answers left the question gets its default, and both entries must still be
    // there.
    w->cdDelete->click();
    EXPECT_EQ(comboTexts(w).size(), 2);
}

// The list read of the emptied table changes nothing: the deleted entry stays in the combo
// until the next list load that finds rows.
TEST_P(FactoryWindowTest, DeletingTheOnlyRowLeavesTheCombo)
{
    save(row("A1", "Alpha"));
    gWerksdatenTNR = "A1";
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    answers = {kiv::prompt::Yes, kiv::prompt::Yes};
    w->cdDelete->click();
    // The window still shows A1 here, while the event row and the direct read below prove that the
    // deletion took place.
    EXPECT_EQ(comboTexts(w), QStringList({"A1  Alpha"}));
    EXPECT_EQ(eventTypes(), std::vector<int16_t>({46}));
    WERKSDATEN_STR rec;
    QString err;
    EXPECT_EQ(DB_ADO_Read_Werksdaten(1, rec, "A1", 1, err), 7) << "the row is gone from the table";
}

TEST_P(FactoryWindowTest, AnEmptyTableGivesAnEmptyComboAndSaveMakesANewNumber)
{
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cbProducts->count(), 0);
    EXPECT_FALSE(w->cdDelete->isEnabled()) << "no chosen item: delete disabled";
    // save on the empty list takes the new-number path
    WERKSDATEN_STR fresh = row("A1", "Alpha");
    // Fills the database column from a record without touching the store. The table stays empty,
    // yet the values on screen pass the checks that come before the question.
    kiv::factorydb::window::FactoryDataColumn col = w->column(1);
    kiv::factorydb::window::Load_Struct_To_Data(fresh, 1, col);
    w->showColumn(1, col);
    // The answer No ends the save at its question; the test is about which question appears.
    answers = {kiv::prompt::No};
    w->cdSave->click();
    EXPECT_TRUE(boxTexts().last().contains("Soll ein neuer Artikel")) << boxTexts().join("|").toStdString();
}

TEST_P(FactoryWindowTest, TheIoDefinitionFolderFollowsTheFormOfTheStoreSetting)
{
    save(row("A1", "Alpha"));
    gWerksdatenTNR = "A1";
    // a file store has the folder IO_DEF beside it; a server store the folder of its own setting
    const bool server = GetParam() != Backend::Sqlite;
    // The setting may carry more than a path, so the file name is taken from the parsed setting.
    const QString file = kiv::factorydb::store::StoreSpec::fromSetting(gWerksdatenbank_Path).target;
    const QString folder = server ? dir.file("io_def_of_the_server") : QFileInfo(file).absolutePath() + "/IO_DEF";
    if (server)
        gWerksdatenIoDef_Path = folder;
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    const auto saveClick = [&] {
        // The list is replaced, not extended. A refused save asks no question, and its unused Yes
        // must not pile up for the next one.
        answers = {kiv::prompt::Yes};
        QTest::mouseClick(w->cdSave, Qt::LeftButton, {}, w->cdSave->rect().center());
    };
    const auto stored = [] {
        WERKSDATEN_STR back;
        QString err;
        EXPECT_EQ(DB_ADO_Read_Werksdaten(1, back, "A1", 1, err), 0);
        return back;
    };
    w->tbIO_DEF->setText("HCS08_A");
    w->tbBezeichnung_1->setText("Alpha neu");
    saveClick();
    EXPECT_TRUE(boxTexts().contains(
        "Sie haben eine IO_DEF - Bezeichnung angegeben. Der Pfad hierfür wurde nicht gefunden:\r\n" + folder))
        << boxTexts().join(" | ").toStdString();
    // The missing folder refuses the save as a whole: the new name typed along with it is not
    // stored either.
    EXPECT_EQ(stored().Bezeichnung, "Alpha");

    ASSERT_TRUE(QDir().mkpath(folder));
    // The name in the box becomes part of the file name, so HCS08_A needs IO_DEF_HCS08_A.MDB. An
    // empty file is enough for the save to pass.
    QFile io(folder + "/IO_DEF_HCS08_A.MDB");
    ASSERT_TRUE(io.open(QIODevice::WriteOnly));
    io.close();
    kivtest::clearPromptHistory();
    saveClick();
    EXPECT_EQ(stored().Bezeichnung, "Alpha neu");
    EXPECT_EQ(stored().IO_DEF_Bezeichnung, "HCS08_A");
    for (const QString& t : boxTexts())
        EXPECT_FALSE(t.contains("wurde nicht gefunden")) << t.toStdString();

    if (!server) {
        // the bare path is a file store as well
        gWerksdatenbank_Path = file;
        w->tbBezeichnung_1->setText("Alpha bar");
        saveClick();
        EXPECT_EQ(stored().Bezeichnung, "Alpha bar");
    } else {
        // no folder set: refused with the setting named
        gWerksdatenIoDef_Path.clear();
        kivtest::clearPromptHistory();
        w->tbBezeichnung_1->setText("Alpha leer");
        saveClick();
        EXPECT_EQ(stored().Bezeichnung, "Alpha neu");
        ASSERT_FALSE(boxTexts().isEmpty());
        EXPECT_TRUE(boxTexts()[0].contains("WerksdatenIoDefPath")) << boxTexts()[0].toStdString();
    }
}

TEST_P(FactoryWindowTest, CopyRelayMatrixDataAsksAgainForAnUnknownNumber)
{
    WERKSDATEN_STR src = row("R1", "Relais");
    src.RelMatrix_P_GND = "1,2";
    src.RelMatrix_P_HW_BL = "7";
    save(src);
    save(row("A1", "Alpha"));
    gWerksdatenTNR = "A1";
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    // The first number is unknown. Retry brings the input box up again, and that takes the second
    // number from the list.
    inputs = {"NOPE", "R1"};
    answers = {kiv::prompt::Retry};
    w->cdCopyRMData->click();
    EXPECT_TRUE(boxTexts().contains("Die Teilenummer NOPE wurde nicht gefunden, nochmals versuchen?"));
    // Box 0 shows the ground pins and box 6 the HW-BL pin, the two values set in the source
    // record.
    EXPECT_EQ(w->tbRM_P[0]->text(), "1,2");
    EXPECT_EQ(w->tbRM_P[6]->text(), "7");
    EXPECT_EQ(w->form().LastCopyTNR, "R1");
    EXPECT_EQ(w->tbTNR_1->text(), "A1") << "nothing else changes";
}

TEST_P(FactoryWindowTest, ModuleReadWriteAndTheSelectionGuard)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "module side needs no second back-end";
    save(row("A1", "Alpha"));
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    // Set after the activation read, which still saw serial number 0. The 4242 can therefore come
    // only from the button's own read.
    fake.module.Seriennummer = 4242;
    w->cdModuldataRead->click();
    EXPECT_EQ(w->tbSN[0]->text(), "4242");
    EXPECT_EQ(w->tbHW_CAN_Active->text(), "CAN0");
    EXPECT_EQ(w->lbStat->text(), "Daten erfolgreich gelesen");
    EXPECT_TRUE(w->lbStat->isVisible());
    EXPECT_EQ(fake.reads, 2) << "the activation read and the button";
    // Each read switches the polling off and on exactly once; an unbalanced pair would leave the
    // bus without polling.
    EXPECT_EQ(fake.pollLog, QStringList({"off", "on", "off", "on"}));
    EXPECT_EQ(w->form().ModuleBusy, 0);
    EXPECT_FALSE(screenshot(w, "factory_data_module_read.png").isEmpty());

    // another module selected: write and commands refuse until a read
    fake.key = "1/2";
    kivtest::clearPromptHistory();
    w->cdModuldataWrite->click();
    w->cdStartKIVProgramm->click();
    EXPECT_EQ(boxTexts(), QStringList({LNG_Get_Text(1464), LNG_Get_Text(1464)}));
    EXPECT_EQ(fake.writes, 0);
    EXPECT_EQ(fake.commands, 0);
    // The read takes over the new selection, after which the same write is accepted.
    w->cdModuldataRead->click();
    answers = {kiv::prompt::Yes};
    w->cdModuldataWrite->click();
    EXPECT_EQ(fake.writes, 1);
    EXPECT_EQ(w->lbStat->text(), "Daten erfolgreich geschrieben");

    // a declined stop sends no command and fails
    fake.declineStop = true;
    w->cdStopKIVProgramm->click();
    EXPECT_EQ(fake.commands, 0);
    EXPECT_EQ(w->lbStat->text(), "Fehler beim Ausführen des Befehls");

    // a second click and a close during a read; then a silent module
    kivtest::clearPromptHistory();
    // Both calls arrive from inside the running read. The second read is refused as busy, and the
    // close asks a question, which the scripted No answers.
    fake.duringRead = [w] {
        w->form().moduleRead();
        w->close();
    };
    answers = {kiv::prompt::No};
    w->cdModuldataRead->click();
    EXPECT_TRUE(boxTexts().contains(LNG_Get_Text(1441)));
    EXPECT_TRUE(boxTexts().contains(LNG_Get_Text(1477)));
    EXPECT_TRUE(w->isVisible()) << "No keeps the window open";
    EXPECT_EQ(w->form().ModuleBusy, 0);
    // Removed before the next read, which would otherwise run into the same calls again.
    fake.duringRead = nullptr;
    fake.silent = true;
    w->cdModuldataRead->click();
    EXPECT_EQ(w->lbStat->text(), "Fehler beim Lesen");
    // A failed read must not clear or half fill the column, so the last good value stays.
    EXPECT_EQ(w->tbSN[0]->text(), "4242") << "the module column is unchanged";

    // CAN closed: refused, busy stays 0
    fake.open = false;
    kivtest::clearPromptHistory();
    w->cdModuldataRead->click();
    EXPECT_EQ(boxTexts(), QStringList({LNG_Get_Text(1442)}));
    EXPECT_TRUE(w->cdModuldataRead->isEnabled());
}

TEST_P(FactoryWindowTest, CopiesBetweenTheColumns)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "no store access";
    save(row("A1", "Alpha"));
    gWerksdatenTNR = "A1";
    // Without a selected module the activation read is skipped, so the module column starts out
    // unread.
    fake.selected = false;
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(fake.reads, 0) << "no activation read without a selected module";
    fake.selected = true;
    kivtest::clearPromptHistory();
    w->cdDataToDB->click();
    // There is nothing to copy before the first read, so the button answers with a message.
    EXPECT_EQ(boxTexts(), QStringList({LNG_Get_Text(1453)}));
    w->cdModuldataRead->click();
    // Port 4 and bit 2 differ from the record's own values, which makes visible whether the copy
    // keeps the typed text or shows the record again.
    w->tbPortNr_1->setText("4");
    w->tbBitNr_1->setText("2");
    w->cdDataToDB->click();
    EXPECT_EQ(w->tbTNR_1->text(), "M-7");
    EXPECT_EQ(w->tbPortNr_1->text(), "0") << "record's own port is shown again; module HW-BL 0 keeps it";
    w->tbTNR_1->setText("A1");
    w->chHW_BL_Active->setChecked(false);
    w->cdDataToModul->click();
    EXPECT_EQ(w->tbTNR_0->text(), "A1");
    EXPECT_EQ(w->tbPortNr_0->text(), "0");
    // The reset empties the module column and puts the identifier back to its default. Box 0 is
    // the lowest digit, so X there and 1 in box 7 are the two ends of 1FFFFFFX.
    w->cdModuleReset->click();
    EXPECT_EQ(w->tbCanID1[7]->text(), "1");
    EXPECT_EQ(w->tbCanID1[0]->text(), "X");
    EXPECT_EQ(w->tbTNR_0->text(), "");
}

TEST_P(FactoryWindowTest, OpenersAreGuardedByTheModuleDataWindow)
{
    if (GetParam() != Backend::Sqlite)
        GTEST_SKIP() << "no store access";
    EXPECT_TRUE(kiv::windows::windowBuilt(kiv::windows::Window::frmModuldatenDB));
    // The counter rises when a window is asked for that does not exist yet; zero shows that the
    // registry knows this one.
    EXPECT_EQ(kivtest::notBuiltShowCount(kiv::windows::Window::frmModuldatenDB), 0);
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    w->close();
    // Closing clears the loaded flag but keeps the object, which is why w can be used again below.
    EXPECT_EQ(gModuldatenDBLoaded, 0);
    // production layout
    w->setFromProduction(1);
    // The production layout is set before the window is shown again. Module column and filter are
    // then hidden, and the part number cannot be changed.
    kiv::windows::showWindow(kiv::windows::Window::frmModuldatenDB);
    QTest::qWaitFor([w] { return w->form().ListShownOnce == 1; }, 5000);
    EXPECT_FALSE(w->frModule->isVisible());
    EXPECT_FALSE(w->frDBFilter->isVisible());
    EXPECT_FALSE(w->cbProducts->isEnabled());
    EXPECT_FALSE(screenshot(w, "factory_data_production.png").isEmpty());
}

TEST_P(FactoryWindowTest, ShowsEachStoredFieldInTheControlItsFieldNames)
{
    // a value of its own for every field a text box (tb…) or a check box (ch…) shows; the key
    // stays, and the read gives the test date itself
    using kiv::factorydb::FieldKind;
    using kiv::factorydb::FactoryDataField;
    WERKSDATEN_STR r = row("F1", "Feld");
    std::map<QString, QString> texts;
    int n = 0;
    for (const FactoryDataField& f : kiv::factorydb::factoryDataFields()) {
        const QString control = QString::fromLatin1(f.control);
        // The first field is the part number, the key by which the record is read back, so it
        // keeps its value. The counter must advance before the test, or the values would not
        // follow the field positions.
        if (++n == 1 || f.kind == FieldKind::TestDate)
            continue;
        // The visitor gets a pointer to each member in its own type and writes through it.
        // Controls that are neither tb nor ch, such as combos, keep the values set by row.
        std::visit(
            [&](auto m) {
                auto& v = r.*m;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>) {
                    if (control.startsWith("tb"))
                        texts[control] = v = QStringLiteral("v%1").arg(n);
                } else if (control.startsWith("ch")) {
                    v = 1;
                } else if (control.startsWith("tb")) {
                    // Keeps numbers between 1 and 7, so they fit small integer members and are
                    // never the 0 of an untouched field. Field 9, for example, gets 9 % 7 + 1 = 3.
                    v = std::decay_t<decltype(v)>(n % 7 + 1);
                    texts[control] = QString::number(v);
                }
            },
            f.member);
    }
    save(r);
    gWerksdatenTNR = "F1";
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->tbTNR_1->text(), "F1");
    // If the control prefixes changed, the map would stay nearly empty and the loop below would
    // check little. This limit makes that visible.
    ASSERT_GT(texts.size(), 20u);
    for (const FactoryDataField& f : kiv::factorydb::factoryDataFields()) {
        SCOPED_TRACE(f.column);
        const QString control = QString::fromLatin1(f.control);
        // The name is looked up in the database frame, so a control of the same kind in the module
        // column cannot satisfy the check.
        QWidget* c = w->frDB->findChild<QWidget*>(control);
        ASSERT_TRUE(c) << "no control " << f.control << " in the database column";
        if (texts.count(control)) {
            auto* edit = qobject_cast<QLineEdit*>(c);
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text(), texts[control]);
        } else if (control.startsWith("ch")) {
            auto* box = qobject_cast<QCheckBox*>(c);
            ASSERT_TRUE(box);
            EXPECT_TRUE(box->isChecked());
        }
    }
}

TEST_P(FactoryWindowTest, TakesEachFieldFromTheControlItsFieldNames)
{
    // typed into every text box and clicked on every check box the table binds in the database
    // column, then saved: the store holds each field as its control did (the read gives the
    // test date itself)
    using kiv::factorydb::ControlBinding;
    using kiv::factorydb::FieldKind;
    using kiv::factorydb::FactoryDataField;
    // Multiplex type and sleep type must name part numbers that the list knows, so these two rows
    // are stored first. M1 also covers the image M1A, which is looked up without its final letter.
    save(row("M1", "Multiplex"));
    save(row("S1", "Sleep"));
    save(row("F1", "Feld"));
    gWerksdatenTNR = "F1";
    const bool server = GetParam() != Backend::Sqlite;
    const QString file = kiv::factorydb::store::StoreSpec::fromSetting(gWerksdatenbank_Path).target;
    const QString ioDef = server ? dir.file("io_def_of_the_server") : QFileInfo(file).absolutePath() + "/IO_DEF";
    if (server)
        gWerksdatenIoDef_Path = ioDef;
    ASSERT_TRUE(QDir().mkpath(ioDef));
    QFile io(ioDef + "/IO_DEF_HCS08B.MDB");
    ASSERT_TRUE(io.open(QIODevice::WriteOnly));
    io.close();
    // free texts, numbers inside their checks, part numbers the list has, pins of no adapter
    const std::map<QString, QString> typed = {
        {"Zeichnungsnummer", "Z9"}, {"Bezeichnung", "Feld neu"}, {"HW_Version", "H3"},
        {"Geraetetypnummer", "17"}, {"Pruefdatum", "D010203"}, {"Modulname", "MOD9"},
        {"Port_nr", "3"}, {"Bit_nr", "2"}, {"IO_DEF_Bezeichnung", "HCS08B"},
        {"PEMicro_Image", "M1A"}, {"Multiplex_Type", "M1"}, {"Sleep_Type", "S1"},
        {"Flash_Prog_Artikelnr", "FL7"}, {"RelMatrix_P_GND", "1"}, {"RelMatrix_P_12V", "2"},
        {"RelMatrix_P_24V", "3"}, {"RelMatrix_P_CAN_H", "4"}, {"RelMatrix_P_CAN_L", "5"},
        {"RelMatrix_P_CAN_GND", "6"}, {"RelMatrix_P_HW_BL", "7"}, {"Label_Typ", "1"},
        {"Label_Anzahl", "3"}, {"Special_Routine_Link", "L9 "}};
    frmModuldatenDB* w = open();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->tbTNR_1->text(), "F1");
    int n = 0;
    for (const FactoryDataField& f : kiv::factorydb::factoryDataFields()) {
        // Skips the key, whose change would turn the update into an insert, and the controls that
        // need handling of their own.
        if (++n == 1 || !kiv::factorydb::plainlyBound(f))
            continue;
        SCOPED_TRACE(f.column);
        QWidget* c = w->frDB->findChild<QWidget*>(QString::fromLatin1(f.control));
        ASSERT_TRUE(c);
        if (f.binding == ControlBinding::Check) {
            auto* box = qobject_cast<QCheckBox*>(c);
            ASSERT_TRUE(box);
            // The click toggles the box, so it has to start unchecked to end up checked.
            ASSERT_FALSE(box->isChecked());
            // on its square: a box without text of its own is wider than what takes a click
            QStyleOptionButton opt;
            // The style is asked where it draws the square for this very box, so the click lands
            // on it under any style and size.
            opt.initFrom(box);
            const QPoint at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
            kivtest::clickOnWindowAt(box, &at);
            EXPECT_TRUE(box->isChecked());
        } else {
            // A newly bound field without an entry in the map fails here by name and is not passed
            // over.
            ASSERT_TRUE(typed.count(QString::fromLatin1(f.column))) << "nothing to type";
            auto* edit = qobject_cast<QLineEdit*>(c);
            ASSERT_TRUE(edit);
            typeInto(edit, typed.at(QString::fromLatin1(f.column)));
            // Compared before saving, so a length limit or validator that swallows characters is
            // told apart from a fault in the saving.
            EXPECT_EQ(edit->text(), typed.at(QString::fromLatin1(f.column)));
        }
    }
    // the routine not yet written is activated, the entry updated
    answers = {kiv::prompt::Yes, kiv::prompt::Yes};
    kivtest::clickOnWindowAt(w->cdSave);
    // Exactly one update event: a refused save would leave none, and a new entry would have logged
    // 45.
    ASSERT_EQ(eventTypes(), std::vector<int16_t>({47})) << boxTexts().join(" | ").toStdString();
    WERKSDATEN_STR back;
    QString err;
    ASSERT_EQ(DB_ADO_Read_Werksdaten(1, back, "F1", 1, err), 0) << err.toStdString();
    n = 0;
    for (const FactoryDataField& f : kiv::factorydb::factoryDataFields()) {
        if (++n == 1 || !kiv::factorydb::plainlyBound(f) || f.kind == FieldKind::TestDate)
            continue;
        SCOPED_TRACE(f.column);
        // A clicked box is stored as 1. The routine link was typed as "L9 " with a trailing blank
        // and is expected as "L9", because saving trims it; the other texts must come back as
        // typed.
        const QString want = f.binding == ControlBinding::Check ? QStringLiteral("1")
                             : f.member == kiv::factorydb::FactoryDataMember(&WERKSDATEN_STR::Special_Routine_Link)
                                 ? typed.at(QString::fromLatin1(f.column)).trimmed()
                                 : typed.at(QString::fromLatin1(f.column));
        EXPECT_EQ(memberText(back, f.member), want);
    }
}

// Runs the parametrised tests once per back-end; GetParam tells each run which store it works on.
KIV_ALL_BACKENDS(FactoryWindowTest);

} // namespace
