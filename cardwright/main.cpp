#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Cardwright"));
    window.setWindowTitle(QStringLiteral("cardwright"));
    window.resize(480, 320);
    window.show();
    if (qEnvironmentVariableIsSet("CARDWRIGHT_AUTOQUIT"))
        QTimer::singleShot(qEnvironmentVariableIntValue("CARDWRIGHT_AUTOQUIT"), &app, &QApplication::quit);
    return app.exec();
}
