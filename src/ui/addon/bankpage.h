#pragma once
// The common ground of the add-on window's memory-bank pages: a table of
// catalogue items with their widgets and workers, and one way to start an
// item's read or write and to show its report.

#include "core/addon/bankitems.h"
#include "core/addon/bankthread.h"
#include "core/common/latestworker.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

class Prompts;
class QLabel;
class QPushButton;
class QWidget;
class UARTSerial;
class windowaddonfunctions;

// A bank page over the window's shared form. The window forwards its button
// slots to read() and write() and its worker report slots to report(); the
// texts, widths and entry rules come from the item catalogue.
class BankPage : public QObject
{
    Q_OBJECT
public:
    // The window's slot that receives a worker's report and hands it back here.
    using Report = void (windowaddonfunctions::*)(int);

    void read(int bank, const char *key);
    void write(int bank, const char *key);
    // A report of the latest worker of a row is shown once; a stale one is dropped.
    void report(const QObject *sender, int result);
    // Stops every worker of the page; its buttons are usable again afterwards.
    void stop();

protected:
    // The widgets of the form the page needs besides its rows.
    struct Frame
    {
        windowaddonfunctions &window;
        QWidget *page;  // the tab, whose buttons stop() enables
        QLabel *status; // the window's status label
        UARTSerial &link;
        Prompts &prompts;
    };

    // One kind of operation of a row: the latest worker and whether its report is still due.
    struct Job
    {
        Report report = nullptr;
        // The holder of the latest worker: the job's own, or one the window keeps.
        LatestWorker<BankThread> own;
        LatestWorker<BankThread> *held = &own;
        bool awaited = false;

        LatestWorker<BankThread> &worker() const { return *held; }
    };

    // One catalogue item on the page. An item without workers is read and
    // written in the window's thread.
    struct Row
    {
        const BankItem &item;
        QWidget *field;               // a QLineEdit, or a QTextEdit for a text item
        QList<QPushButton *> buttons; // disabled while an operation of the row runs
        std::function<BankThread *()> makeReader;
        std::function<BankThread *(quint64)> makeNumberWriter;
        std::function<BankThread *(const QByteArray &)> makeBytesWriter;
        Job read;
        Job write;
    };

    explicit BankPage(const Frame &frame);

    // Adds the row of catalogue item (bank, key). Reader and Writer are its
    // workers, reporting to the window's slots given; without them the item is
    // read or written in the window's thread. A Writer takes the entered
    // number, or the bytes of a text block. The workers are the page's
    // children, so they stay in the window's object tree until stop().
    // `readHolder`, when given, is where the window keeps the latest reader;
    // it must outlive the page's use of it (a member of the window).
    template<class Reader = void, class Writer = void>
    void add(int bank, const char *key, QWidget *field, const QList<QPushButton *> &buttons,
             Report readReport = nullptr, Report writeReport = nullptr,
             LatestWorker<BankThread> *readHolder = nullptr)
    {
        Row &row = addRow(bank, key, field, buttons);
        if constexpr (!std::is_void_v<Reader>) {
            row.read.report = readReport;
            if (readHolder)
                row.read.held = readHolder;
            row.makeReader = [this]() -> BankThread * { return new Reader(m_frame.link, this); };
        }
        if constexpr (std::is_constructible_v<Writer, UARTSerial &, quint64>) {
            row.write.report = writeReport;
            row.makeNumberWriter = [this](quint64 value) -> BankThread * {
                return new Writer(m_frame.link, value, this);
            };
        } else if constexpr (!std::is_void_v<Writer>) {
            row.write.report = writeReport;
            row.makeBytesWriter = [this](const QByteArray &block) -> BankThread * {
                return new Writer(m_frame.link, block, this);
            };
        }
    }

private:
    Row &addRow(int bank, const char *key, QWidget *field,
                const QList<QPushButton *> &buttons);
    Row &row(int bank, const char *key);
    void showStatus(const QString &text);
    void notice(const QString &text, bool inBox);
    void setButtons(const Row &row, bool enable);
    // True while the job's report is still to come; the press is answered by the job under way.
    bool busy(const Job &job, const char *progress);
    // Shows the progress text, if the item has one, names the frames of the
    // operation in the communication log, and disables the row's buttons.
    void begin(const Row &row, const BankTexts &texts);
    void launch(Job &job, BankThread *fresh);
    bool takeNumber(const Row &row, quint64 *value);

    void readByte(Row &row);
    void writeByte(Row &row);
    void writeNumber(Row &row);
    void writeText(Row &row);
    void showRead(Row &row, BankThread *worker, int result);

    Frame m_frame;
    std::vector<std::unique_ptr<Row>> m_rows;
};
