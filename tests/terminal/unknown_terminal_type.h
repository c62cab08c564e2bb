// A terminfo directory of the test's own in front of the system's database (TERMINFO),
// for terminal types no database has.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include "temp_dir.h"

namespace kt4 {

class UnknownTerminalType : public testing::Test {
protected:
    void SetUp() override {
        // Only adds to the system's database: the types the tests name are in none.
        ASSERT_EQ(setenv("TERMINFO", terminfo_.str().c_str(), 1), 0);
    }
    void TearDown() override { unsetenv("TERMINFO"); }
    test::TempDir terminfo_;
};

}  // namespace kt4
