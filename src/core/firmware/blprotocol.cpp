#include "core/firmware/blprotocol.h"

#include "core/link/bankaccess.h"
#include "core/link/toolframes.h"
#include "core/link/uartdrv.h"

#include <QCoreApplication>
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

// One exchange with the bootloader, holding the link's lock: its frames with
// the waits and reads that follow them. Bootloader frames are no DALI
// commands; the tool passes them on as they are.
class BootRun
{
public:
    explicit BootRun(UARTSerial &link) : m_link(link), m_lock(&link.Lock()) {}

    void pause(int ms) { m_link.clock().sleep(ms); }
    // The frame, then `pauseAfterMs`; nothing is read. False when it could
    // not be written.
    bool send(const QByteArray &f, int pauseAfterMs = 0)
    {
        const bool written = m_link.SendFrame(f);
        if (pauseAfterMs > 0)
            pause(pauseAfterMs);
        return written;
    }
    // The frame, then WaitForAck(polls): the reply is good?
    bool acked(const QByteArray &f, int polls)
    {
        send(f);
        return isGood(m_link.WaitForAck(polls));
    }
    // The frame, then a fixed wait and one read: the reply is good?
    bool ackedAfterFixedWait(const QByteArray &f)
    {
        send(f, FixedWaitMs);
        return isGood(m_link.ReadWaiting());
    }
    // The frame, then the timed reply read with the given read time-out:
    // the reply, empty when the frame could not be written.
    QByteArray timedReply(const QByteArray &f, int timeoutMs)
    {
        m_link.Port().setReadTimeout(timeoutMs);
        if (!send(f))
            return QByteArray();
        return m_link.ReadTimedReply(5, 10);
    }
    // A CMDEnterBL pair, each followed by its pause.
    void enterPair()
    {
        for (int i = 0; i < 2; ++i)
            send(CMDEnterBL(), EnterPauseMs);
    }

private:
    UARTSerial &m_link;
    QMutexLocker m_lock;
};

// After an announcement that was not answered as good: the bootloader may have
// taken it, its answer lost or damaged, and then waits for the block's bytes,
// swallowing every later frame (the baud-rate reset, the tool's checks) as
// part of them. Bytes it refuses end that wait without programming anything.
void sendFiller(UARTSerial &link, BootRun &run, int size, int announcedSum)
{
    run.pause(BlockPauseMs);
    run.send(fillerBlock(size, announcedSum), ReleaseWaitMs);
    // Its refusal of the filler, or the tool's answers to the bytes of a
    // bootloader that was not waiting after all: nothing to judge, all of it
    // to be gone before the next frame.
    link.drainLine(DrainQuietPolls, DrainMaxPolls);
}

QString noteText(const char *text)
{
    return QCoreApplication::translate("Bootloader", text);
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
    return BootRun(link).acked(CMDCheckkMCUMode(), 2);
}

bool enterFromApp(UARTSerial &link)
{
    // The application jumps to its bootloader when it finds the flag in bank 8.
    BankAccess::WriteRules rules;
    rules.unlockCheck = BankAccess::Check::None;
    rules.writeCheck = BankAccess::Check::None;
    rules.pauseAfterUnlockMs = ToolFrame::FramePauseMs;
    BankAccess::writeRun(link, 8, {{8, 85}}, {}, rules);
    link.clock().sleep(ToolFrame::FramePauseMs);
    BootRun run(link);
    run.enterPair();
    return requestInfo(link);
}

void enterAtPowerUpFirst(UARTSerial &link)
{
    BootRun(link).send(CMDEnterBL());
}

bool enterAtPowerUpFinish(UARTSerial &link)
{
    BootRun run(link);
    run.send(CMDEnterBL(), EnterPauseMs);
    return requestInfo(link);
}

