// The record group dialog: which validator's log records (or all of them) a report works on.
#pragma once

#include <QDialog>

#include <cstdint>
#include <span>
#include <string>

class QListWidget;

namespace cw {

// The record group after the user cancelled the choice: the caller opens nothing.
inline constexpr const char* kCancelledGroup = "Cancel";

class frmLogSelectSerial : public QDialog {
    Q_OBJECT
public:
    // Lists "Show All", selected, and the serial numbers. OK or a double click writes the chosen text into
    // recordGroup (empty when the user cleared the selection); Cancel, Escape and the close box write
    // "Cancel".
    // Without offerAll the list holds the serial numbers only, the first one selected.
    frmLogSelectSerial(std::span<const std::uint32_t> serialNumbers, std::string& recordGroup,
                       QWidget* parent = nullptr, bool offerAll = true);

    void reject() override;

private:
    void choose();

    std::string& recordGroup_;
    QListWidget* list_;
};

} // namespace cw
