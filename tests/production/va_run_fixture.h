// Sales-order items on a simulated bus: a log store with the
// module's tester record, an S19 file made in code, an article that downloads it, and an
// operator who answers the power-cycle prompts by restarting the simulated module.
#pragma once

#include "factorydb/factorydb_globals.h"
#include "flasher/s19/s0_header.h"
#include "production/bridge/production_ext.h"
#include "production/sequencer/va_states.h"
#include "tests/common/flash_bus.h"
#include "tests/production/sequencer_fixture.h"

#include <QFile>

namespace kivtest::production {

class VaRunTest : public SequencerBusTest {
public:
    void SetUp() override
    {
        SequencerBusTest::SetUp();
        s19File = dir.filePath(QStringLiteral("prog.s19"));
        loadOrder(downloadOrder());
        logFile = station.logFile;
        gUser.Name = QStringLiteral("Anna Bediener");
        gUser.Berechtigung = USER;
        view.path = kiv::production::articleS19Path(gVA.Programmcode_Pfad, gVA.Programmcode_Name);
        operatorAnswers();
    }

    // Order VA261234 of 5 pieces, none programmed: a download article of part number 100000
    // with its own identifier and user-EEPROM values; the factory data with the factory
    // identifier.
    kivtest::profiles::Order downloadOrder() const
    {
        kivtest::profiles::Order o = kivtest::profiles::sequencerVaOrder();
        o.programmed.clear();
        o.article = kivtest::profiles::merged(
            o.article, {{"HW_Version", "A"},
                        {"Programm_Disable", 0},
                        {"Programmcode_Name", "prog.s19"},
                        {"Programmcode_Pfad", dir.path()},
                        {"Programmcode_DateTime", kFileTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))},
                        {"Programm_Baudrate", 5},
                        {"Programm_SW_Version", "2.4"},
                        {"Zeichnungsnummer", "Z-200"},
                        {"Modulname", "Steuergerät Z"},
                        {"Bootloader_CAN_Bus", 1},
                        {"User_EEPROM_Erase", "0x200=0x1234"},
                        {"KIV_Codes", 0}});
        return o;
    }
    // The simulated module the article is for: type 3, factory identifier, part number,
    // hardware version A, tested in FA250001.
    kiv::sim::ModuleConfig module(kiv::sim::Family family = kiv::sim::Family::HCS08, uint32_t serial = 4711)
    {
        kiv::sim::ModuleConfig m = kivtest::modsimModule(serial, 0x1FFFFFF0, true, 0);
        m.family = family;
        m.deviceType = 3;
        m.partNumber = QStringLiteral("100000");
        m.hwVersion = QStringLiteral("A");
        m.productionOrder = QStringLiteral("FA250001");
        m.swVersion = QStringLiteral("1.0");
        m.downloadSwVersion = QStringLiteral("2.4");
        return m;
    }
    // The S19 file of the family with its check texts.
    void writeS19(kiv::sim::Family family = kiv::sim::Family::HCS08, int bytes = 256)
    {
        records = family == kiv::sim::Family::HCS08 ? flashtest::dataRecords(family, 0x1900, bytes)
                                                    : flashtest::dataRecords(family, 0xC08000, bytes);
        QByteArray text;
        for (const char* t : {"KIV-Check>>>Z-200;100000<<<A", "KIV-ProgData>>>125k"}) {
            QString r;
            s19_Generate_S0(QString::fromLatin1(t), r);
            text += r.toLatin1() + "\r\n";
        }
        for (const flashtest::Record& r : records) {
            const QByteArray b = flashtest::blockOf(r);
            text += b.left(2) + b.mid(2).toHex().toUpper() + "\r\n";
        }
        text += family == kiv::sim::Family::HCS08 ? "S9030000FC\r\n" : "S804000000FB\r\n";
        QFile f(s19File);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(kFileTime, QFileDevice::FileModificationTime));
    }
    // The bus with frames taking their bit time at 125 kbit/s.
    void startPacedBus(const std::vector<kiv::sim::ModuleConfig>& modules)
    {
        bus = std::make_unique<kivtest::ModsimBus>(modules, 5, true);
        ASSERT_TRUE(bus->ok()) << bus->error().toStdString();
        gCanChannelOpen[0] = -1;
    }
    // A row of the run log.
    void logRow(const QString& tnr, const QString& anr, const QString& art, int32_t serial)
    {
        ASSERT_TRUE(runScript(logFile, sourcePath("tests/production/empty.sql"),
                              {QStringLiteral("INSERT INTO \"Baugruppen\" (\"TNR\", \"ANR\", \"TestArt\", \"IDNR\", "
                                              "\"Retest\", \"Pruefdatum\") VALUES ('%1', '%2', '%3', %4, 0, '%5')")
                                   .arg(tnr, anr, art)
                                   .arg(serial)
                                   .arg(QDateTime::currentDateTime().addDays(-1).toString(Qt::ISODate))}));
    }
    void testerRecord(int32_t serial = 4711) { logRow(QStringLiteral("100000"), QStringLiteral("FA250001"), QStringLiteral("Manuell"), serial); }
    std::vector<QVariantList> logRows(const QString& sql) { return rowsOf(logFile, sql); }

    // The operator: OK in a power prompt restarts the module (the bootloader pin held
    // where the prompt asks for it; the HCS12 prompt only releases it); questions get
    // yesAnswer; the test-bench box gets benchButton and benchChecked.
    void operatorAnswers()
    {
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            prompts << r.text;
            kiv::prompt::Answer a;
            if (r.kind == kiv::prompt::Request::Kind::Custom) {
                a.button = benchButton;
                a.checked = benchChecked;
                return a;
            }
            if ((r.style & 7) == kiv::prompt::OkCancel) {
                a.button = okAnswer ? kiv::prompt::Ok : kiv::prompt::Cancel;
                if (okAnswer)
                    operate(r.text);
                return a;
            }
            a.button = yesAnswer ? kiv::prompt::Yes : kiv::prompt::No;
            return a;
        });
    }
    int articlePin() const { return (gVA.Port_nr & 15) * 16 + (gVA.Bit_nr & 15); }
    void operate(const QString& text)
    {
        if (!bus)
            return;
        const uint64_t now = bus->host().nowMs();
        const int pin = articlePin();
        if (text.contains(QStringLiteral("ohne die Versorgungsspannung zu trennen"))) {
            bus->withModule(0, [&](kiv::sim::SimModule& m) { m.holdPin(pin, false, now); });
            return;
        }
        const bool withPin = text.contains(QStringLiteral("Bootloader Pin muss gesetzt")) ||
                             text.contains(QStringLiteral("Bootloader-Pin auf B+")) ||
                             text.contains(QStringLiteral("mit gesetztem"));
        bus->withModule(0, [&](kiv::sim::SimModule& m) {
            m.powerOff();
            if (pin > 0)
                m.holdPin(pin, withPin, now);
            m.powerOn(now);
        });
        ++powerCycles;
    }

    // Ticks until idle; between ticks the CAN automaton runs as tiCanPoll would, for one
    // tick's time or until it is idle (a download goes on over many ticks).
    int runItem(int maxTicks = 1200, const std::function<void(int)>& between = {})
    {
        int n = 0;
        while (state() != 0 && n < maxTicks) {
            seq().tick();
            fakeMs += 100;
            ++n;
            if (between)
                between(n);
            QElapsedTimer t;
            t.start();
            while (gCanState != 0 && t.elapsed() < 100) {
                kiv::automaton::canAutomaton().tick();
                QCoreApplication::processEvents();
                QThread::usleep(300);
            }
        }
        return n;
    }
    std::vector<uint8_t> eeprom(int at, int n)
    {
        std::vector<uint8_t> out;
        bus->withModule(0, [&](kiv::sim::SimModule& m) {
            for (int i = 0; i < n; ++i)
                out.push_back(uint8_t(m.eeprom()[at + i]));
        });
        return out;
    }
    QString eepromText(int at, int n)
    {
        QString t;
        for (uint8_t b : eeprom(at, n))
            t += QChar(b);
        return t;
    }
    // Whether some pane line (without its line break) is exactly text.
    bool hasLine(const QString& text) const
    {
        for (const auto& l : view.lines)
            if (l.text == text + QStringLiteral("\r\n"))
                return true;
        return false;
    }

    const QDateTime kFileTime{QDate(2026, 2, 1), QTime(8, 30, 15)};
    QString logFile;
    QString s19File;
    std::vector<flashtest::Record> records;
    bool yesAnswer = true;
    int benchButton = 2;
    bool benchChecked = false;
    int powerCycles = 0;
};

} // namespace kivtest::production
