// The program's icon is built into it and every report window shows it once the application has it.
#include "support/scripted_prompts.h"
#include "ui/app_icon.h"

#include "reports/views/frm_log_results.h"
#include "reports/views/frm_log_select_serial.h"
#include "reports/views/frm_select_serial.h"
#include "reports/views/frm_stats_results.h"
#include "reports/views/frm_transaction.h"

#include <QApplication>
#include <QImage>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace cw {
namespace {

using ::testing::Contains;

// Opaque pixels of the icon drawn at size: zero when the picture behind it failed to load.
int opaquePixels(const QIcon& icon, int size)
{
    // The loops follow the image's own width and height, since QIcon::pixmap may return a picture
    // smaller than asked; a null image has height 0 and gives a count of 0.
    const QImage image = icon.pixmap(size, size).toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y).alpha() > 0;
    return count;
}

TEST(ApplicationIcon, ShipsEverySizeAndReportWindowsShowIt)
{
    const QIcon icon = ui::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int size : {16, 32, 48, 256}) {
        EXPECT_THAT(icon.availableSizes(), Contains(QSize(size, size)));
        // A third of the square in whole numbers: more than 85 visible pixels at size 16, more
        // than 21845 at 256.
        EXPECT_GT(opaquePixels(icon, size), size * size / 3) << size;
    }

    QApplication::setWindowIcon(icon);
    ScriptedPrompts prompts;
    // These are declared ahead of windows and so destroyed after it, which keeps them alive for
    // the widgets built from them.
    std::string group;
    const std::vector<std::uint32_t> serials{5001};
    const LogRecordSet logSet;
    StatsRecordSet stats;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<frmLogResults>(logSet, prompts, std::filesystem::path()));
    windows.push_back(std::make_unique<frmLogSelectSerial>(serials, group));
    windows.push_back(std::make_unique<frmTransaction>(logSet));
    windows.push_back(std::make_unique<frmSelectSerial>(stats, logSet));
    windows.push_back(std::make_unique<frmStatsResults>(stats, logSet.sensorNames));
    for (const auto& window : windows) {
        EXPECT_FALSE(window->windowIcon().isNull()) << window->objectName().toStdString();
        // Copies of a QIcon share one cache key, so this tells the icon set above from some other
        // icon that is merely not null.
        EXPECT_EQ(window->windowIcon().cacheKey(), icon.cacheKey()) << window->objectName().toStdString();
    }
    // The application icon is process-wide; the empty one put back keeps it from later tests in
    // the same run.
    QApplication::setWindowIcon(QIcon());
}

} // namespace
} // namespace cw
