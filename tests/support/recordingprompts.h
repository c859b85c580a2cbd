#pragma once

#include "support/queuedprompts.h"

// Queued answers, and how each question was put.
class RecordingPrompts : public QueuedPrompts
{
public:
    struct Asked
    {
        Decline decline;
        bool yesIsDefault;
    };
    QList<Asked> asked;

    bool question(QWidget *parent, const QString &title, const QString &text, Decline decline,
                  bool yesIsDefault) override;
    // The texts of the questions shown, in order.
    QStringList questions() const;
};
