// tavelbrook-invoke NAME JSON: calls the command dispatcher without a window.
// JSON given as "-" is read from standard input, for arguments larger than
// the system lets one command-line argument be.
// Prints the JSON result (exit 0) or the JSON error (exit 1). A test tool of
// the build tree, not part of an installation.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "core/json.h"
#include "main/dispatcher.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: tavelbrook-invoke NAME [JSON-ARGS]\n";
    return 2;
  }
  tb::InvokeCall call;
  call.name = argv[1];
  try {
    if (argc == 3 && std::string(argv[2]) == "-") {
      const std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
      call.args = tb::Json::parse(text);
    } else {
      call.args = argc == 3 ? tb::Json::parse(argv[2]) : tb::Json::object();
    }
  } catch (const std::exception& e) {
    std::cout << tb::dump_json(tb::Json(std::string("invalid arguments JSON: ") + e.what())) << "\n";
    return 1;
  }
  std::optional<tb::Reply> reply = tb::invoke_blocking(std::move(call));
  if (!reply) {
    std::cout << tb::dump_json(tb::Json(tb::command_not_found(argv[1]))) << "\n";
    return 1;
  }
  std::cout << tb::dump_json(reply->value) << "\n";
  return reply->ok ? 0 : 1;
}
