// One operator of the test-system store: names, authority level, rights text, id and the
// password the manual login compares against (kept in memory only).
#pragma once

#include <QString>
#include <cstdint>

// Authority levels of an operator.
enum UserAuthority : int16_t { NONE = 0, USER = 1, CRAFTER = 2, DEVELOPER = 3, MASTER = 4 };

struct USER_STR {
    QString VorName;
    QString NachName;
    QString Name;              // VorName + " " + NachName
    int16_t Berechtigung = 0;  // UserAuthority
    QString BerModus;          // rights text, one digit per place
    QString UserID;
    QString UserPW;            // never logged, shown or written

    bool operator==(const USER_STR&) const = default;
};
