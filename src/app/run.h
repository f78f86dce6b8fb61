// The run driver: one whole run of QUIREL, from the banner to the exit status.
#pragma once

#include <string>
#include <vector>

#include "platform/env.h"

namespace quirel {

// Runs QUIREL in the working directory of `env` with the command-line
// `arguments` (the program name not included). Returns the exit status: 0
// after a complete run, 1 after a failure, which leaves both newspapers as
// they were.
int run(const std::vector<std::string>& arguments, Env* env);

}  // namespace quirel
