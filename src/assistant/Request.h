#pragma once

#include <QPoint>
#include <QString>

namespace patchwell::assistant {

/// One thing the character was asked to do, waiting in its queue or being done.
struct Request {
    enum class Kind { Show, Hide, Play, Speak, MoveTo };

    quint64 id = 0;
    Kind kind = Kind::Show;
    QString text;  // the animation for Play, the words for Speak
    QPoint target; // for MoveTo, screen pixels

    /// "Show", "Hide", "Play Greet", "Speak", "MoveTo 352,142".
    QString describe() const
    {
        switch (kind) {
        case Kind::Show:
            return QStringLiteral("Show");
        case Kind::Hide:
            return QStringLiteral("Hide");
        case Kind::Play:
            return QStringLiteral("Play ") + text;
        case Kind::Speak:
            return QStringLiteral("Speak");
        case Kind::MoveTo:
            return QStringLiteral("MoveTo %1,%2").arg(target.x()).arg(target.y());
        }
        return {};
    }
};

/// Carries out requests for a RequestQueue, one at a time.
class RequestPerformer {
public:
    virtual ~RequestPerformer() = default;
    /// Starts `request`; reports it finished through RequestQueue::finished, at
    /// once or later.
    virtual void perform(const Request& request) = 0;
    /// Ends the running request now, leaving the character in a settled state.
    /// The request is then finished and must not be reported again.
    virtual void interrupt() = 0;
};

} // namespace patchwell::assistant
