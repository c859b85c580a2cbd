/*
 * Holds one static table with a row per driver family and finds rows by family, product index,
 * add-on window code, detection code, list entry, short name or profile file name. The lookups
 * scan the rows in order and the first match wins, so a key must not occur in two rows. Those that
 * return bool leave the output untouched on a miss, while familyInfo and familyOfListIndex fall
 * back to the first row.
 */
#include "core/common/familytable.h"

#include "core/common/programversion.h"

#include <QCoreApplication>

namespace {

// The table is built on the first call, which the language makes thread-safe, and is const from
// then on. Rows fill FamilyInfo by position, so a new field has to go at the same place in each
// row.
const QList<FamilyInfo> &families()
{
    // The titles and detection lines are marked for translation here and
    // translated where they are shown. A title's %1 is the program's version.
    static const QList<FamilyInfo> table = {
        {DriverFamily::ThreeChannel,
         {129, 5854},
         81,
         "NELO-R3C",
         "r3c",
         QT_TRANSLATE_NOOP("MainWin", "NELO-R3C Programmming Tool %1"),
         QT_TRANSLATE_NOOP("ScanDriverType", "NELO-R3C has been detected."),
         1,
         0,
         "configNELO_R3C.ini",
         {{"CH01", 1}, {"CH02", 2}, {"CH03", 3}},
         true,
         200,
         false,
         {1, 2, 3},
         BootloaderKind::ThreeChannel},
        // The two-channel driver is a three-channel one without output 2: its
        // CH02 is output 3, and CLO keeps that channel's time in block 3.
        {DriverFamily::TwoChannel,
         {6029, 0},
         6029,
         "NELO-R2C",
         "r2c",
         QT_TRANSLATE_NOOP("MainWin", "NELO-R2C Programmming Tool %1"),
         QT_TRANSLATE_NOOP("ScanDriverType", "NELO-R2C has been detected."),
         3,
         1,
         "configNELO_R2C.ini",
         {{"CH01", 1}, {"CH02", 3}},
         true,
         0,
         false,
         {1, 3},
         BootloaderKind::SingleAndTwoChannel},
        {DriverFamily::SingleChannel,
         {134, 0},
         86,
         "NELO-R1C",
         "r1c",
         QT_TRANSLATE_NOOP("MainWin", "NELO-R1C Programmming Tool %1"),
         QT_TRANSLATE_NOOP("ScanDriverType", "NELO-R1C has been detected."),
         2,
         2,
         "configNELO_R1D.ini",
         {{"CH01", 1}},
         false,
         0,
         true,
         {1},
         BootloaderKind::SingleAndTwoChannel},
    };
    return table;
}

} // namespace

const QList<FamilyInfo> &allFamilies()
{
    return families();
}

const FamilyInfo &familyInfo(DriverFamily family)
{
    for (const FamilyInfo &f : families())
        if (f.family == family)
            return f;
    return families().first();
}

const BootloaderInfo &bootloaderInfo(BootloaderKind kind)
{
    return kind == BootloaderKind::ThreeChannel ? ThreeChannelBootloader
                                                : SingleAndTwoChannelBootloader;
}

// The lookup context must be the MainWin the titles were marked with, or no translation is found.
// The version goes in after translating, so a translation has to keep the %1.
QString windowTitleOf(DriverFamily family)
{
    return QCoreApplication::translate("MainWin", familyInfo(family).windowTitle)
        .arg(ProgramVersion::title());
}

bool familyFromProductIndex(int productIndex, DriverFamily *family)
{
    // Two rows fill their second slot with 0, so without this check a reported 0 would match the
    // two-channel family.
    if (productIndex == 0)
        return false;
    for (const FamilyInfo &f : families()) {
        for (int index : f.productIndexes) {
            if (index == productIndex) {
                *family = f.family;
                return true;
            }
        }
    }
    return false;
}

// The pointer leads into the static table, so the caller must not delete it.
const FamilyInfo *familyOfGuiType(int guiType)
{
    for (const FamilyInfo &f : families())
        if (f.guiType == guiType)
            return &f;
    return nullptr;
}

// Detection codes do not follow the row order: 3 is the two-channel family and 2 the
// single-channel one, so a code cannot serve as a row number.
bool familyFromDetectCode(int detectCode, DriverFamily *family)
{
    for (const FamilyInfo &f : families()) {
        if (f.detectCode == detectCode) {
            *family = f.family;
            return true;
        }
    }
    return false;
}

DriverFamily familyOfListIndex(int listIndex)
{
    for (const FamilyInfo &f : families())
        if (f.listIndex == listIndex)
            return f.family;
    return families().first().family;
}

bool familyFromShortName(const QString &name, DriverFamily *family)
{
    for (const FamilyInfo &f : families()) {
        if (name.compare(QLatin1String(f.shortName), Qt::CaseInsensitive) == 0) {
            *family = f.family;
            return true;
        }
    }
    return false;
}

bool familyFromProfileFile(const QString &fileName, DriverFamily *family)
{
    for (const FamilyInfo &f : families()) {
        if (fileName.compare(QLatin1String(f.profileFile), Qt::CaseInsensitive) == 0) {
            *family = f.family;
            return true;
        }
    }
    return false;
}

int outputOfListIndex(DriverFamily family, int listIndex)
{
    const QList<ChannelOutput> &channels = familyInfo(family).channels;
    // A single-channel driver has no list: its current is always output 1.
    if (channels.size() == 1)
        return channels.first().output;
    // Entry 0 passes through as 0, and so does a number past the list: for the two-channel family
    // 3 comes back as 3. Inside the list, its entry 2 reads channels.at(1), which is output 3.
    if (listIndex < 1 || listIndex > channels.size())
        return listIndex;
    return channels.at(listIndex - 1).output;
}
