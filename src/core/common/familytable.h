#pragma once
// Everything that differs between the three driver families, in one table:
// how the driver names itself, how the program names it, which outputs it
// drives, how its settings and its bootloader differ.

#include <QList>
#include <QString>
#include <QtGlobal>

enum class DriverFamily { ThreeChannel, TwoChannel, SingleChannel };

// The two bootloaders: the three-channel one (windowBL81) and the one of the
// single- and two-channel drivers (windowBL86).
enum class BootloaderKind { ThreeChannel, SingleAndTwoChannel };

// One channel of a family's windows and the driver output behind it.
struct ChannelOutput
{
    const char *name; // "CH02"
    int output;       // 1 to 3
};

// What the program needs to know of one driver family.
struct FamilyInfo
{
    DriverFamily family;
    int productIndexes[2];   // what the driver reports in bank 2; 0 fills the second
    int guiType;             // family code the add-on window takes: 81, 6029, 86
    const char *name;        // "NELO-R3C"
    const char *shortName;   // "r3c", as the command line names it
    const char *windowTitle; // its main window's title, %1 the version (context MainWin)
    const char *detectedText; // detection log line (translated in ScanDriverType)
    int detectCode;          // ScanDriverType::DriverType after detection
    int listIndex;           // entry of the detection dialog's family list
    const char *profileFile; // profile file name in the operator's directory
    QList<ChannelOutput> channels; // the channels its windows show, in list order
    bool hasAddressMode;     // the single-channel driver has none
    int addressModePauseMs;  // after the address-mode unlock before the write
    bool startsOwnReadAll;   // the window starts its read-all; else start-up does
    QList<int> cloTimeBlocks; // CLO current-time blocks, in read and clear order
    BootloaderKind bootloader;
};

// What differs between the two bootloaders.
struct BootloaderInfo
{
    BootloaderKind kind;
    quint32 appWindowStart; // first flash address of the application
    int baudAckPolls;       // reply polls after each baud-rate frame
    // True: the firmware information always uses layout 10, without boot flag.
    // False: a boot flag first, then the layout the marker bytes name.
    bool layout10Only;
};

constexpr BootloaderInfo ThreeChannelBootloader{BootloaderKind::ThreeChannel, 0x08004000, 3, true};
constexpr BootloaderInfo SingleAndTwoChannelBootloader{BootloaderKind::SingleAndTwoChannel,
                                                       0x08002800, 1, false};

const QList<FamilyInfo> &allFamilies();
const FamilyInfo &familyInfo(DriverFamily family);
const BootloaderInfo &bootloaderInfo(BootloaderKind kind);
// The title of a family's main window, translated, with the program's version.
QString windowTitleOf(DriverFamily family);

// The family of a product index, or false when the index is not one of ours.
bool familyFromProductIndex(int productIndex, DriverFamily *family);
// The family of an add-on window family code; null for a code of no family.
const FamilyInfo *familyOfGuiType(int guiType);
// The family of a detection code (ScanDriverType::DriverType), or false.
bool familyFromDetectCode(int detectCode, DriverFamily *family);
// The family of a detection-dialog list entry; the first for any other entry.
DriverFamily familyOfListIndex(int listIndex);
// The family of a command-line name ("r3c", any case), or false.
bool familyFromShortName(const QString &name, DriverFamily *family);
// The family whose profile file has this name (any case), or false.
bool familyFromProfileFile(const QString &fileName, DriverFamily *family);
// The driver output behind a channel list entry: 0 all, else 1 to 3.
int outputOfListIndex(DriverFamily family, int listIndex);
