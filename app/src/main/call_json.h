// Reading the JSON text of a call from the page.
#pragma once

#include <string_view>

#include "core/json.h"

namespace tb {

// Json::parse(text), with its exceptions, its values and its number types,
// but a message of plain form is read in one direct pass: nlohmann's reader
// takes tens of milliseconds over a megabyte of test text, this one a small
// fraction of that. The direct reader gives up on anything whose reading it
// does not repeat exactly (numbers other than short integers, \u escapes of
// surrogates, a key given twice, very deep nesting, any error) and leaves
// such a text to Json::parse, so the outcome is the same either way.
Json parse_call_json(std::string_view text);

}  // namespace tb
