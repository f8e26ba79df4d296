// Time from pressing for the log results window to seeing it, for a full card of 8190 records. The
// window's list reads its cells from the record set on demand; the reference fills an item-based list
// with the same 8190 x 9 cell texts up front, in the same run. Runs offscreen unless a display is set.
#include "support/scripted_prompts.h"
#include "reports/log_csv.h"
#include "reports/views/frm_log_results.h"

#include <QApplication>
#include <QTreeWidget>

#include "best_time.h"

#include <cstdio>

namespace {

constexpr int kRecords = 8190;
constexpr int kRounds = 5;

cw::LogRecordSet fullSet()
{
    cw::LogRecordSet set;
    set.records.resize(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        cw::LogRecord& r = set.records[static_cast<std::size_t>(i)];
        r.timeIndex = static_cast<std::uint32_t>(1000 + i);
        r.serialNumber = 128539 + static_cast<std::uint32_t>(i % 3);
        r.firmware = "TK480 V3.12 STD ";
        r.dataset = "EUR01002";
        r.interfaceName = "VLP  ";
        r.recordType = 255;
        r.typeName = "CASH_CREDIT_TRANSACTION";
        r.detail = "20 EUR";
    }
    return set;
}

template <typename Work>
double bestSettledMilliseconds(Work work)
{
    return bestMilliseconds(kRounds, [&] {
        work();
        QApplication::processEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM") && !qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    cw::LogRecordSet set = fullSet();
    cw::ScriptedPrompts prompts;

    const double window = bestSettledMilliseconds([&] {
        cw::frmLogResults results(set, prompts, {});
        results.show();
        QApplication::processEvents();
    });
    const double items = bestSettledMilliseconds([&] {
        QTreeWidget list;
        list.setColumnCount(static_cast<int>(cw::kLogListColumnCount));
        QList<QTreeWidgetItem*> rows;
        for (std::size_t i = 0; i < set.records.size(); ++i) {
            QStringList cells;
            for (const std::string& cell : cw::logListRow(set, i))
                cells << QString::fromLatin1(cell.c_str());
            rows << new QTreeWidgetItem(cells);
        }
        list.addTopLevelItems(rows);
        list.show();
        QApplication::processEvents();
    });
    std::printf("log results window, %d records: %.2f ms to open\n", kRecords, window);
    std::printf("reference, item-based list filled with the same cells: %.2f ms\n", items);
    std::printf("ratio window / reference: %.3f\n", window / items);
    return 0;
}
