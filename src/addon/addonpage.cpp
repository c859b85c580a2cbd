#include "addon/addonpage.h"

#include "addon/addonfunctions.h"

AddonPage::AddonPage(Ui::Form *ui, UARTSerial &link, windowaddonfunctions *window,
                     StatusLine status)
    : QObject(window), ui(ui), link(link), m_window(window), showStatus(std::move(status))
{
}
