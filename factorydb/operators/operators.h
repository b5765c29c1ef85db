// Operators of the test-system store (ProbatixDatenbank): the list with the production
// authority level, the look-up of one id and the login statistics row.
#pragma once

#include "records/user_str.h"

#include <QString>
#include <cstdint>
#include <vector>

// Mode 1: every operator whose production digit (8th character from the end) is 1 to 4,
// in UserID order; one empty record when there is none. 0 done, 3 not done (a missing store
// shows its box and leaves users unchanged).
int16_t DB_ADO_Probatix_Read_Users(int16_t mode, const QString& userId, std::vector<USER_STR>& users);
// The first operator whose UserID equals the id exactly into result[0] (empty when none);
// always 0.
int16_t Find_Probatix_User(const std::vector<USER_STR>& users, const QString& userId, std::vector<USER_STR>& result);
// One LoginStatistik row for the operator (the password is never written); 0 written.
int16_t DB_ADO_Probatix_Save_Login(const USER_STR& user, const QString& remark);

namespace kiv::factorydb::operators {
// The production digit of a rights text: 0 when the text lists no production level.
int16_t productionLevel(const QString& berModus);
}
