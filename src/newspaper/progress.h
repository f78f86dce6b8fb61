// What the newspaper code is handed besides its streams and the
// configuration: the clock, and a callback that hears each step begin.
#pragma once

#include <functional>

#include "io/local_time.h"

namespace quirel {

// The local time now. Called anew for every stamp and every article's age,
// so that each file gets its own stamp.
using Clock = std::function<LocalTime()>;

// The steps the newspaper code tells its caller about as each begins.
enum class Step {
  creating_headline,  // the headline box of a new article
  adding_article,     // its body
  copying_articles,   // the carry-over of the old articles, once it copies a line
};
using Progress = std::function<void(Step)>;

}  // namespace quirel
