// The operator road's test kit: a test-system store with operators of every level, an
// in-memory scanner port, the stores' clock, and the login as the "n/a" operator.
#pragma once

#include "factorydb/store/station_info.h"
#include "platform/protect/protect.h"
#include "windows/production/login/frm_login.h"
#include "production/login/login_rules.h"
#include "production/production_windows.h"
#include "production/scanner/scanner_link.h"
#include "windows/production/frm_produktion.h"
#include "tests/production/production_fixture.h"
#include "shell/settings/settings_production.h"
#include "shell/settings/settings_stores.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>
#include <map>
#include <memory>

namespace kivtest::production {

// Ports that exist in memory: what the program writes is kept, scans are pushed in.
struct FakeScannerPorts {
    struct Port {
        QByteArray written;
        QByteArray waiting;
        bool open = false;
        kiv::production::scanner::ScannerDevice* device = nullptr;
    };
    std::map<int, Port> ports;
    int openError = 0;  // every open fails with this error when not 0

    class Device : public kiv::production::scanner::ScannerDevice {
    public:
        explicit Device(FakeScannerPorts& owner) : m_owner(owner) {}
        ~Device() override { close(); }
        int open(int port) override
        {
            if (m_owner.openError != 0)
                return m_owner.openError;
            auto it = m_owner.ports.find(port);
            if (it == m_owner.ports.end() || it->second.open)
                return 8005;
            it->second.open = true;
            it->second.device = this;
            m_port = port;
            return 0;
        }
        void close() override
        {
            if (m_port == 0)
                return;
            auto& p = m_owner.ports[m_port];
            p.open = false;
            p.device = nullptr;
            m_port = 0;
        }
        bool isOpen() const override { return m_port != 0; }
        bool write(const QByteArray& b) override
        {
            if (m_port == 0)
                return false;
            m_owner.ports[m_port].written += b;
            return true;
        }
        QByteArray readAll() override
        {
            if (m_port == 0)
                return {};
            return std::exchange(m_owner.ports[m_port].waiting, QByteArray());
        }
        qint64 bytesAvailable() const override { return m_port == 0 ? 0 : m_owner.ports[m_port].waiting.size(); }

    private:
        FakeScannerPorts& m_owner;
        int m_port = 0;
    };

    void install()
    {
        kiv::production::scanner::setScannerPortFactory(
            {[this] { return std::unique_ptr<kiv::production::scanner::ScannerDevice>(new Device(*this)); },
             [this](int n) { return ports.count(n) != 0 && !ports[n].open && openError == 0; }});
    }
    // Bytes arrive on port n (the ready callback runs at once, as the event loop would).
    void arrive(int n, const QByteArray& bytes)
    {
        auto& p = ports[n];
        p.waiting += bytes;
        if (p.device && p.device->readyRead)
            p.device->readyRead();
    }
    int triggersOn(int n) { return int(ports[n].written.count(QByteArray("\x16T\r", 3))); }
    int triggersOff(int n) { return int(ports[n].written.count(QByteArray("\x16U\r", 3))); }
};

// The production window after the "n/a" login, activated, with the rights of an operator
// of the given level as that operator's login leaves them (typing an order and the start
// button need a MASTER). nullptr when the window did not open.
inline frmProduktion* openProductionAs(int16_t level, const QString& name = QStringLiteral("Max Meister"))
{
    frmProduktion* w = openProductionAsNa();
    if (!w)
        return nullptr;
    gUser.Name = name;
    gUser.Berechtigung = level;
    w->Set_Authority_Mode(false, false);
    return w;
}

// Operators of the test-system store: id, first and last name, level, password.
struct Operator {
    const char* id;
    const char* first;
    const char* last;
    int level;
    const char* password;
};

class LoginStores : public ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        ASSERT_TRUE(keys.isValid());
        kiv::protect::setKeyFilePath(keys.filePath(QStringLiteral("protect.key")));
        kiv::production::login::setTokenFilePath(keys.filePath(QStringLiteral("autologin.token")));
        gProductionComScanner = 8;
        ports.install();
        clock = QDateTime(QDate(2026, 3, 17), QTime(7, 30));
        kiv::factorydb::store::setClock([this] { return clock; });
    }
    void TearDown() override
    {
        frmLogin_Unload();
        kiv::production::scanner::resetScannerPortFactory();
        kiv::factorydb::store::setClock({});
        kiv::protect::setKeyFilePath(QString());
        kiv::production::login::setTokenFilePath(QString());
        ProductionStores::TearDown();
    }
    // The test-system store with the operators.
    void makeOperators(const std::vector<Operator>& ops)
    {
        probatixFile = dir.filePath(QStringLiteral("probatix.db"));
        QStringList rows;
        for (const Operator& o : ops)
            rows << QStringLiteral("INSERT INTO \"UserList\" VALUES ('%1', '%2', '%3', '%4', '%5')")
                        .arg(QString::fromLatin1(o.id), QString::fromUtf8(o.first), QString::fromUtf8(o.last),
                             QStringLiteral("%1%2").arg(o.level).arg(QStringLiteral("1111111")),
                             QString::fromLatin1(o.password));
        ASSERT_TRUE(runScript(probatixFile, sourcePath("factorydb/schema/probatix_sqlite.sql"), rows));
        gProbatixdatenbank_Path = QStringLiteral("sqlite:") + probatixFile;
    }
    static std::vector<Operator> standardOperators()
    {
        return {{"001", "Uwe", "Ulrich", 1, "pw-user"},
                {"002", "Carla", "Kraft", 2, "pw-crafter"},
                {"003", "Dora", "Entwickler", 3, "pw-dev"},
                {"007", "Max", "Meister", 4, "Geheim-007"}};
    }
    std::vector<QVariantList> logins()
    {
        return rowsOf(probatixFile, QStringLiteral("SELECT UserID, Name, Bemerkung FROM LoginStatistik ORDER BY rowid"));
    }
    // The login window, activated.
    frmLogin* openLogin()
    {
        frmLogin_Show();
        frmLogin* l = frmLogin_Instance();
        for (int i = 0; l && l->Login_Activated == 0 && i < 300; ++i) {
            QTest::qWait(5);
            l = frmLogin_Instance();
        }
        return l;
    }
    void screenshotOf(QWidget* w, const QString& name)
    {
        const QString folder = QDir::current().absoluteFilePath(QStringLiteral("screenshots"));
        QDir().mkpath(folder);
        const QString file = folder + QStringLiteral("/") + name + QStringLiteral(".png");
        w->grab().save(file);
        std::printf("screenshot: %s\n", qPrintable(file));
    }

    QTemporaryDir keys;
    FakeScannerPorts ports;
    QDateTime clock;
    QString probatixFile;
};

} // namespace kivtest::production
