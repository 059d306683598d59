// The glue's failure path that no request can reach on demand: a search that
// Onigmo gives up on must come back as an error, not as a short match list.
#include <gtest/gtest.h>

#include <string>

#include "onigmo_glue.h"

extern "C" unsigned int onig_set_match_stack_limit_size(unsigned int size);

namespace tb::ruby {
namespace {

class OnigmoGlue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { init_onigmo(); }
  void TearDown() override { onig_set_match_stack_limit_size(0); }  // 0: no limit
};

TEST_F(OnigmoGlue, SearchThatHitsTheStackLimitIsAnError) {
  auto compiled = compile_regex("(a|b)*c", {});
  ASSERT_TRUE(std::holds_alternative<RubyRegex>(compiled));
  onig_set_match_stack_limit_size(64);
  const std::string text = "c" + std::string(5000, 'a') + "c";
  auto found = find_all_matches(std::get<RubyRegex>(compiled), text);
  ASSERT_TRUE(std::holds_alternative<SearchError>(found));
  EXPECT_EQ(std::get<SearchError>(found).message.rfind("Onigmo error -", 0), 0u)
      << std::get<SearchError>(found).message;
}

TEST_F(OnigmoGlue, SameSearchWithoutLimitFindsEveryMatch) {
  auto compiled = compile_regex("(a|b)*c", {});
  ASSERT_TRUE(std::holds_alternative<RubyRegex>(compiled));
  const std::string text = "c" + std::string(5000, 'a') + "c";
  auto found = find_all_matches(std::get<RubyRegex>(compiled), text);
  ASSERT_TRUE(std::holds_alternative<std::vector<RubyMatch>>(found));
  EXPECT_EQ(std::get<std::vector<RubyMatch>>(found).size(), 2u);
}

}  // namespace
}  // namespace tb::ruby
