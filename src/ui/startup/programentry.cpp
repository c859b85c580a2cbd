#include "ui/startup/programentry.h"

#include "ui/commlog/commlogwindow.h"
#include "ui/common/dialogprompts.h"
#include "ui/startup/mainwin.h"

#include <QApplication>

void initUiResources()
{
    Q_INIT_RESOURCE(icon_rc);
}

int runProgram(int &argc, char **argv, const std::function<LinkSeams()> &makeSeams)
{
    // Operators run the tool on laptops with fractional scaling; PassThrough
    // keeps 150 % at 150 % instead of rounding the fixed-size forms to 200 %.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    initUiResources();

    DialogPrompts prompts;
    MainWin controller(makeSeams(), prompts);
    controller.ScanDriver();
    // Closing the detection dialog ends the run before any main window exists.
    if (controller.runEnded())
        return controller.endStatus();
    const int status = app.exec();
    CommLogWindow::destroyInstance();
    return controller.runEnded() ? controller.endStatus() : status;
}
