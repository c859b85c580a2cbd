#pragma once
// The common ground of the add-on window's memory-bank pages: the rows of the
// item table bound to the form's widgets, and one way to start an item's read
// or write, by the generic workers, and to show its report.

#include "core/addon/bankitems.h"
#include "core/addon/bankthread.h"
#include "core/common/latestworker.h"

#include <QList>
#include <QObject>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class Prompts;
class QLabel;
class QPushButton;
class QWidget;
class UARTSerial;
class windowaddonfunctions;

// A bank page over the window's shared form: the rows of the item table in
// its banks, bound to the widgets each row names. The page connects the rows'
// buttons to read() and write() and receives its workers' reports; the
// texts, widths and entry rules come from the rows.
class BankPage : public QObject
{
    Q_OBJECT
public:
    // Reads or writes row `Index` (BankItems::index(bank, key)) as its buttons do.
    template<int Index>
    void read()
    {
        read(BankItems::Table[Index]);
    }
    template<int Index>
    void write()
    {
        write(BankItems::Table[Index]);
    }
    // A report of the latest worker of a row is shown once; a stale one is dropped.
    void report(const QObject *sender, int result);
    // Stops every worker of the page; its buttons are usable again afterwards.
    void stop();

protected:
    // The widgets of the form the page needs besides its rows.
    struct Frame
    {
        windowaddonfunctions &window;
        QWidget *page;  // the tab, holding the rows' widgets, whose buttons stop() enables
        QLabel *status; // the window's status label
        UARTSerial &link;
        Prompts &prompts;
    };

    // Binds every row of the given banks that names its widgets. The workers
    // are the page's children, so they stay in the window's object tree
    // until stop().
    BankPage(const Frame &frame, std::initializer_list<int> banks);

    // Reads the row of `Reader`, a named item worker (core/addon/bankitemthreads.h),
    // with that worker instead of the generic one, and keeps the latest in
    // `holder`; `holder` must outlive the page's use of it (a member of the window).
    template<class Reader>
    void readWith(LatestWorker<BankThread> *holder)
    {
        readWith(BankItems::Table[Reader::Row], holder,
                 [this]() -> BankThread * { return new Reader(m_frame.link, this); });
    }

private slots:
    void workerReported(int result);

private:
    // One kind of operation of a row: the latest worker and whether its report is still due.
    struct Job
    {
        // The holder of the latest worker: the job's own, or one the window keeps.
        LatestWorker<BankThread> own;
        LatestWorker<BankThread> *held = &own;
        bool awaited = false;

        LatestWorker<BankThread> &worker() const { return *held; }
    };

    // One item on the page. An item of a single byte is read and written in
    // the window's thread, a longer one by a generic worker.
    struct Row
    {
        const BankItem &item;
        QWidget *field;               // a QLineEdit, or a QTextEdit for a text item
        QList<QPushButton *> buttons; // disabled while an operation of the row runs
        std::function<BankThread *()> makeReader; // a named worker; null for the generic one
        Job read;
        Job write;
    };

    void addRow(const BankItem &item);
    Row *row(const BankItem &item);
    void read(const BankItem &item);
    void write(const BankItem &item);
    void readWith(const BankItem &item, LatestWorker<BankThread> *holder,
                  std::function<BankThread *()> makeReader);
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
    void readByWorker(Row &row);
    void writeByte(Row &row);
    void writeNumber(Row &row);
    void writeText(Row &row);
    void showRead(Row &row, BankThread *worker, int result);

    Frame m_frame;
    std::vector<std::unique_ptr<Row>> m_rows;
};
