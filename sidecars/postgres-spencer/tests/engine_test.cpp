#include <gtest/gtest.h>
#include "are_glue.h"
TEST(Smoke, Builds) { SUCCEED(); }
