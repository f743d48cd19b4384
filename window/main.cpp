// Starts Varmeno: one window, and the program ends when it closes.
#include "Form1.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varmeno"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.Varmeno"));
    QIcon icon;
    icon.addFile(QStringLiteral(":/varmeno/varmeno-16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/varmeno/varmeno-32.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);

    Form1 form;
    form.show();
    return app.exec();
}
