// quirel: keeps a bulletin board's newspaper pair.
#include <string>
#include <vector>

#include "app/run.h"
#include "platform/env.h"

int main(int argc, char** argv) {
  return quirel::run(quirel::program_arguments(argc, argv), quirel::default_env());
}
