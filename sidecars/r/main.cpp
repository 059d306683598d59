// tavelbrook-r-engine: answers each request by running Rscript once on a
// short R program built from it. Matching is R's gregexpr/gsub/grepl with
// perl = TRUE; offsets count characters.
#include <string>

#include "tavelbrook/script_runner.h"

using namespace tb::sidecar::runner;

namespace {

// Strings are marked UTF-8 and written as bytes, so the program reads and
// prints the same text whatever locale R runs in.
constexpr const char* kTestTemplate = R"R(p <- "__P__"
t <- "__T__"
Encoding(p) <- "UTF-8"
Encoding(t) <- "UTF-8"
m <- gregexpr(p, t, perl = TRUE, ignore.case = __IC__)[[1]]
esc <- function(s) {
  s <- gsub("\\", "\\\\", s, fixed = TRUE)
  s <- gsub("\t", "\\t", s, fixed = TRUE)
  s <- gsub("\n", "\\n", s, fixed = TRUE)
  gsub("\r", "\\r", s, fixed = TRUE)
}
if (m[1] > 0) {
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

// Backslashes doubled, then double quotes escaped: R reads the literal back
// as exactly the value.
std::string escape_r_string(const std::string& value) {
  std::string out;
  for (const char c : value) {
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else out.push_back(c);
  }
  return out;
}

std::string r_ignore_case(const std::string& flags) {
  return flags.find('i') != std::string::npos ? "TRUE" : "FALSE";
}

// All three placeholders in one pass, so a value holding a placeholder word
// is inserted as it is.
std::string fill_test_template(const std::string& p, const std::string& t, const std::string& ic) {
  const std::string tpl = kTestTemplate;
  std::string out;
  for (std::size_t i = 0; i < tpl.size();) {
    if (tpl.compare(i, 5, "__P__") == 0) {
      out += p;
      i += 5;
    } else if (tpl.compare(i, 5, "__T__") == 0) {
      out += t;
      i += 5;
    } else if (tpl.compare(i, 6, "__IC__") == 0) {
      out += ic;
      i += 6;
    } else {
      out.push_back(tpl[i++]);
    }
  }
  return out;
}

std::string program_for(const Request& r) {
  const std::string p = escape_r_string(r.pattern), t = escape_r_string(r.text), ic = r_ignore_case(r.flags);
  const std::string marks = "Encoding(p) <- \"UTF-8\"; Encoding(t) <- \"UTF-8\"; ";
  if (r.op == "test") return fill_test_template(p, t, ic);
  if (r.op == "replace")
    return "p <- \"" + p + "\"; t <- \"" + t + "\"; r <- \"" + escape_r_string(r.replacement) + "\"; " + marks +
           "Encoding(r) <- \"UTF-8\"; writeLines(enc2utf8(gsub(p, r, t, perl=TRUE, ignore.case=" + ic +
           ")), sep = \"\", useBytes = TRUE)";
  return "p <- \"" + p + "\"; t <- \"" + t + "\"; " + marks + "cat(as.integer(grepl(p, t, perl=TRUE, ignore.case=" +
         ic + ")))";
}

RunOutcome run_interpreter(const std::string& interpreter, const std::string& program) {
  // No profile or environment file from the working folder is read.
  const ChildResult child = run_child(
      interpreter, {"--no-save", "--no-restore", "--no-echo", "--no-init-file", "--no-environ", "-"}, {},
      program + "\n");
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
      interpreter = locate_interpreter("Rscript", "TAVELBROOK_R_BIN",
                                       {"/opt/homebrew/bin/Rscript", "/usr/local/bin/Rscript"});
      searched = true;
    }
    if (!interpreter) return {false, "Rscript not found on this system"};
    return run_interpreter(*interpreter, program_for(request));
  });
  return 0;
}
