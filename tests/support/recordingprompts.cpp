/*
 * Notes the decline choice and default flag of each question, then leaves the answer to the queue
 * in QueuedPrompts.
 */
#include "support/recordingprompts.h"

bool RecordingPrompts::question(QWidget *parent, const QString &title, const QString &text,
                                Decline decline, bool yesIsDefault)
{
    asked.append({decline, yesIsDefault});
    return QueuedPrompts::question(parent, title, text, decline, yesIsDefault);
}

QStringList RecordingPrompts::questions() const
{
    return shownTexts(Kind::Question);
}
