/*
 * Shows the program's message boxes and dialogs with Qt and turns their results into plain values.
 * Each public call wraps its work in a lambda that onUiThread runs directly, or carries over to
 * the thread this object lives in while the caller waits. Dialogs and the members they use, such
 * as the parent window and the data folder, are therefore touched inside the lambda. A cancelled
 * file, folder or colour dialog comes back as an empty optional.
 */
#include "ui/qt_prompts.h"

#include "ui/file_filter.h"
#include "ui/tsan_handover.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QThread>

#include <algorithm>

namespace cw::ui {

namespace {

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information: return QMessageBox::Information;
    case Icon::Warning: return QMessageBox::Warning;
    case Icon::Error: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons boxButtons(Buttons buttons)
{
    switch (buttons) {
    case Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Buttons::YesNoCancel:
    case Buttons::YesNoCancelDefaultNo: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::Ok: break;
    }
    return QMessageBox::Ok;
}

// Whatever is not Yes, No or Ok counts as Cancel, so a box ended some other way never reads as
// consent.
Answer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel;
    }
}

QString nameFilters(const std::string& filter)
{
    return QString::fromStdString(qtNameFilters(filter));
}

// Qt's file dialogs return an empty path when the user cancels.
std::optional<std::string> chosen(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    return path.toStdString();
}

} // namespace

// The parent is held in a QPointer, which turns null when that window is destroyed, so a later
// dialog opens without a parent.
QtPrompts::QtPrompts(QWidget* parentWindow) : parent_(parentWindow) {}

template <class Fn>
auto QtPrompts::onUiThread(Fn fn) -> decltype(fn())
{
    // A blocking queued call to the current thread would wait for itself forever, so fn runs
    // directly here.
    if (QThread::currentThread() == thread())
        return fn();
    // The caller stays blocked until fn has finished, which is why the lambdas may capture its
    // arguments by reference.
    return callBlocking(this, fn);
}

Answer QtPrompts::message(const std::string& text, const std::string& title, Icon icon, Buttons buttons)
{
    return onUiThread([&] {
        QMessageBox box(boxIcon(icon), QString::fromStdString(title), QString::fromStdString(text),
                        boxButtons(buttons), parent_);
        // Enter then picks No; the set of buttons is the same as for YesNoCancel.
        if (buttons == Buttons::YesNoCancelDefaultNo)
            box.setDefaultButton(QMessageBox::No);
        return answerOf(box.exec());
    });
}

std::optional<std::string> QtPrompts::openFile(const std::string& title, const std::string& filter,
                                               const std::string& folder)
{
    return onUiThread([&] {
        return chosen(QFileDialog::getOpenFileName(parent_, QString::fromStdString(title),
                                                   QString::fromStdString(folder.empty() ? dataFolder_ : folder),
                                                   nameFilters(filter)));
    });
}

// A name typed without extension gets the chosen filter's before the dialog checks for a file to replace,
// so the question about replacing one is asked of the name that is written.
std::optional<std::string> QtPrompts::saveFile(const std::string& title, const std::string& filter,
                                               const std::string& folder, const std::string& fileName)
{
    return onUiThread([&]() -> std::optional<std::string> {
        const std::string base = folder.empty() ? dataFolder_ : folder;
        // Without a base folder the name stands alone, since a leading "/" would point at the root
        // folder.
        const QString start = QString::fromStdString(base.empty() ? fileName : base + "/" + fileName);
        QFileDialog dialog(parent_, QString::fromStdString(title), start, nameFilters(filter));
        dialog.setObjectName(QStringLiteral("QFileDialog"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        auto filterIndex = [&dialog] {
            // qtNameFilters writes one Qt filter per pair in the same order, so a position in the
            // dialog's list is also the index filterExtension expects. A filter not found gives
            // -1, taken as 0.
            const qsizetype index = dialog.nameFilters().indexOf(dialog.selectedNameFilter());
            return static_cast<std::size_t>(std::max<qsizetype>(0, index));
        };
        auto takeSuffix = [&] {
            dialog.setDefaultSuffix(QString::fromStdString(filterExtension(filter, filterIndex())));
        };
        // filterSelected reports only later choices by the user, so the suffix for the initial
        // filter is set by hand before the dialog runs.
        takeSuffix();
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, takeSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        const auto path = chosen(dialog.selectedFiles().front());
        if (!path)
            return std::nullopt;
        // This adds the extension if the path still has none; a path that already got the suffix
        // in the dialog passes through unchanged.
        return withFilterExtension(*path, filter, filterIndex());
    });
}

std::optional<std::string> QtPrompts::chooseFolder(const std::string& title, const std::string& folder)
{
    return onUiThread([&] {
        // The folder is passed on as given; the data folder does not stand in for an empty one
        // here.
        return chosen(QFileDialog::getExistingDirectory(parent_, QString::fromStdString(title),
                                                        QString::fromStdString(folder)));
    });
}

std::optional<uint32_t> QtPrompts::chooseColour(uint32_t initial)
{
    return onUiThread([&]() -> std::optional<uint32_t> {
        // Red sits in the lowest byte, then green, then blue: 0xFF8000 is red 0, green 128, blue
        // 255. The return value is packed the same way.
        const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
        const QColor colour = QColorDialog::getColor(start, parent_);
        if (!colour.isValid())
            return std::nullopt;
        return static_cast<uint32_t>(colour.red()) | (static_cast<uint32_t>(colour.green()) << 8) |
               (static_cast<uint32_t>(colour.blue()) << 16);
    });
}

} // namespace cw::ui
