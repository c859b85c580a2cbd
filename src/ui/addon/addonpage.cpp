#include "ui/addon/addonpage.h"

#include "ui/addon/addonfunctions.h"
#include "core/link/bankaccess.h"
#include "core/link/uartdrv.h"

AddonPage::AddonPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                     StatusLine status)
    : QObject(window), ui(ui), link(link), m_window(window), showStatus(std::move(status))
{
}

void AddonPage::startOperation(const QString &text)
{
    showStatus(text);
    nameOperation(text);
}

void AddonPage::nameOperation(const QString &name)
{
    // Set before the first frame and never from a result line, so a frame
    // never carries the name of the operation before it.
    link.setOperation(name);
}

bool AddonPage::stepToShow(bool current, int code, const QString &failure,
                           const std::function<void()> &buttonsBack)
{
    if (!current)
        return false;
    if (code == BankAccess::Failed) {
        showStatus(failure);
        buttonsBack();
        return false;
    }
    return true;
}
