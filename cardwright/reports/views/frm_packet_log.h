// The packet log window: the traffic of an uploaded packet-log card as host and slave lines with their
// time stamps, read in the display type chosen on the upload page. It decodes on a thread of its own and
// shows the text as it comes, with progress; Find (Ctrl+F, F3, Shift+F3), a host-only or slave-only view
// and "Save as text" work on what it shows.
#pragma once

#include "reports/packet_log_decode.h"
#include "reports/packet_log_text.h"
#include "base/prompts.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace cw {

class PacketLogView;
class TextFeed;

class frmPacketLog : public QDialog {
    Q_OBJECT
public:
    // data: the recorded bytes, the uploaded records from byte 0 (valid bytes only); the window keeps
    // its own copy. displayType: DisplayType of the main window as the upload set it.
    frmPacketLog(std::vector<std::uint8_t> data, int displayType, Prompts& prompts, QWidget* parent = nullptr);
    ~frmPacketLog() override;

    PacketLogMode mode() const { return mode_; }
    bool loading() const;
    // The lines the window shows, CR LF line ends as decoded (what "Save as text" writes); complete once
    // loaded() was emitted.
    std::string text() const;

    // Finds the next (or previous) place of the find box's text from the cursor, going round the end;
    // false, with "... not found" in the status line, when there is none.
    bool findNext(bool backward = false);
    void showLines(PacketLogLines which);
    void saveText();

signals:
    // The decode has ended and all of its text is in the view (also after a change of the line filter).
    void loaded();

private:
    void buildWindow();
    void startDecode();
    void startFilter();
    void onProgress(std::int64_t done);
    void onLoaded();
    void setBusy(bool busy);

    std::shared_ptr<const std::vector<std::uint8_t>> data_;
    PacketLogMode mode_;
    Prompts& prompts_;
    std::shared_ptr<std::string> decoded_; // the whole decoded text; the feed's thread writes it while decoding
    bool decodedComplete_ = false;
    PacketLogLines lines_ = PacketLogLines::All;
    std::shared_ptr<std::string> shown_; // the text of the filtered view; empty pointer for All
    std::int64_t total_ = 0;             // progress range of the running feed

    PacketLogView* log_;
    QLineEdit* find_;
    QComboBox* filter_;
    QProgressBar* progress_;
    QLabel* status_;
    QPushButton* save_;
    TextFeed* feed_;
};

} // namespace cw
