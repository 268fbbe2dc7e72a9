#pragma once

#include "platform/Result.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

/// The assistant: an animated wizard character that shows itself beside the main
/// window, plays animations and speaks. AssistantControl stands where the wizard
/// keeps its assistant control (`Agent1`); AssistantCharacter is one loaded
/// character (`objMerlin`).
///
/// Every request returns at once. The character carries out its requests one
/// after the other in the order issued; Visible() stays true until a queued
/// Hide() has run, so a caller that waits for Visible() to turn false waits until
/// everything issued before the Hide() is done. StopAll() drops what is queued,
/// so a following Hide() takes effect promptly.
///
/// The user can hurry him: a click on the character or on his balloon ends
/// what he is saying or doing at once and drops what he was asked to do before
/// his next queued Hide(), which then runs. A caller that waits for Visible()
/// to turn false goes on as when he has finished.
namespace patchwell {

namespace assistant {
struct CharacterModel;
}

class AssistantCharacter;

/// One request issued to a character (a Show, Play, Speak, MoveTo or Hide), to
/// be named when it is stopped. A default one names no request.
struct AssistantRequest {
    quint64 id = 0;
};

class AssistantControl : public QObject {
    Q_OBJECT
public:
    explicit AssistantControl(QObject* parent = nullptr);
    ~AssistantControl() override;

    /// Loads the character `name` from its character file. A failure carries a
    /// sentence that the wizard can show.
    Result<void> LoadCharacter(const QString& name, const QString& file);

    /// The loaded character of that name (any letter case), or nullptr.
    AssistantCharacter* Character(const QString& name) const;

    /// Gives every character, loaded now or later, the areas that its speech
    /// balloon leaves free (see AssistantCharacter::SetBalloonKeepClear).
    void SetBalloonKeepClear(std::function<QList<QRect>()> areas);

    /// How fast animations, glides and speech run: 1 is the natural pace, 0 makes
    /// them near-instant. The default comes from the environment variable
    /// PATCHWELL_ASSISTANT_PACE (a number; unset means 1).
    static void SetPace(double factor);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class AssistantCharacter : public QObject {
    Q_OBJECT
public:
    ~AssistantCharacter() override;

    /// The character's left and top edge in screen pixels (its window's corner).
    /// Setting them moves the character at once, as near to that place as keeps
    /// its window wholly on the screen; reading them gives where it is now, also
    /// during a glide.
    int Left() const;
    int Top() const;
    void SetLeft(int left);
    void SetTop(int top);

    /// Queue the character's appearing (with its animation) and disappearing.
    /// Every request returns the request it queued.
    AssistantRequest Show();
    AssistantRequest Hide();
    /// Plays the named animation (any letter case); an unknown name is ignored
    /// and the queue goes on, and so is any animation while the character is hidden.
    /// A looping animation ("Searching") repeats until it is stopped or
    /// another request waits behind it.
    AssistantRequest Play(const QString& animation);
    /// Prepares an animation (type "Animation") so that it plays without delay.
    /// A loaded character already holds all of its animations, so there is
    /// nothing to fetch: this does nothing and is not queued.
    void Get(const QString& type, const QString& name);
    /// Shows `text` in a speech balloon beside the character, a word at a time,
    /// and speaks it where a voice is installed.
    AssistantRequest Speak(const QString& text);
    /// Glides to (x, y), screen pixels, at the default speed (a hidden
    /// character moves there at once).
    AssistantRequest MoveTo(int x, int y);
    /// Ends `request`: at once if it is running, and if it still waits it is
    /// dropped and never runs. A request that is done is left alone, and so is
    /// whatever else runs or waits: the queue goes on.
    void Stop(const AssistantRequest& request);
    /// Ends the request now running and drops every queued one.
    void StopAll();

    /// Gives the areas on the screen (screen pixels, asked each time a speech
    /// begins) that the speech balloon leaves free where the screen has room:
    /// a window's heading and the buttons that the speech names.
    void SetBalloonKeepClear(std::function<QList<QRect>()> areas);

    /// True from Show() being issued until a queued Hide() has been carried out.
    bool Visible() const;

signals:
    /// Emitted when Visible() changes.
    void visibleChanged(bool visible);
    /// For tools and tests: a request begins or ends being carried out. It is
    /// named "Show", "Hide", "Play Greet", "Speak" or "MoveTo 352,142".
    void requestStarted(const QString& request);
    void requestFinished(const QString& request);

private:
    friend class AssistantControl;
    AssistantCharacter(std::shared_ptr<const assistant::CharacterModel> model, QObject* parent);
    void updateVisible();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace patchwell
