// Writes the tiny test speech model: make_tiny_model PATH [words|silent].
#include <cstdio>
#include <string>

#include "tiny_model.h"

// Exit status 2 means bad arguments, found before anything is written; 1 means the model file
// could not be written.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s PATH [words|silent]\n", argv[0]);
    return 2;
  }
  const std::string script = argc == 3 ? argv[2] : "words";
  if (script != "words" && script != "silent") {
    std::fprintf(stderr, "unknown script %s\n", script.c_str());
    return 2;
  }
  // The check above leaves two possible values, so anything but "words" is "silent".
  const auto which = script == "words" ? tb::test::TinyModelScript::Words : tb::test::TinyModelScript::Silent;
  if (!tb::test::write_tiny_whisper_model(argv[1], which)) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
