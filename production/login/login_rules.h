// The operator login as plain rules: the badge scan, the name search, the login decision,
// the duration text and the one-shot token of an automatic re-login after a self-update.
#pragma once

#include "records/user_str.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kiv::production::login {

// A badge transmission as the login window reads it.
struct BadgeScan {
    bool valid = false;
    QString text;  // the buffer after the end CR was dropped and only the part after an inner CR kept
    QString id;    // the id between "@! " and " !@" when valid
};
// buffer: the received characters, upper-cased. At least 9 characters (counting the end CR).
BadgeScan parseBadge(const QString& buffer);
// True when text is "@! " + id + " !@"; id set then.
bool badgeId(const QString& text, QString& id);

// Below 1000 "999ms"; else the seconds with one decimal in the system's separator and "s".
QString Login_Format_Duration(int64_t ms);

// Equal texts, compared in time independent of where they first differ.
bool sameSecret(const QString& a, const QString& b);

// The first operator whose Name, upper-cased, contains the text, upper-cased; -1 when none.
int findByName(const std::vector<USER_STR>& users, const QString& text);
// The last operator whose NachName equals the Windows logon name (both upper-cased); -1.
int windowsUserIndex(const std::vector<USER_STR>& users, const QString& windowsUser);

// The level name of the caption: NONE, USER, CRAFTER, DEVELOPER, MASTER or N/A.
QString levelName(int level);

// What Execute_Login decides before anything is written.
struct LoginDecision {
    int16_t result = 0;      // 0 logged in, 5 refused, 3 the look-up could not be made
    QString message;         // the message line
    USER_STR user;           // the record found (empty when none)
    bool found = false;
    bool wrongPassword = false;
};
// users == nullptr: no user list. checkPassword false for badge and automatic logins and the
// preselected Windows user with an empty password box. The master phrase reveals nothing.
LoginDecision decideLogin(const std::vector<USER_STR>* users, const QString& id, bool checkPassword,
                          const QString& password);

// One-shot token of an automatic re-login: written by the self-update before its restart,
// bound to this computer and user and to the operator id, valid for ten minutes.
struct TokenPlace {
    QString computer;
    QString user;
    QDateTime now;
};
// Writes the token for the operator id (protected with the per-user key). false on failure.
bool writeAutoLoginToken(const QString& userId, const TokenPlace& place);
// True when a token for the id exists, was made here by this user and is at most ten
// minutes old. The token is removed in every case (one use).
bool takeAutoLoginToken(const QString& userId, const TokenPlace& place);
// The token file (beside the per-user key unless set for tests).
QString tokenFilePath();
void setTokenFilePath(const QString& path);
// This computer, this user and the stores' clock.
TokenPlace currentPlace();

} // namespace kiv::production::login
