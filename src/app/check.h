// quirel --check: what the next run would make of QUIREL.CFG and the
// newspaper pair, told without changing anything and without the lock.
#pragma once

#include <string>

#include "platform/env.h"

namespace quirel {

// Writes to standard output the settings as read with their warnings, where
// the newspapers are, every article of the plain newspaper with its age and
// whether the next run keeps it, and the state of the pair. Both newspapers
// are streamed, never held whole. Returns 0 when a run now would succeed
// without a warning, 2 when it would succeed with warnings or the pair is
// out of step, and 1 when it would fail; the run's message for that goes to
// standard error. Also 1, with a message naming standard output, when the
// report could not all be written there. With `incoming` (the folder of
// --post-from), also what waits there, what a post would refuse, and
// whether its posted folder can take the moves.
int run_check(Env* env, const std::string& incoming = "");

}  // namespace quirel
