// cardwright-cli's --json flag.
#include "cli/json_output.h"

#include <gtest/gtest.h>

namespace cw::cli {
namespace {

// Checks that takeJsonFlag drops both --json words, closes the gaps, lowers argc from 4 to 2,
// keeps the closing null and finds nothing when called again.
TEST(JsonWriter, TakeJsonFlagRemovesItWherever)
{
    char name[] = "ports", json[] = "--json", file[] = "x.nrc", json2[] = "--json";
    char* argv[] = {name, json, file, json2, nullptr};
    int argc = 4;
    EXPECT_TRUE(takeJsonFlag(argc, argv));
    ASSERT_EQ(argc, 2);
    EXPECT_STREQ(argv[1], "x.nrc");
    EXPECT_EQ(argv[2], nullptr);
    EXPECT_FALSE(takeJsonFlag(argc, argv));
    EXPECT_EQ(argc, 2);
}

} // namespace
} // namespace cw::cli
