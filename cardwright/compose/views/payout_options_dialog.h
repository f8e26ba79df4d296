// "Set CC1 Options": the modal dialog over the PayoutDialog model. It edits one entry of the payout device
// table; "&Apply" stores it (or says why not and stays open), "&Cancel" changes nothing.
#pragma once

#include "compose/payout_dialog.h"
#include "base/prompts.h"

#include <QDialog>

namespace cw {

class PayoutOptionsDialog : public QDialog {
    Q_OBJECT
public:
    PayoutOptionsDialog(PayoutDialog model, PayoutDeviceTable& table, Prompts& prompts, QWidget* parent = nullptr);

    const PayoutDialog& model() const { return model_; }

private:
    void build();
    void connectControls();
    void mirror();
    void apply();

    PayoutDialog model_;
    PayoutDeviceTable& table_;
    Prompts& prompts_;
};

} // namespace cw
