// One QApplication for a test program's widget tests.
#pragma once

#include <QApplication>

namespace cw::test {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "cardwright-test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

} // namespace cw::test
