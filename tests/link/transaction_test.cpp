#include "sim_fixture.h"

using namespace linktest;

TEST_F(SimLink, SmokeSync)
{
    Open();
    VlpRecord reply = Send({0x11});
    EXPECT_EQ(Result(reply), 1);
    EXPECT_EQ(reply.length, 1);
    EXPECT_EQ(reply.data[0], 0xF0);
}
