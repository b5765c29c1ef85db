// Prints the time of one exhaustive bit-timing search for a wished rate beside its limit.
#include "can/can_bittiming.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    struct Case {
        int32_t osc;
        int16_t dev, kbaud, sp;
    };
    // The calculator's defaults, a wide deviation (many rows to sort) and a fast clock.
    const Case cases[] = {{8, 2, 125, 80}, {8, 100, 125, 80}, {40, 5, 500, 87}};
    const double limitMs = 10.0;
    std::vector<CAN_Bittiming_Result> rows;
    for (const Case& c : cases) {
        const int runs = 200;
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer one;
            one.start();
            CAN_Bittiming_Search(rows, c.osc, c.dev, c.kbaud, c.sp);
            ms.push_back(one.nsecsElapsed() / 1e6);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("CAN_Bittiming_Search %d MHz, %d kbit/s, %d %%, deviation %d %%: %zu rows, median %.3f ms, "
                    "95th percentile %.3f ms (limit %.0f ms)\n",
                    c.osc, c.kbaud, c.sp, c.dev, rows.size(), ms[ms.size() / 2], ms[ms.size() * 95 / 100], limitMs);
    }
    return 0;
}
