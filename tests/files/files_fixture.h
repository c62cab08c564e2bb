// Scenarios of the data-file screens on a fresh headless PC whose drive C: is a temporary
// directory: host files to set up, a key script that records the screen at every key the
// program waits for, and the host directory to inspect afterwards.
#pragma once

#include <gtest/gtest.h>

#include "files_helpers.h"
#include "ui/screen.h"

namespace kt4::test {

class FilesTest : public ::testing::Test, public FileScenario {
protected:
    FilesTest() { use_colour(); }
};

}  // namespace kt4::test
