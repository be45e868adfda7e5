// The ternary tests need a GUI application for fonts and widgets; this makes
// one, headless unless the caller chose a platform, before the first test.
#pragma once

#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

namespace velorin::ternary::testing_support {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "ternary_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};

inline ::testing::Environment* const qtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace velorin::ternary::testing_support
