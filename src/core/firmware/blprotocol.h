#pragma once
// The driver's bootloader protocol: frames, entering and leaving update mode,
// erasing and downloading the application, and the firmware information.

#include "core/common/familytable.h"
#include "core/link/bootframes.h"

#include <QByteArray>
#include <QList>

#include <functional>

class UARTSerial;

namespace Bootloader {

constexpr quint8 FrameStart = BootFrames::FrameStart;

// [250, length, command, parameters..., sum of the preceding bytes mod 256].
inline QByteArray frame(quint8 command, const QByteArray &parameters = QByteArray())
{
    return BootFrames::frame(command, parameters);
}

// The frames, from the bootloader frame table (link/bootframes.h).

QByteArray CMDEnterBL();              // 250, 4, 7, 5
QByteArray CMDCheckkMCUMode();        // 250, 4, 1, 255: information request
QByteArray CMDSetAutoBaudRateCheck(); // 250, 5, 253, 0, 252
QByteArray CMDBaudrate();             // 250, 7, 253, 1, 29, 76, 104
QByteArray CMDResetBaudRate();        // 250, 5, 253, 2, 254
QByteArray CMDEraseFlash();           // 250, 5, 6, 5, 10
QByteArray CMDDownlaodInfo(int blockSize, int blockSum);
QByteArray CMDWriteInfo(quint8 item, quint32 value);
QByteArray CMDVersion(quint8 version);
QByteArray CMDBootFlag(quint8 item, quint8 value);
QByteArray CMDExit();                 // 250, 4, 4, 2

constexpr int BlockSize = 512;
constexpr int EnterPauseMs = 100;       // after each CMDEnterBL of a pair
constexpr int BaudPauseMs = 50;         // before CMDBaudrate
constexpr int EraseLeadMs = 1000;       // before the erase
constexpr int EraseWaitStepMs = 200;    // five steps between erase and its reply read
constexpr int EraseTimeoutMs = 5000;
constexpr int BlockPauseMs = 50;        // before each announcement and each block
constexpr int AnnounceTimeoutMs = 500;
constexpr int BlockTimeoutMs = 3000;
constexpr int InfoPauseMs = 200;        // before each information write
constexpr int FixedWaitMs = 200;        // layout 11 replies: wait, then read once
// After the filler that ends a cut block's wait: its 512 bytes take about
// 270 ms on the line at 19200 baud, then come the answers to it.
constexpr int ReleaseWaitMs = 500;
// Then whatever the line answers to the filler (the bootloader's refusal of
// the completed block, the tool's answers to the bytes it got as frames) is
// read and thrown away until the line has been quiet for three reply polls;
// a tool answering one frame at a time takes seconds for a block's worth.
constexpr int DrainQuietPolls = 3;
constexpr int DrainMaxPolls = 150;

// Reply read of the baud-rate frames, per bootloader (the family table).
constexpr int BaudAckPollsR3C = ThreeChannelBootloader.baudAckPolls;
constexpr int BaudAckPollsR1C2C = SingleAndTwoChannelBootloader.baudAckPolls;

// A reply is good when its first byte is 1; nothing else is examined.
bool isGood(const QByteArray &reply);

// The information request: true when the driver runs its bootloader.
bool requestInfo(UARTSerial &link);
// Enter update mode from the running application (bank 8 unlock and flag,
// then a CMDEnterBL pair); true when the bootloader answers.
bool enterFromApp(UARTSerial &link);
// Enter at power-up, in two halves around the operator's "AC power on":
// the first CMDEnterBL while the power is off, then one more and the request.
void enterAtPowerUpFirst(UARTSerial &link);
bool enterAtPowerUpFinish(UARTSerial &link);

// Preparation of an update: a CMDEnterBL pair, the automatic baud-rate check
// and the baud rate, each answered or followed by another CMDEnterBL pair.
void prepare(UARTSerial &link, int baudAckPolls);

// The image sizes that the information area gives (layout 10 at offset 72,
// layout 11 at offset 56, least significant byte first); true when one
// equals the image size.
bool sizeMatches(const QByteArray &info, quint32 imageSize);

// Sizes of the blocks an image is sent in.
QList<int> blockPlan(int imageSize);
// Progress after block k of n: the whole-number part of 98 (k + 1) / n.
int progressAfterBlock(int k, int n);

// Erase and download on the caller's thread, holding the link for the whole
// run. `progress` gets each block's percentage. True when every step was
// acknowledged. An announcement that is not answered as good (no answer,
// noise, or a refusal that may be a damaged good answer) is followed by as
// many filler bytes as it announced, which the bootloader refuses, so that it
// is back at its commands when the download gives up.
bool download(UARTSerial &link, const QByteArray &image, const std::function<void(int)> &progress);

// Filler bytes: 0xFF, erased flash, which starts no bootloader frame and is
// no mode of the tool; the last one is 0xFE where 0xFF throughout would give
// the announced sum, so the sum never matches.
constexpr char FillerByte = '\xFF';
QByteArray fillerBlock(int size, int announcedSum);

// The tool's check, as the port scan sends it: true when the tool answers.
// After an interrupted download a silent tool means the bootloader still
// holds the line.
bool toolAnswers(UARTSerial &link);

// A download cut off in a block (the tool pulled, its connection dropped,
// the tool hanging) leaves the bootloader waiting for the rest of the
// announced block, taking every later byte, the tool's check among them, as
// part of it. A whole block of filler ends any such wait, however much of
// the block had arrived: the bootloader refuses the block, and the bytes it
// did not need go to the tool, which answers what it reads as frames. All
// of that is drained before anything else is sent, so no answer to the
// filler is taken for the answer to the next frame. For the open port of a
// tool that is silent.
void releaseBlockWait(UARTSerial &link);

enum class InfoResult { Written, Failed };
// Writes the firmware information after a good download and ends with
// CMDResetBaudRate. `written` is called once every item was acknowledged,
// just before the final pause and CMDResetBaudRate.
// Three-channel: items 5, 21, 37 from the layout-10 offsets, no boot flag.
InfoResult writeInfoR3C(UARTSerial &link, const QByteArray &info,
                        const std::function<void()> &written);
// Single- and two-channel: boot flag, then the items by the layout marker
// (byte 128 = 10 first, else byte 136 = 11). With neither marker nothing can
// be written: the baud rate is reset and the result is Failed.
InfoResult writeInfoR1C2C(UARTSerial &link, const QByteArray &info,
                          const std::function<void()> &written);
// The information write of the bootloader `kind`: one of the two above.
InfoResult writeInfo(UARTSerial &link, BootloaderKind kind, const QByteArray &info,
                     const std::function<void()> &written);
// After a failed download.
void resetBaudRate(UARTSerial &link);
// Leave update mode: a CMDEnterBL pair, then CMDExit. Nothing is answered.
void exitUpdate(UARTSerial &link);

} // namespace Bootloader
