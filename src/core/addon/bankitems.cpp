/*
 * Picks rows of the item table by bank and translates their texts.
 */
#include "core/addon/bankitems.h"

#include <QCoreApplication>

namespace BankItems {

const char *const TooLarge =
    NELO_BANK_TEXT("The value does not fit in 64 bits; nothing was written.");

const char *const DroppedNonAscii = NELO_BANK_TEXT("Some characters are not ascii code.");

QVector<BankItem> ofBank(int bank)
{
    QVector<BankItem> items;
    for (const BankItem &item : Table) {
        if (item.bank == bank)
            items.append(item);
    }
    return items;
}

// Null marks a text an operation does not have; it becomes an empty string and never reaches
// translate().
QString text(const char *source)
{
    return source ? QCoreApplication::translate("windowaddonfunctions", source) : QString();
}

} // namespace BankItems
