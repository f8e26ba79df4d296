#include "station/qt_app.h"
#include "ui/wait_cursor.h"

#include <QCursor>

#include <gtest/gtest.h>

#include <stdexcept>

namespace cw::ui {
namespace {

Qt::CursorShape overrideShape()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

// The cursor goes back when the guard ends, also when the step it covers throws, and an inner guard
// leaves the outer one's cursor in place.
TEST(WaitCursor, ShowsWhileHeldAndGoesBackHoweverTheStepEnds)
{
    test::qtApp();
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    {
        const WaitCursor outer;
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
        {
            const WaitCursor inner;
        }
        EXPECT_EQ(overrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_THROW(
        {
            const WaitCursor busy;
            throw std::runtime_error("the step failed");
        },
        std::runtime_error);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
} // namespace cw::ui
