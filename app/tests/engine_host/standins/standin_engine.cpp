// A stand-in engine program for the host's tests, compiled so that it starts
// at once however loaded the machine is: the tests then measure the host, not
// how fast an interpreter comes up.
//
// It answers the line protocol and misbehaves on request: the pattern of each
// request names what it does (table below). By default it echoes the
// request's text as the one match, with its own process id as the index, so
// tests can tell which process answered.
//
// Start arguments:
//   --never-read            never reads its input at all
//   --exit-at-start-once F  exits at once, before reading anything, unless
//                           the file F exists; creates F first, so only the
//                           first process of a test exits
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "tavelbrook/json_value.h"
#include "tavelbrook/line_protocol.h"

namespace {

using tb::sidecar::json_quote;

void write_fd(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) std::_Exit(0);  // the host has gone or closed the pipe
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void out(std::string_view bytes) { write_fd(STDOUT_FILENO, bytes); }
void err(std::string_view bytes) { write_fd(STDERR_FILENO, bytes); }

[[noreturn]] void hang() {
  while (true) ::pause();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string pid_text() { return std::to_string(::getpid()); }

// The one match: `match` the given text, `index` this process's id.
void reply_match(const std::string& match) {
  out(R"({"status":"ok","matches":[{"match":)" + json_quote(match) + ",\"index\":" + pid_text() +
      "}]}\n");
}

struct Request {
  std::string op, pattern, flags, text, flavor;
  bool has_flavor = false;
};

void echo(const Request& r) {
  if (r.op == "replace") {
    out(R"({"status":"ok_replace","result":)" + json_quote(r.text) +
        R"(,"replacements":[[0,1,"x"]]})" + "\n");
    return;
  }
  out(R"({"status":"ok","matches":[{"match":)" + json_quote(r.text) + ",\"index\":" + pid_text() +
      R"(,"groups":{"flags":)" + json_quote(r.flags) + R"(},"captures":[)" +
      (r.has_flavor ? json_quote(r.flavor) : "null") + ",null]}]}\n");
}

// How many pipes this process holds beyond its three standard streams.
std::string inherited_pipes() {
  int pipes = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const std::string name = entry.path().filename();
    std::error_code ec;
    if (std::stoi(name) > 2 &&
        std::filesystem::read_symlink(entry.path(), ec).string().rfind("pipe:", 0) == 0) {
      ++pipes;
    }
  }
  return std::to_string(pipes);
}

// The ignored and blocked signal masks, as the kernel reports them.
std::string signal_masks() {
  std::ifstream status("/proc/self/status");
  std::string line, ignored, blocked;
  while (std::getline(status, line)) {
    if (line.rfind("SigIgn:", 0) == 0) ignored = line.substr(line.find_first_not_of(" \t", 7));
    if (line.rfind("SigBlk:", 0) == 0) blocked = line.substr(line.find_first_not_of(" \t", 7));
  }
  return ignored + " " + blocked;
}

// Runs until killed, as an engine lost in a catastrophic match does.
[[noreturn]] void spin() {
  volatile unsigned long n = 0;
  while (true) n = n + 1;
}

// An endless stream of one byte, without a line feed.
[[noreturn]] void endless(int fd) {
  const std::string block(1 << 16, 'x');
  while (true) write_fd(fd, block);
}

void write_many(int fd, const std::string& block, std::size_t total) {
  for (std::size_t done = 0; done < total; done += block.size()) write_fd(fd, block);
}

const std::map<std::string, std::function<void(const Request&)>, std::less<>>& behaviours() {
  static const std::map<std::string, std::function<void(const Request&)>, std::less<>> table = {
      {"hang", [](const Request&) { err("stand-in hanging\n"); hang(); }},
      {"crash", [](const Request&) { err("stand-in crashing\n"); std::exit(3); }},
      {"garbage", [](const Request&) { out("garbage\n"); }},
      {"badutf8", [](const Request&) { out("\xff\xfe\n"); }},
      {"error",
       [](const Request& r) {
         out(R"({"status":"error","message":)" + json_quote("stand-in refuses: " + r.text) + "}\n");
       }},
      {"wrongvariant",
       [](const Request& r) {
         out(r.op == "replace" ? R"({"status":"ok","matches":[]})" "\n"
                               : R"({"status":"ok_replace","result":""})" "\n");
       }},
      {"stderr40",
       [](const Request&) {
         std::string lines;
         for (int i = 1; i <= 40; ++i) lines += "line " + std::to_string(i) + "\n";
         err(lines);
         hang();
       }},
      {"blankstderr", [](const Request&) { err("  \n\n\t\n"); hang(); }},
      {"badstderr",
       [](const Request& r) {
         // A line that is not UTF-8, then far more than a pipe holds.
         std::string lines = "before\n\xff bad\n";
         for (int i = 0; i < 256; ++i) lines += std::string(1023, 'x') + "\n";
         err(lines);
         echo(r);
       }},
      {"nolf",
       [](const Request&) {
         out(R"({"status":"error","message":"last words"})");
         std::exit(0);
       }},
      // Announces that it has the request by creating the file named by the
      // text, then answers late.
      {"late",
       [](const Request& r) {
         std::ofstream(r.text) << pid_text();
         sleep_ms(1500);
         reply_match("late");
       }},
      {"fds", [](const Request&) { reply_match(inherited_pipes()); }},
      {"signals", [](const Request&) { reply_match(signal_masks()); }},
      {"spin", [](const Request&) { spin(); }},
      // Half a reply, then killed outright.
      {"killed",
       [](const Request&) {
         out(R"({"status":"ok","matches":[{"match":)");
         ::raise(SIGKILL);
       }},
      {"endless", [](const Request&) { endless(STDOUT_FILENO); }},
      // Half a gigabyte of short lines, then as much as one line, then the
      // answer.
      {"stderrgig",
       [](const Request& r) {
         std::string lines;
         for (int i = 0; i < 1024; ++i) lines += std::string(63, 'y') + "\n";
         write_many(STDERR_FILENO, lines, std::size_t(1) << 29);
         write_many(STDERR_FILENO, std::string(1 << 16, 'x'), std::size_t(1) << 29);
         err("\n");
         echo(r);
       }},
      // A valid reply of as many small match records as the text says: a
      // few tens of megabytes that take far more to decode.
      {"records",
       [](const Request& r) {
         const long n = std::atol(r.text.c_str());
         std::string reply = R"({"status":"ok","matches":[)";
         reply.reserve(reply.size() + 7 * static_cast<std::size_t>(n) + 4);
         for (long i = 0; i < n; ++i) reply += i ? R"(,["",0])" : R"(["",0])";
         out(reply + "]}\n");
       }},
      {"stderrflood",
       [](const Request&) {
         const std::string line = std::string(100, 'y') + "\n";
         std::string block;
         for (int i = 0; i < 1000; ++i) block += line;
         while (true) err(block);
       }},
  };
  return table;
}

Request parse(const std::string& line) {
  tb::sidecar::JsonParseError error;
  auto value = tb::sidecar::parse_json(line, error);
  Request r;
  if (!value) return r;
  r.op = value->string_member("op").value_or("");
  r.pattern = value->string_member("pattern").value_or("");
  r.flags = value->string_member("flags").value_or("");
  r.text = value->string_member("text").value_or("");
  if (auto f = value->string_member("flavor")) {
    r.flavor = *f;
    r.has_flavor = true;
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--never-read") hang();
  if (first == "--exit-at-start-once" && argc > 2 && !std::filesystem::exists(argv[2])) {
    std::ofstream(argv[2]) << pid_text();
    err("stand-in exiting at start\n");
    return 4;
  }
  std::string line;
  while (true) {
    const auto status = tb::sidecar::read_line(stdin, line);
    if (status != tb::sidecar::ReadStatus::Line) return 0;
    const Request r = parse(line);
    const auto& table = behaviours();
    const auto found = table.find(r.pattern);
    if (found != table.end()) {
      found->second(r);
    } else {
      echo(r);
    }
  }
}
