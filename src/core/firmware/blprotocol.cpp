#include "core/firmware/blprotocol.h"

#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QMutexLocker>

namespace Bootloader {

namespace {
QByteArray params(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

quint32 le32(const QByteArray &info, int offset)
{
    if (offset + 4 > info.size())
        return 0xFFFFFFFFu;
    return quint32(quint8(info.at(offset))) | quint32(quint8(info.at(offset + 1))) << 8
           | quint32(quint8(info.at(offset + 2))) << 16 | quint32(quint8(info.at(offset + 3))) << 24;
}

quint8 byteAt(const QByteArray &info, int offset)
{
    return offset < info.size() ? quint8(info.at(offset)) : 0xFF;
}

// Frame, then WaitForAck(polls): the reply is good?
bool sendAndAck(UARTSerial &link, const QByteArray &f, int polls)
{
    link.SendFrame(f);
    return isGood(link.WaitForAck(polls));
}

// Frame, then a fixed wait and one read.
bool sendAndFixedWait(UARTSerial &link, const QByteArray &f)
{
    link.SendFrame(f);
    link.clock().sleep(FixedWaitMs);
    return isGood(link.ReadWaiting());
}

void enterPair(UARTSerial &link)
{
    for (int i = 0; i < 2; ++i) {
        link.SendFrame(CMDEnterBL());
        link.clock().sleep(EnterPauseMs);
    }
}

// Frame, then the timed reply read with the given read time-out: the reply,
// empty when the frame could not be written.
QByteArray sendAndTimedRead(UARTSerial &link, const QByteArray &bytes, int timeoutMs)
{
    link.Port().setReadTimeout(timeoutMs);
    if (!link.SendFrame(bytes))
        return QByteArray();
    return link.ReadTimedReply(5, 10);
}

bool sendAndTimedReply(UARTSerial &link, const QByteArray &bytes, int timeoutMs)
{
    return isGood(sendAndTimedRead(link, bytes, timeoutMs));
}

// After an announcement that was not answered as good: the bootloader may have
// taken it, its answer lost or damaged, and then waits for the block's bytes,
// swallowing every later frame (the baud-rate reset, the tool's checks) as
// part of them. Bytes it refuses end that wait without programming anything.
void sendFiller(UARTSerial &link, int size, int announcedSum)
{
    link.clock().sleep(BlockPauseMs);
    // Its refusal of the filler is all that can come back; nothing to judge.
    sendAndTimedRead(link, fillerBlock(size, announcedSum), BlockTimeoutMs);
    // A bootloader that was not waiting after all left the bytes to the
    // tool, which drops an unfinished frame after a short silence.
    link.clock().sleep(FillerSettleMs);
}
} // namespace

using BootFrames::Kind;

QByteArray CMDEnterBL() { return BootFrames::build(Kind::EnterUpdateMode); }
// The same frame as the link's CMDReadBLInfo.
QByteArray CMDCheckkMCUMode() { return ToolFrame::CMDReadBLInfo(); }
QByteArray CMDSetAutoBaudRateCheck() { return BootFrames::build(Kind::AutoBaudRateCheck); }
QByteArray CMDBaudrate() { return BootFrames::build(Kind::SetBaudRate); }
QByteArray CMDResetBaudRate() { return BootFrames::build(Kind::ResetBaudRate); }
QByteArray CMDEraseFlash() { return BootFrames::build(Kind::EraseFlash); }
QByteArray CMDExit() { return BootFrames::build(Kind::ExitUpdateMode); }

QByteArray CMDDownlaodInfo(int blockSize, int blockSum)
{
    const quint8 lead = BootFrames::row(Kind::BlockAnnouncement).fixed[0];
    return BootFrames::build(Kind::BlockAnnouncement,
                             params({lead, blockSize / 256, blockSize % 256,
                                     (blockSum / 256) % 256, blockSum % 256}));
}

QByteArray CMDWriteInfo(quint8 item, quint32 value)
{
    return BootFrames::build(Kind::InformationItem,
                             params({item, int(value >> 24), int((value >> 16) & 0xFF),
                                     int((value >> 8) & 0xFF), int(value & 0xFF)}));
}

QByteArray CMDVersion(quint8 version)
{
    return CMDBootFlag(37, version);
}

QByteArray CMDBootFlag(quint8 item, quint8 value)
{
    return BootFrames::build(Kind::InformationByte, params({item, value}));
}

bool isGood(const QByteArray &reply)
{
    return UARTSerial::isGoodReply(reply);
}

bool requestInfo(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    return sendAndAck(link, CMDCheckkMCUMode(), 2);
}

bool enterFromApp(UARTSerial &link)
{
    // The application jumps to its bootloader when it finds the flag in bank 8.
    link.WriteMemBank(8, 2, 85);
    link.clock().sleep(ToolFrame::FramePauseMs);
    link.WriteMemBank(8, 8, 85);
    link.clock().sleep(ToolFrame::FramePauseMs);
    QMutexLocker lock(&link.Lock());
    enterPair(link);
    return requestInfo(link);
}

void enterAtPowerUpFirst(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    link.SendFrame(CMDEnterBL());
}

bool enterAtPowerUpFinish(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    link.SendFrame(CMDEnterBL());
    link.clock().sleep(EnterPauseMs);
    return requestInfo(link);
}

void prepare(UARTSerial &link, int baudAckPolls)
{
    QMutexLocker lock(&link.Lock());
    enterPair(link);
    if (!sendAndAck(link, CMDSetAutoBaudRateCheck(), baudAckPolls))
        enterPair(link);
    link.clock().sleep(BaudPauseMs);
    if (!sendAndAck(link, CMDBaudrate(), baudAckPolls))
        enterPair(link);
}

bool sizeMatches(const QByteArray &info, quint32 imageSize)
{
    return le32(info, 72) == imageSize || le32(info, 56) == imageSize;
}

QList<int> blockPlan(int imageSize)
{
    QList<int> sizes;
    for (int left = imageSize; left > 0; left -= BlockSize)
        sizes.append(qMin(left, BlockSize));
    return sizes;
}

int progressAfterBlock(int k, int n)
{
    return n > 0 ? 98 * (k + 1) / n : 0;
}

bool download(UARTSerial &link, const QByteArray &image, const std::function<void(int)> &progress)
{
    QMutexLocker lock(&link.Lock());
    Clock &clock = link.clock();
    const QList<int> plan = blockPlan(image.size());

    clock.sleep(EraseLeadMs);
    link.Port().setReadTimeout(EraseTimeoutMs);
    if (!link.SendFrame(CMDEraseFlash()))
        return false;
    // Erasing takes the bootloader about a second; its reply is read after.
    for (int i = 0; i < 5; ++i)
        clock.sleep(EraseWaitStepMs);
    if (!isGood(link.ReadTimedReply(5, 10)))
        return false;

    for (int k = 0; k < plan.size(); ++k) {
        const QByteArray block = image.mid(k * BlockSize, plan[k]);
        int sum = 0;
        for (char c : block)
            sum = (sum + quint8(c)) % 65536;
        clock.sleep(BlockPauseMs);
        const QByteArray answer =
            sendAndTimedRead(link, CMDDownlaodInfo(block.size(), sum), AnnounceTimeoutMs);
        if (!isGood(answer)) {
            // Even a refusal may be a good answer damaged on the line, with
            // the bootloader waiting for the block's bytes. The filler ends
            // that wait; a bootloader that really refused ignores it.
            sendFiller(link, block.size(), sum);
            return false;
        }
        clock.sleep(BlockPauseMs);
        if (!sendAndTimedReply(link, block, BlockTimeoutMs))
            return false;
        if (progress)
            progress(progressAfterBlock(k, plan.size()));
    }
    return true;
}

namespace {
// Items 5, 21 and 37 from the layout-10 offsets, each after a pause and
// answered within two polls.
bool writeLayout10Items(UARTSerial &link, const QByteArray &info)
{
    const QByteArray frames[] = {CMDWriteInfo(5, le32(info, 72)), CMDWriteInfo(21, le32(info, 40)),
                                 CMDVersion(byteAt(info, 32))};
    for (const QByteArray &f : frames) {
        link.clock().sleep(InfoPauseMs);
        if (!sendAndAck(link, f, 2))
            return false;
    }
    return true;
}

InfoResult finish(UARTSerial &link, bool ok, const std::function<void()> &written)
{
    if (ok) {
        if (written)
            written();
        link.clock().sleep(InfoPauseMs);
    }
    link.SendFrame(CMDResetBaudRate());
    return ok ? InfoResult::Written : InfoResult::Failed;
}
} // namespace

InfoResult writeInfoR3C(UARTSerial &link, const QByteArray &info,
                        const std::function<void()> &written)
{
    QMutexLocker lock(&link.Lock());
    return finish(link, writeLayout10Items(link, info), written);
}

InfoResult writeInfoR1C2C(UARTSerial &link, const QByteArray &info,
                          const std::function<void()> &written)
{
    QMutexLocker lock(&link.Lock());
    if (byteAt(info, 128) == 10) {
        link.clock().sleep(InfoPauseMs);
        const bool ok = sendAndAck(link, CMDBootFlag(69, 10), 2) && writeLayout10Items(link, info);
        return finish(link, ok, written);
    }
    if (byteAt(info, 136) == 11) {
        const QByteArray frames[] = {CMDBootFlag(133, 11), CMDWriteInfo(5, le32(info, 56)),
                                     CMDWriteInfo(21, le32(info, 8)), CMDVersion(byteAt(info, 0))};
        bool ok = true;
        for (const QByteArray &f : frames) {
            link.clock().sleep(InfoPauseMs);
            if (!sendAndFixedWait(link, f)) {
                ok = false;
                break;
            }
        }
        return finish(link, ok, written);
    }
    // No layout marker: the file carries no information this bootloader can
    // take. Leave the baud rate as it was before the update and report it.
    return finish(link, false, written);
}

QByteArray fillerBlock(int size, int announcedSum)
{
    QByteArray filler(size, FillerByte);
    if (size > 0 && size * quint8(FillerByte) % 65536 == announcedSum % 65536)
        filler[size - 1] = char(quint8(FillerByte) - 1);
    return filler;
}

bool toolAnswers(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    // The five polls the port scan gives the tool.
    constexpr int ToolCheckPolls = 5;
    link.SendFrame(ToolFrame::CMDCheckTool());
    return isGood(link.WaitForAck(ToolCheckPolls));
}

void releaseBlockWait(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    link.clock().sleep(BlockPauseMs);
    // Whatever sum the cut block was announced with, the bytes it already
    // got and the filler will hardly give it; if they do, the bootloader
    // programs a block that the next download erases.
    link.SendFrame(fillerBlock(BlockSize, 0));
    // Nothing that comes back tells more than the next check does.
    link.clock().sleep(ReleaseWaitMs);
}

InfoResult writeInfo(UARTSerial &link, BootloaderKind kind, const QByteArray &info,
                     const std::function<void()> &written)
{
    return bootloaderInfo(kind).layout10Only ? writeInfoR3C(link, info, written)
                                             : writeInfoR1C2C(link, info, written);
}

void resetBaudRate(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    link.SendFrame(CMDResetBaudRate());
}

void exitUpdate(UARTSerial &link)
{
    QMutexLocker lock(&link.Lock());
    enterPair(link);
    link.SendFrame(CMDExit());
}

} // namespace Bootloader
