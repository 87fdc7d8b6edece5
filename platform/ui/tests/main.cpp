// One application object for the whole test run, as the launcher has.
#include "ui/application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qv::ui::Application::useChineseLocale();
    qv::ui::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
