// An item named by bank and key is looked up while the program is built: this
// file builds with a key the item table has, and must not build with one it
// lacks (the suite tst_bankitemkey_unknown builds it so).
#include "core/addon/bankitems.h"

#ifndef NELO_ITEM_KEY
#define NELO_ITEM_KEY "cct"
#endif

constexpr int Row = BankItems::index(1, NELO_ITEM_KEY);

int main()
{
    // The correlated colour temperature: bank 1, locations 33 and 34.
    const BankItem &item = BankItems::Table[Row];
    return item.bank == 1 && item.location == 33 && item.width == 2 ? 0 : 1;
}
