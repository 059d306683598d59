// tavelbrook-elixir-engine: answers each request by running `elixir -e` once
// on a fixed script, the request handed over in a nameless file.
// Matching is Elixir's Regex module; offsets count bytes of the UTF-8 text.
#include <string>

#include "tavelbrook/script_runner.h"

using namespace tb::sidecar::runner;

namespace {

// Positions come from the scan itself (return: :index), so a match after a
// look-around or an empty match is reported where it was found. Erlang
// leaves out trailing groups that took no part; they are filled back in from
// the pattern's group count. The request comes on descriptor 3
// (request_payload): no environment or argument limit applies to its size,
// and every byte of it arrives. A result cap that is reached ends the run
// with status 3 and the cap's reply text on the error output, before any
// match is printed or any replacement made.
// Without u, Erlang's :re matches bytes: a match, or one of its groups, may
// start or end inside a character, and such a piece has no text and no
// position in characters to show. The run then ends the same way, with a
// run-time error that says so, instead of printing bytes that are not
// UTF-8 (which the output device refuses). Matches made of whole characters,
// and a replaced text that is whole characters, are shown as they are.
constexpr const char* kScript = R"EX({:ok, request} = File.read("/dev/fd/3")
[header, body] = :binary.split(request, "\n")
[op | sizes] = String.split(header, " ")
[lp, lf, lt, lr] = Enum.map(sizes, &String.to_integer/1)
<<pattern::binary-size(lp), flags::binary-size(lf), text::binary-size(lt), replacement::binary-size(lr)>> = body
refuse = fn why -> IO.write(:stderr, why); System.halt(3) end
over_cap = fn matches ->
  count = length(matches)
  count > 10000 or (count == 10000 and hd(List.last(matches)) != {byte_size(text), 0})
end
options = for {letter, option} <- [{"i", :caseless}, {"m", :multiline}, {"s", :dotall}, {"x", :extended}, {"u", :unicode}], String.contains?(flags, letter), do: option
regex = Regex.compile!(pattern, options)
escape = fn s -> s |> String.replace("\\", "\\\\") |> String.replace("\t", "\\t") |> String.replace("\n", "\\n") |> String.replace("\r", "\\r") end
field = fn {-1, _} -> "\\N"; {s, l} -> escape.(binary_part(text, s, l)) end
group_count = elem(regex.re_pattern, 1)
boundary = fn p -> p == byte_size(text) or Bitwise.band(:binary.at(text, p), 0xC0) != 0x80 end
whole = fn {-1, _} -> true; {s, l} -> boundary.(s) and boundary.(s + l) end
case op do
  "test" ->
    matches = Regex.scan(regex, text, return: :index)
    if over_cap.(matches), do: refuse.("SafetyLimitExceeded: Match 10000")
    split = Enum.find_index(matches, fn spans -> not Enum.all?(spans, whole) end)
    if split, do: refuse.("RuntimeError: match #{split + 1} starts or ends inside a character: without the u flag Elixir matches bytes, not characters; turn on u to match whole characters")
    IO.write(for [{s, l} | groups] <- matches do
      groups = groups ++ List.duplicate({-1, 0}, group_count - length(groups))
      [Enum.join([Integer.to_string(s), Integer.to_string(l), field.({s, l}) | Enum.map(groups, field)], "\t"), "\n"]
    end)
  "replace" ->
    if over_cap.(Regex.scan(regex, text, return: :index, capture: :first)), do: refuse.("SafetyLimitExceeded: Replacement 10000")
    out = Regex.replace(regex, text, replacement, global: true)
    if byte_size(out) > 10000000, do: refuse.("OutputTooLarge: 10000000")
    if not String.valid?(out), do: refuse.("RuntimeError: the result splits a character: without the u flag Elixir replaces bytes, not characters; turn on u to replace whole characters")
    IO.write([out, "\n"])
  "validate" -> IO.write(if(Regex.match?(regex, text), do: "1", else: "0") <> "\n")
end
)EX";

// The exit status of a run that refused the request with a text of its own.
constexpr int kRefusedStatus = 3;

// The report line of an uncaught error: its "** (" prefixes and closing
// parentheses at the end cut off.
std::string error_text(const std::string& err_bytes) {
  const std::string err = lossy_utf8(err_bytes);
  std::size_t start = 0;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("**") != std::string::npos) {
      while (line.rfind("** (", 0) == 0) line.erase(0, 4);
      while (!line.empty() && line.back() == ')') line.pop_back();
      return line;
    }
    start = end + 1;
  }
  return "unknown elixir error";
}

RunOutcome run_interpreter(const std::string& command, const Request& r) {
  const ChildResult child = run_child_with_request(command, {"-e", kScript}, std::nullopt, r);
  if (!child.started) return {false, "failed to run elixir: " + os_error_text(child.start_error)};
  if (child.wait_error) return {false, "failed to run elixir: " + os_error_text(child.wait_error)};
  if (child.exited && child.exit_code == 0) {
    if (auto bad = utf8_error(child.out)) return {false, "non-UTF8 elixir output: " + *bad};
    return {true, child.out};
  }
  if (child.exited && child.exit_code == kRefusedStatus) return {false, std::string(trim_white_space(child.err))};
  return {false, error_text(child.err)};
}

}  // namespace

int main() {
  bool searched = false;
  std::optional<std::string> command;
  request_loop(Program::Elixir, "tavelbrook-elixir-engine", [&](const Request& request) -> RunOutcome {
    if (!searched) {
      command = locate_interpreter(Program::Elixir);
      searched = true;
    }
    if (!command) return {false, interpreter_of(Program::Elixir).not_found};
    return run_interpreter(*command, request);
  });
  return 0;
}
