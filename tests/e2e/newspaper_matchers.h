// How the end-to-end tests read what the binary wrote: box tops, headlines
// and stamps, recognised by the written form of the layout alone, never by
// the code under test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/local_time.h"

namespace quirel::e2e {

// True when the plain line (colour taken out, see without_colour) is a box
// top: six blanks, ╔, one or more ═, ╗, two blanks, then "Date: ".
bool looks_like_box_top(std::string_view line);

// The headline written in the middle line of a box (colour taken out), or
// empty when the line is not one.
std::string headline_in_box(std::string_view middle);

// A box of a newspaper: its headline and the stamps from "Date: " on.
struct Box {
  std::string headline;
  std::string stamps;
};

// The boxes of a newspaper (plain or colour), top first.
std::vector<Box> boxes_in(const std::string& newspaper);

// The headlines of a newspaper (plain or colour), top first.
std::vector<std::string> headlines_in(const std::string& newspaper);

// The date stamp of a box top for `date`: month-day-two-digit-year, no
// leading zeros (6-1-91).
std::string stamp_of(const LocalTime& date);

}  // namespace quirel::e2e
