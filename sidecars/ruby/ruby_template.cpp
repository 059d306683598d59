/*
 * Builds the replacement text for one match in a single left-to-right walk over the template:
 * plain bytes are copied, and a backslash escape adds a slice of the subject or a fixed character.
 * The match holds byte offsets, so the subject must be the same text the match was found in.
 * Inserted text is not scanned again for escapes.
 */
#include "ruby_template.h"

namespace tb::ruby {

std::string expand_ruby_template(std::string_view tmpl, const RubyMatch& match,
                                 std::string_view subject) {
  auto span_text = [&](Span s) { return subject.substr(s.start, s.end - s.start); };
  std::string out;
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const char c = tmpl[i];
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 == tmpl.size()) {
      out.push_back('\\');
      break;
    }
    const char next = tmpl[i + 1];
    switch (next) {
      case '&':
      case '0': out.append(span_text({match.start, match.end})); break;
      case '`': out.append(subject.substr(0, match.start)); break;
      case '\'': out.append(subject.substr(match.end)); break;
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'k': {
        if (i + 2 >= tmpl.size() || tmpl[i + 2] != '<') {
          // Not a named reference: the k is kept and what follows it is read anew.
          out += "\\k";
          i += 2;
          continue;
        }
        const std::size_t name_start = i + 3;
        // Without a closing '>' the rest of the template is taken as the name, and expansion ends
        // after the lookup.
        const std::size_t close = tmpl.find('>', name_start);
        const std::string name(tmpl.substr(name_start, close == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : close - name_start));
        if (const auto it = match.named.find(name); it != match.named.end())
          out.append(span_text(it->second));
        if (close == std::string_view::npos) return out;
        i = close + 1;
        continue;
      }
      default:
        // One digit is read, so \12 is group 1 followed by a plain 2. Group 1 sits at index 0 of
        // spans; a group that is out of range or took no part adds nothing.
        if (next >= '1' && next <= '9') {
          const std::size_t k = static_cast<std::size_t>(next - '0');
          if (k <= match.spans.size() && match.spans[k - 1]) out.append(span_text(*match.spans[k - 1]));
        } else {
          out.push_back('\\');
          out.push_back(next);
        }
    }
    i += 2;
  }
  return out;
}

}  // namespace tb::ruby
