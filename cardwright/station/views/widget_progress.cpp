#include "station/views/widget_progress.h"

#include "ui/tsan_handover.h"

#include <QCoreApplication>

namespace cw {

namespace {

// Queued to the application object, which lives on the widgets' thread: the pointer is only looked at
// there, where the widgets are deleted.
template <class Widget, class Fn>
void later(const QPointer<Widget>& widget, Fn fn)
{
    ui::postQueued(qApp, [widget, fn] {
        if (widget)
            fn(*widget);
    });
}

} // namespace

void WidgetProgress::show()
{
    later(bar_, [](QProgressBar& bar) { bar.show(); });
    later(label_, [](QLabel& label) { label.show(); });
}

void WidgetProgress::setRange(int minimum, int maximum)
{
    later(bar_, [=](QProgressBar& bar) { bar.setRange(minimum, maximum); });
}

void WidgetProgress::setValue(int value)
{
    later(bar_, [=](QProgressBar& bar) { bar.setValue(value); });
}

void WidgetProgress::setText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    later(label_, [t](QLabel& label) { label.setText(t); });
}

} // namespace cw
