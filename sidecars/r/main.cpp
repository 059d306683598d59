// tavelbrook-r-engine: answers each request by running Rscript once on a
// fixed R program that reads the request from a nameless file. Matching is R's gregexpr/gsub/grepl with
// perl = TRUE; offsets count characters.
#include <string>

#include "tavelbrook/script_runner.h"

using namespace tb::sidecar::runner;

namespace {

// The one R program, read by Rscript from its standard input. The request
// comes on descriptor 3 (request_payload), so the texts never pass through
// R's parser: a carriage return, a quote or a backslash in them is read as
// the byte it is, and a 10 MB text costs no more than reading it. Strings are
// marked UTF-8 and printed as bytes, so R reads and prints the same text
// whatever locale it runs in. The result caps are checked on the match
// positions before any text is printed or replaced.
constexpr const char* kProgram = R"R(con <- file("/dev/fd/3", "rb")
h <- strsplit(readLines(con, n = 1L, warn = FALSE), " ", fixed = TRUE)[[1]]
take <- function(n) {
  n <- as.numeric(n)
  if (n == 0) return("")
  s <- rawToChar(readBin(con, "raw", n))
  Encoding(s) <- "UTF-8"
  s
}
op <- h[1]; p <- take(h[2]); f <- take(h[3]); t <- take(h[4]); r <- take(h[5])
close(con)
ic <- grepl("i", f, fixed = TRUE)
refuse <- function(why) {
  cat(why, file = stderr())
  quit(save = "no", status = 3L)
}
over_cap <- function(m, size) {
  k <- length(m)
  k > 10000L || (k == 10000L && !(attr(m, "match.length")[k] == 0L && m[k] - 1L == size))
}
esc <- function(s) {
  s <- gsub("\\", "\\\\", s, fixed = TRUE)
  s <- gsub("\t", "\\t", s, fixed = TRUE)
  s <- gsub("\n", "\\n", s, fixed = TRUE)
  gsub("\r", "\\r", s, fixed = TRUE)
}
if (op == "validate") {
  cat(as.integer(grepl(p, t, perl = TRUE, ignore.case = ic)))
  quit(save = "no")
}
m <- gregexpr(p, t, perl = TRUE, ignore.case = ic)[[1]]
found <- m[1] > 0
if (op == "replace") {
  if (found && over_cap(m, nchar(t))) refuse("SafetyLimitExceeded: Replacement 10000")
  out <- if (found) gsub(p, r, t, perl = TRUE, ignore.case = ic) else t
  if (nchar(out, type = "bytes") > 10000000) refuse("OutputTooLarge: 10000000")
  writeLines(enc2utf8(out), sep = "", useBytes = TRUE)
  quit(save = "no")
}
if (found) {
  if (over_cap(m, nchar(t))) refuse("SafetyLimitExceeded: Match 10000")
  texts <- regmatches(t, list(m))[[1]]
  lens <- attr(m, "match.length")
  cs <- attr(m, "capture.start")
  cl <- attr(m, "capture.length")
  ng <- if (is.null(cs)) 0L else ncol(cs)
  names <- if (ng > 0) attr(m, "capture.names") else character(0)
  out <- paste0("#", paste(esc(names), collapse = ","))
  for (k in seq_along(m)) {
    f <- c(sprintf("%d", m[k] - 1L), sprintf("%d", lens[k]), esc(texts[k]))
    for (g in seq_len(ng)) {
      s <- cs[k, g]
      f <- c(f, if (s < 1) "\\N" else esc(substr(t, s, s + cl[k, g] - 1L)))
    }
    out <- c(out, paste(f, collapse = "\t"))
  }
  writeLines(enc2utf8(out), useBytes = TRUE)
}
)R";

// R's strings cannot hold a NUL character: a request that holds one is
// refused (in the words of the MySQL engine) instead of being cut short.
std::optional<std::string> nul_refusal(const Request& r) {
  const std::pair<const char*, const std::string*> values[] = {
      {"pattern", &r.pattern}, {"text", &r.text}, {"replacement", &r.replacement}};
  for (const auto& [what, value] : values) {
    if (value == &r.replacement && r.op != "replace") continue;
    const std::size_t at = value->find('\0');
    if (at != std::string::npos)
      return std::string(what) + ": nul byte found in provided data at position: " + std::to_string(at);
  }
  return std::nullopt;
}

RunOutcome run_interpreter(const std::string& interpreter, const Request& request) {
  if (auto refusal = nul_refusal(request)) return {false, *refusal};
  // No profile or environment file from the working folder is read.
  const ChildResult child = run_child_with_request(
      interpreter, {"--no-save", "--no-restore", "--no-echo", "--no-init-file", "--no-environ", "-"}, kProgram,
      request);
  if (!child.started) return {false, "failed to run Rscript: " + os_error_text(child.start_error)};
  if (child.wait_error) return {false, "failed to wait on Rscript: " + os_error_text(child.wait_error)};
  if (child.exited && child.exit_code == 0) {
    if (auto bad = utf8_error(child.out)) return {false, "non-UTF8 R output: " + *bad};
    return {true, child.out};
  }
  // R's own message, less its "Execution halted" lines.
  std::string kept;
  const std::string err = lossy_utf8(child.err);
  std::size_t start = 0;
  bool first = true;
  while (start < err.size()) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string line = err.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("Execution halted", 0) != 0) {
      if (!first) kept += "\n";
      kept += line;
      first = false;
    }
    start = end + 1;
  }
  if (std::string text(trim_white_space(kept)); !text.empty()) return {false, text};
  if (std::string text(trim_white_space(lossy_utf8(child.out))); !text.empty()) return {false, text};
  return {false, "Rscript exited with status " + exit_status_text(child)};
}

}  // namespace

int main() {
  bool searched = false;
  std::optional<std::string> interpreter;
  request_loop(Program::R, "tavelbrook-r-engine", [&](const Request& request) -> RunOutcome {
    if (!searched) {
      interpreter = locate_interpreter(Program::R);
      searched = true;
    }
    if (!interpreter) return {false, interpreter_of(Program::R).not_found};
    return run_interpreter(*interpreter, request);
  });
  return 0;
}
