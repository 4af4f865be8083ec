#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

class QApplication;

namespace virelo {

// One application for a whole test binary (widgets included), gone before static destruction
// starts. Register it once per binary:
//   testing::AddGlobalTestEnvironment(new virelo::QtEnvironment("my_test"));
class QtEnvironment : public testing::Environment {
public:
    explicit QtEnvironment(std::string programName);
    ~QtEnvironment() override;

    void SetUp() override;
    void TearDown() override;

private:
    // QApplication keeps references to argc and argv for its whole life.
    std::string name;
    int argc = 1;
    char* argv[2] = {nullptr, nullptr};
    std::unique_ptr<QApplication> app;
};

} // namespace virelo
