// SPDX-License-Identifier: GPL-3.0-or-later
// The window's program: one window, and the program ends when it closes.
#include "WindowMain.h"

#include "Form1.h"
#include "Version.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// What the toolkit says while it connects to the display, held back: when there is no
// display it would say it in many lines and abort. Replayed once the window's application
// stands.
struct HeldMessage
{
    QtMsgType type;
    QByteArray file;
    int line;
    QByteArray function;
    QByteArray category;
    QString text;
};
std::vector<HeldMessage> heldMessages;
QtMessageHandler previousHandler = nullptr;

QByteArray shownVariable(const char *name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty() ? QByteArray(name) + " is not set" : QByteArray(name) + " is " + value;
}

void replayHeldMessages()
{
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &held : heldMessages) {
        const QMessageLogContext original(held.file.constData(), held.line, held.function.constData(),
                                          held.category.constData());
        qt_message_output(held.type, original, held.text);
    }
    heldMessages.clear();
}

// Qt says it could not reach the display, as against a display reached but a platform that
// could not start on it (a library missing, a plugin unknown): only the first is "no display".
bool displayUnreachable()
{
    for (const HeldMessage &held : heldMessages)
        if (held.text.startsWith(QLatin1String("could not connect to display")))
            return true;
    return false;
}

void holdMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg && text.contains(QStringLiteral("platform plugin"))) {
        const QByteArray where = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("DISPLAY")
            ? shownVariable("WAYLAND_DISPLAY")
            : shownVariable("DISPLAY");
        if (displayUnreachable()) {
            std::fprintf(stderr,
                         "varmeno: the window needs a display, and none could be opened (%s); "
                         "varmeno --list works without one.\n",
                         where.constData());
        } else {
            // The reason is the toolkit's: say it, in its own words, after ours.
            std::fprintf(stderr, "varmeno: the window could not start (%s); varmeno --list works without it.\n",
                         where.constData());
            for (const HeldMessage &held : heldMessages)
                if (held.type != QtDebugMsg && held.type != QtInfoMsg)
                    std::fprintf(stderr, "varmeno: %s\n", held.text.toLocal8Bit().constData());
        }
        std::fflush(stderr);
        std::_Exit(1);
    }
    heldMessages.push_back({type, context.file, context.line, context.function, context.category, text});
    if (type == QtFatalMsg)
        replayHeldMessages(); // the fatal one last: it ends the program as it would have
}

} // namespace

int windowMain(int &argc, char **argv, const QString *folder)
{
    previousHandler = qInstallMessageHandler(holdMessage);
    QApplication app(argc, argv);
    replayHeldMessages();
    QApplication::setApplicationName(QStringLiteral("Varmeno"));
    QApplication::setApplicationVersion(QStringLiteral(VARMENO_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("org.example.varmeno"));
    QApplication::setWindowIcon(Form1::windowIconSet());

    Form1 form;
    form.show();
    // "varmeno FOLDER", as a file manager starts it: the lists open there.
    if (folder)
        form.openFromOutside(*folder);
    return app.exec();
}
