#pragma once
// The common ground of the add-on window's page controllers.

#include <QObject>

#include <functional>

class UARTSerial;
class windowaddonfunctions;

namespace Ui {
class Form;
}

// A page of the add-on window's one form: the page's widgets, the tool link,
// the window its workers report to and the window's status line.
class AddonPage : public QObject
{
    Q_OBJECT
public:
    using StatusLine = std::function<void(const QString &)>;
    // Workers report to the window's slots, which hand the report back to
    // the page with the worker that sent it.
    using Report = void (windowaddonfunctions::*)(int);
    using CodeReport = void (windowaddonfunctions::*)(int, int);

protected:
    AddonPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window, StatusLine status);

    // Whether a step report of a run of codes is one to show: not when it
    // comes from a replaced worker, and not when it is the failure, which
    // ends the run with its text and gives the buttons back.
    bool stepToShow(bool current, int code, const QString &failure,
                    const std::function<void()> &buttonsBack);
    // Shows the status line that opens an operation; the communication log
    // names the operation's frames after it.
    void startOperation(const QString &text);
    // Names the frames of an operation that opens with no status line.
    void nameOperation(const QString &name);

    Ui::Form *ui;
    UARTSerial &link;
    windowaddonfunctions *m_window;
    StatusLine showStatus;
};
