/*
 * Keeps what an add-on page needs from its window and screens worker reports before a page shows
 * them.
 */
#include "addon/addonpage.h"

#include "addon/addonfunctions.h"
#include "link/bankaccess.h"

AddonPage::AddonPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                     StatusLine status)
    : QObject(window), ui(ui), link(link), m_window(window), showStatus(std::move(status))
{
}

bool AddonPage::stepToShow(bool current, int code, const QString &failure,
                           const std::function<void()> &buttonsBack)
{
    // A report that is no longer current is dropped without touching status or buttons.
    if (!current)
        return false;
    if (code == BankAccess::Failed) {
        showStatus(failure);
        buttonsBack();
        return false;
    }
    return true;
}
