// quirel: keeps a bulletin board's newspaper pair.
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return quirel::run(arguments, quirel::default_env());
}
