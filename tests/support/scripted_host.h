// The tests' timed-input host under the name the part tests know it by.
#pragma once
#include "support/timed_host.h"

namespace testsupport {

using ScriptedHost = TimedHost;

}  // namespace testsupport
