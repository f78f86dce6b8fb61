#include "newspaper/layout.h"

namespace quirel::layout {

std::string colour_prefix(const ColourPair& pair) {
  return "\x1B[4" + std::to_string(pair.background) + "m\x1B[3" + std::to_string(pair.foreground) + "m";
}

}  // namespace quirel::layout
