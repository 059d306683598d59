// Ruby's backslash replacement template, expanded by this program from the
// match records (Onigmo takes no part): \0 \& \1..\9 \k<name> \` \' \\ and the
// extra escapes \n \r \t.
#pragma once

#include <string>
#include <string_view>

#include "onigmo_glue.h"

namespace tb::ruby {

std::string expand_ruby_template(std::string_view tmpl, const RubyMatch& match,
                                 std::string_view subject);

}  // namespace tb::ruby
