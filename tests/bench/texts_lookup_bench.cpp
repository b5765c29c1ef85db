// Prints the cost of one text lookup and of one settings key read and write.
#include "platform/ini/ini_file.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The language has to be chosen before the first lookup, or the loop would measure another
    // text table.
    kiv::texts::setCommandLine(QStringLiteral("/LNGID 2"));
    const int lookups = 2000000;
    QElapsedTimer t;
    t.start();
    // Summing and printing the lengths keeps the results in use, so the lookups cannot be
    // optimised away.
    qsizetype chars = 0;
    // Runs through text numbers 17 to 3216, each 625 times.
    for (int i = 0; i < lookups; ++i)
        chars += LNG_Get_Text(int16_t(17 + i % 3200)).size();
    std::printf("LNG_Get_Text: %.1f ns per lookup (%lld chars)\n", double(t.nsecsElapsed()) / lookups, (long long)chars);

    QTemporaryDir dir;
    const QString ini = dir.filePath("bench.ini");
    // Key0 to Key39 go to the first section, Key40 to Key79 to the second. The loops below rely on
    // this split to hit existing keys.
    for (int k = 0; k < 80; ++k)
        kiv::ini::writeKey(ini, k < 40 ? "Flasher" : "Eagle", QStringLiteral("Key%1").arg(k), QStringLiteral("value %1").arg(k));
    const int reads = 20000;
    t.restart();
    for (int i = 0; i < reads; ++i)
        kiv::ini::readKey(ini, "Eagle", QStringLiteral("Key%1").arg(40 + i % 40));
    std::printf("INI read of one key (80-key file): %.1f us\n", double(t.nsecsElapsed()) / reads / 1000.0);
    const int writes = 500;
    t.restart();
    // Overwrites the 40 keys of the first section with new values, so the file stays at 80 keys
    // while each write changes its content.
    for (int i = 0; i < writes; ++i)
        kiv::ini::writeKey(ini, "Flasher", QStringLiteral("Key%1").arg(i % 40), QString::number(i));
    std::printf("INI write of one key (locked, atomic replace): %.1f us\n", double(t.nsecsElapsed()) / writes / 1000.0);
    return 0;
}