void prepare(UARTSerial &link, int baudAckPolls)
{
    BootRun run(link);
    run.enterPair();
    if (!run.acked(CMDSetAutoBaudRateCheck(), baudAckPolls))
        run.enterPair();
    run.pause(BaudPauseMs);
    if (!run.acked(CMDBaudrate(), baudAckPolls))
        run.enterPair();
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
    BootRun run(link);
    const QList<int> plan = blockPlan(image.size());

    run.pause(EraseLeadMs);
    link.Port().setReadTimeout(EraseTimeoutMs);
    if (!run.send(CMDEraseFlash()))
        return false;
    // Erasing takes the bootloader about a second; its reply is read after.
    for (int i = 0; i < 5; ++i)
        run.pause(EraseWaitStepMs);
    if (!isGood(link.ReadTimedReply(5, 10))) {
        link.note(noteText("no good answer to the erase"));
        return false;
    }

    for (int k = 0; k < plan.size(); ++k) {
        const QByteArray block = image.mid(k * BlockSize, plan[k]);
        int sum = 0;
        for (char c : block)
            sum = (sum + quint8(c)) % 65536;
        run.pause(BlockPauseMs);
        const QByteArray answer =
            run.timedReply(CMDDownlaodInfo(block.size(), sum), AnnounceTimeoutMs);
        if (!isGood(answer)) {
            // Even a refusal may be a good answer damaged on the line, with
            // the bootloader waiting for the block's bytes. The filler ends
            // that wait; a bootloader that really refused ignores it.
            link.note(noteText("no good answer to the announcement of block %1 of %2")
                          .arg(k + 1)
                          .arg(plan.size()));
            sendFiller(link, run, block.size(), sum);
            return false;
        }
        run.pause(BlockPauseMs);
        if (!isGood(run.timedReply(block, BlockTimeoutMs))) {
            link.note(noteText("no good answer to block %1 of %2").arg(k + 1).arg(plan.size()));
            return false;
        }
        if (progress)
            progress(progressAfterBlock(k, plan.size()));
    }
    return true;
}

namespace {
// Items 5, 21 and 37 from the layout-10 offsets, each after a pause and
// answered within two polls.
bool writeLayout10Items(BootRun &run, const QByteArray &info)
{
    const QByteArray frames[] = {CMDWriteInfo(5, le32(info, 72)), CMDWriteInfo(21, le32(info, 40)),
                                 CMDVersion(byteAt(info, 32))};
    for (const QByteArray &f : frames) {
        run.pause(InfoPauseMs);
        if (!run.acked(f, 2))
            return false;
    }
    return true;
}

InfoResult finish(BootRun &run, bool ok, const std::function<void()> &written)
{
    if (ok) {
        if (written)
            written();
        run.pause(InfoPauseMs);
    }
    run.send(CMDResetBaudRate());
    return ok ? InfoResult::Written : InfoResult::Failed;
}
} // namespace

InfoResult writeInfoR3C(UARTSerial &link, const QByteArray &info,
                        const std::function<void()> &written)
{
    BootRun run(link);
    return finish(run, writeLayout10Items(run, info), written);
}

InfoResult writeInfoR1C2C(UARTSerial &link, const QByteArray &info,
                          const std::function<void()> &written)
{
    BootRun run(link);
    if (byteAt(info, 128) == 10) {
        run.pause(InfoPauseMs);
        const bool ok = run.acked(CMDBootFlag(69, 10), 2) && writeLayout10Items(run, info);
        return finish(run, ok, written);
    }
    if (byteAt(info, 136) == 11) {
        const QByteArray frames[] = {CMDBootFlag(133, 11), CMDWriteInfo(5, le32(info, 56)),
                                     CMDWriteInfo(21, le32(info, 8)), CMDVersion(byteAt(info, 0))};
        bool ok = true;
        for (const QByteArray &f : frames) {
            run.pause(InfoPauseMs);
            if (!run.ackedAfterFixedWait(f)) {
                ok = false;
                break;
            }
        }
        return finish(run, ok, written);
    }
    // No layout marker: the file carries no information this bootloader can
    // take. Leave the baud rate as it was before the update and report it.
    return finish(run, false, written);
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
    // The five polls the port scan gives the tool.
    constexpr int ToolCheckPolls = 5;
    return BootRun(link).acked(ToolFrame::CMDCheckTool(), ToolCheckPolls);
}

void releaseBlockWait(UARTSerial &link)
{
    BootRun run(link);
    run.pause(BlockPauseMs);
    // Whatever sum the cut block was announced with, the bytes it already
    // got and the filler will hardly give it; if they do, the bootloader
    // programs a block that the next download erases. Nothing that comes
    // back tells more than the next check does.
    run.send(fillerBlock(BlockSize, 0), ReleaseWaitMs);
    link.drainLine(DrainQuietPolls, DrainMaxPolls);
}

InfoResult writeInfo(UARTSerial &link, BootloaderKind kind, const QByteArray &info,
                     const std::function<void()> &written)
{
    return bootloaderInfo(kind).layout10Only ? writeInfoR3C(link, info, written)
                                             : writeInfoR1C2C(link, info, written);
}

void resetBaudRate(UARTSerial &link)
{
    BootRun(link).send(CMDResetBaudRate());
}

void exitUpdate(UARTSerial &link)
{
    BootRun run(link);
    run.enterPair();
    run.send(CMDExit());
}

} // namespace Bootloader
