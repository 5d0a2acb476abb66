#pragma once
// Moved to the shared test support; kept so that older includes still build.
#include "support/utRecordingHooks.h"
