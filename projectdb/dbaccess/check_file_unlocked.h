// The lock test of the database layer is the platform's (platform/file_lock).
#pragma once

#include "platform/file_lock/file_lock.h"
