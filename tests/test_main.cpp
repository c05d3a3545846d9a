// Entry point of every test program: GoogleTest over the test host.
#include <gtest/gtest.h>

#include "testhost.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testhost::host();  // services ready before the first plug-in loads
    return RUN_ALL_TESTS();
}
