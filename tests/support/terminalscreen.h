#pragma once
// A small model of a terminal screen, enough to read what a program that
// redraws lines in place leaves on it: printable text with the wrap at the
// last column, CR, LF (as a terminal's line discipline sends it: to the start
// of the next line), scrolling at the foot, the cursor moves up and down,
// erasing a line or the rest of the screen. Colours are ignored.

#include <QString>
#include <QStringList>

class TerminalScreen
{
public:
    TerminalScreen(int columns, int rows)
        : m_columns(columns), m_rows(rows)
    {
        for (int r = 0; r < rows; ++r)
            m_screen << QString(columns, QLatin1Char(' '));
    }

    void feed(const QString &text)
    {
        for (int i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            if (ch == QLatin1Char('\x1b') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
                int j = i + 2;
                QString params;
                while (j < text.size() && (text.at(j).isDigit() || text.at(j) == QLatin1Char(';')))
                    params += text.at(j++);
                if (j < text.size())
                    control(text.at(j).toLatin1(), params);
                i = j;
            } else if (ch == QLatin1Char('\n')) {
                lineFeed();
                m_column = 0;
            } else if (ch == QLatin1Char('\r')) {
                m_column = 0;
                m_pendingWrap = false;
            } else if (ch.unicode() >= 0x20) {
                if (m_pendingWrap) {
                    lineFeed();
                    m_column = 0;
                }
                m_screen[m_row][m_column] = ch;
                if (m_column == m_columns - 1)
                    m_pendingWrap = true;
                else
                    ++m_column;
            }
        }
    }

    // The screen's rows, trailing blanks dropped.
    QStringList lines() const
    {
        QStringList out;
        for (const QString &row : m_screen) {
            QString r = row;
            while (r.endsWith(QLatin1Char(' ')))
                r.chop(1);
            out << r;
        }
        return out;
    }
    int cursorRow() const { return m_row; }

private:
    void lineFeed()
    {
        m_pendingWrap = false;
        if (m_row == m_rows - 1) {
            m_screen.removeFirst();
            m_screen.append(QString(m_columns, QLatin1Char(' ')));
        } else {
            ++m_row;
        }
    }

    void control(char final, const QString &params)
    {
        const int n = qMax(1, params.toInt());
        m_pendingWrap = false;
        switch (final) {
        case 'A':
            m_row = qMax(0, m_row - n);
            break;
        case 'B':
            m_row = qMin(m_rows - 1, m_row + n);
            break;
        case 'K':  // 2K: the whole line
            m_screen[m_row] = QString(m_columns, QLatin1Char(' '));
            break;
        case 'J':  // J: from the cursor to the end of the screen
            m_screen[m_row].replace(m_column, m_columns - m_column,
                                    QString(m_columns - m_column, QLatin1Char(' ')));
            for (int r = m_row + 1; r < m_rows; ++r)
                m_screen[r] = QString(m_columns, QLatin1Char(' '));
            break;
        default:  // colours
            break;
        }
    }

    int m_columns;
    int m_rows;
    QStringList m_screen;
    int m_row = 0;
    int m_column = 0;
    bool m_pendingWrap = false;
};
