/*
 * Creates the QApplication in SetUp and destroys it in TearDown; argv[0] points into the name
 * member, which outlives it.
 */
#include "testing/QtEnvironment.h"

#include <QApplication>

#include <utility>

namespace virelo {

QtEnvironment::QtEnvironment(std::string programName)
    : name(std::move(programName))
{
    argv[0] = name.data();
}

QtEnvironment::~QtEnvironment() = default;

void QtEnvironment::SetUp()
{
    app = std::make_unique<QApplication>(argc, argv);
}

void QtEnvironment::TearDown()
{
    app.reset();
}

} // namespace virelo
