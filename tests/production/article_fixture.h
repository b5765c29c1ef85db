// The article editor's tests: a factory store and event store on SQLite, S19 files made in
// code in a temporary folder, scripted answers for every box and input, and the edit values
// of an article that passes every check.
#pragma once

#include "can/can_baud_table.h"
#include "flasher/s19/s0_header.h"
#include "flasher/s19/s19_line.h"
#include "production/articles/article_edit_values.h"
#include "production/articles/article_pictures.h"
#include "shell/shell_globals.h"
#include "tests/production/production_fixture.h"
#include "tests/common/recorders.h"

#include <QFile>
#include <deque>

namespace kivtest::articles {

inline QString s0(const QString& text)
{
    QString r;
    s19_Generate_S0(text, r);
    return r;
}

inline QString s1(int address, const QByteArray& data)
{
    QString hex =
        QStringLiteral("%1%2").arg(data.size() + 3, 2, 16, QLatin1Char('0')).arg(address, 4, 16, QLatin1Char('0'));
    for (char c : data)
        hex += QStringLiteral("%1").arg(uchar(c), 2, 16, QLatin1Char('0'));
    hex = hex.toUpper();
    return QStringLiteral("S1") + hex + s19_Checksum(hex);
}

// An S19 file with the S0 texts and a few data lines; dataLines pads it to a size.
inline bool writeS19(const QString& path, const QStringList& s0Texts, int dataLines = 2)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& t : s0Texts)
        f.write((s0(t) + QStringLiteral("\r\n")).toLatin1());
    QByteArray data(16, '\x5A');
    for (int i = 0; i < dataLines; ++i)
        f.write((s1(0x1000 + 16 * (i % 0x0F00), data) + QStringLiteral("\r\n")).toLatin1());
    f.write("S9030000FC\r\n");
    return true;
}

inline int16_t baudNr(const char* name)
{
    QVariant v = QString::fromLatin1(name);
    QString err = QStringLiteral(" ");
    int16_t user = 0;
    return int16_t(Combobox_CAN_Get(CAN_BAUD_TXT_TO_NR, v, err, user).toInt());
}

class ArticleStores : public kivtest::production::ProductionStores {
protected:
    void SetUp() override
    {
        ProductionStores::SetUp();
        kiv::prompt::setScriptedHandler([this](const kiv::prompt::Request& r) {
            if (!replies.empty()) {
                kiv::prompt::Answer a = replies.front();
                replies.pop_front();
                return a;
            }
            return kiv::prompt::defaultAnswer(r);
        });
        s19Path = dir.filePath(QStringLiteral("prog.s19"));
        // this test's own settings file
        gAppPath = dir.path();
        gIniFileName = QStringLiteral("KIV_Tevarin.ini");
    }
    // Buttons (prompt Result) and input texts, in the order asked.
    void press(int button)
    {
        kiv::prompt::Answer a;
        a.button = button;
        replies.push_back(a);
    }
    void type(const QString& text)
    {
        kiv::prompt::Answer a;
        a.button = kiv::prompt::Ok;
        a.text = text;
        replies.push_back(a);
    }
    void cancelInput()
    {
        kiv::prompt::Answer a;
        a.button = kiv::prompt::Cancel;
        replies.push_back(a);
    }
    // The values of a new article built from part 100001 that pass every check.
    kiv::production::ArticleEditValues valid() const
    {
        kiv::production::ArticleEditValues v;
        v.verkaufNr = QStringLiteral("600001");
        v.bez = QStringLiteral("Neues Steuergerät");
        v.zeichnung = QStringLiteral("1.123.456.78");
        v.fertigungsNr = QStringLiteral("100001");
        v.hwVersion = QStringLiteral("A");
        v.blVersion = QStringLiteral("42-");
        v.flashActive = true;
        v.pfad = s19Path;
        v.baudNumber = baudNr("125k");
        v.canId = {QStringLiteral("X"), QStringLiteral("F"), QStringLiteral("7"), {}, {}, {}, {}, {}};
        v.canExt = 0;
        v.modulname = QStringLiteral("Modul");
        v.hwPort = QStringLiteral("0");
        v.hwBit = QStringLiteral("0");
        v.eraseUserEeprom = QStringLiteral("0");
        v.eraseUserEepromCaption = QStringLiteral("User EEPROM Daten");
        v.kivCodesPosition = 1;
        return v;
    }
    // The boxes shown so far of the kind (titles and texts).
    std::vector<kiv::prompt::Request> boxesTitled(const QString& title) const
    {
        std::vector<kiv::prompt::Request> out;
        for (const auto& r : kivtest::promptHistory())
            if (r.title == title)
                out.push_back(r);
        return out;
    }
    QString lastBoxText() const
    {
        const auto& h = kivtest::promptHistory();
        return h.empty() ? QString() : h.back().text;
    }

    std::deque<kiv::prompt::Answer> replies;
    QString s19Path;
};

} // namespace kivtest::articles
