// The engine program's two operations and their reply lines.
#pragma once

#include <string>
#include <string_view>

#include "are_glue.h"
#include "request_reader.h"
#include "tavelbrook/line_protocol.h"

namespace tb::postgres {

are::AreFlags parse_flags(std::string_view flags);
using sidecar::errorResponse;
// Appends the expansion of a replacement template for one match.
void expand_template(std::string& out, std::string_view tmpl, std::string_view text, const are::AreMatch& m);
// Appends the reply line (without its line feed) for one request to `out`.
void handle_request(const Request& req, std::string& out);

}  // namespace tb::postgres
