// The main window on a simulated KP7 with the update-code files in its program folder and a demo
// dataset file beside it, so that every card of the update pages can be built; functions are chosen
// and pages stepped by caption and button, as a user does.
#pragma once

#include "support/sim_window.h"
#include "station/qt_app.h"
#include "update_codes.h"
#include "update_file.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace cw::test {

class UpdateCodesWindow : public SimWindow {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir / "program");
        for (const std::string& name : cardmaker::UpdateCodeNames())
            WriteFile(dir / "program" / name, cardmaker::MakeUpdateCode(name));
        WriteFile(dir / "eur.bv1", cardmaker::MakeDatasetFile({}));
        qtApp();
        SimWindow::SetUp();
    }

    QAbstractButton* Button(const QString& name)
    {
        auto* button = window->findChild<QAbstractButton*>(name);
        EXPECT_NE(button, nullptr) << name.toStdString();
        return button;
    }
    QAbstractButton* FunctionButton(int index) { return Button(QStringLiteral("optionSelect%1").arg(index)); }
    void ChooseFunction(const std::string& caption)
    {
        for (int i = 0; i < functionButtonCount; ++i) {
            QAbstractButton* option = FunctionButton(i);
            if (option && option->text().toStdString() == caption) {
                option->click();
                return;
            }
        }
        FAIL() << "no function " << caption;
    }
    void Next() { this->Click("bttnNav0"); }
    void Prev() { this->Click("bttnNav1"); }
    // On page 5: loads the demo dataset and steps on to the write page.
    void LoadDatasetAndGoToWritePage()
    {
        ASSERT_EQ(CurrentPage(), 5);
        prompts.paths.push_back((dir / "eur.bv1").string());
        Click("bttnLoadDataset");
        for (int page : {6, 7, 8, 9}) {
            Next();
            ASSERT_EQ(CurrentPage(), page);
        }
    }
};

} // namespace cw::test
