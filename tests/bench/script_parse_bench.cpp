// Parses a script of 10,000 lines and prints the time beside its limit of 0.2 s.
#include "scripts/script_command.h"
#include "scripts/script_parser.h"
#include "shell/texts/lng.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    gLngId = 1;
    QStringList lines;
    const char* const samples[] = {
        "WAIT 10 # pause", "CAN_WRITE 7F0H,0,8,1,2,3,4,5,6,7,8", "CAN_READ 500,0x7FF,1,4,0xFF,255",
        "EEPROM_WRITE 10,UINT16,4660,1,2,3", "EEPROM_READ 0,4,UINT8,12 34 AB FF", "# comment only",
        "MODULE_SELECT MODULNAME = \"Door\", Seat", "BL_ID 1FFFFFFX", "BAUD 250k", "SHOW_MESSAGE \"a # b\" # c",
    };
    for (int i = 0; i < 10000; ++i)
        lines << QString::fromLatin1(samples[i % 10]);
    QString name = QStringLiteral("bench.txt");
    QString text = lines.join(QStringLiteral("\r\n"));
    QString err;
    int16_t silent = 1;
    int16_t fromS19 = 0;
    QElapsedTimer t;
    t.start();
    const int16_t result = Read_Script_File(name, silent, text, fromS19, err);
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("script parse: 10000 lines in %.4f s (limit 0.2 s), result %d, %zu entries\n", s, result,
                gScript_Commands.size());
    return result == 0 ? 0 : 1;
}
