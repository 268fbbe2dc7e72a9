/*
 * Drives the assistant character through a fixed script and saves screenshots through `Tour`,
 * failing the tour wherever the character or its speech balloon misbehaves. `run` loads the
 * character file twice. It reads the model itself, for poster times and frame sheets, and it also
 * loads the file into an `AssistantControl`, which plays the character. The character's
 * `requestStarted` and `requestFinished` signals feed a `Watcher`. Each step issues a request, and
 * `photograph` waits for it to start and shoots after a delay. `waitFinished` then waits for it to
 * end and empties the finished list, so the next wait sees only later requests.
 */
#include "AssistantTour.h"

#include "Backdrop.h"
#include "Tour.h"

#include "assistant/Assistant.h"
#include "assistant/AssistantPlacement.h"
#include "assistant/CharacterLoader.h"
#include "assistant/CharacterModel.h"
#include "assistant/CharacterSheet.h"
#include "assistant/CharacterWindow.h"
#include "assistant/SpeechBalloon.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <memory>

using namespace patchwell;

namespace {

/// The animations the wizard plays, in the order the tour shows them.
const char* const kAnimations[] = {"Greet",        "RestPose", "GestureDown", "Read",
                                   "Congratulate", "DoMagic1", "Searching",   "Gesturing"};

// Longer than 60 characters, so `speak` also takes its part-way "-reveal" shot for this line.
const QString kLongLine = QStringLiteral(
    "I'm your Quorvane Update Wizard. I will check the Internet for any updates to Quorvane . . .  "
    "You must have a connection to the Internet configured and working to retrieve any updates properly.");

/// Follows what the character is doing through its request signals.
struct Watcher {
    // The name of the request that started last; it is cleared only when that same request
    // finishes.
    QString running;
    // Every request that has finished since the last `waitFinished`, in the order they finished.
    QStringList finished;
};

class AssistantTour {
public:
    explicit AssistantTour(Tour& tour)
        : tour_(tour)
    {}

    void run()
    {
        AssistantControl::SetPace(1);
        const QString file = PATCHWELL_CHARACTER_FILE;
        // The tour keeps its own copy of the model, separate from the control, for `poster` and
        // for the frame sheets at the end.
        auto loaded = assistant::loadCharacterFile(file);
        if (!loaded) {
            tour_.fail(loaded.reason());
            return;
        }
        model_ = loaded.take();
        if (const Result<void> character = control_.LoadCharacter("Merlin", file); !character) {
            tour_.fail(character.reason());
            return;
        }
        merlin_ = control_.Character("Merlin");
        QObject::connect(merlin_, &AssistantCharacter::requestStarted,
                         [this](const QString& r) { watch_.running = r; });
        QObject::connect(merlin_, &AssistantCharacter::requestFinished, [this](const QString& r) {
            watch_.finished.append(r);
            // A request that finishes late does not clear the name of a newer one that has already
            // started.
            if (watch_.running == r)
                watch_.running.clear();
        });

        // The wizard's window is 462 x 276 inside its frame, centred on the screen.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The window is centred by subtracting half the outer size from the screen centre. For
        // example, on a 1024 x 768 screen at the origin, left = 512 - 234 = 278 and top = 384 -
        // 151 = 233.
        const QSize outer(468, 302);
        const QRect window(screen.center() - QPoint(outer.width() / 2, outer.height() / 2), outer);
        backdrop_.setStandIn(window, "Quorvane Patchwell (a stand-in for the wizard's window)");
        backdrop_.show();
        tour_.settle(backdrop_);

        // Pixels are converted to twips at 15 per pixel, so a left of 278 pixels becomes 4170
        // twips.
        const double leftTwips = window.left() * 15.0;
        const double topTwips = window.top() * 15.0;
        merlin_->SetLeft(AssistantLeft(leftTwips));
        merlin_->SetTop(AssistantTop(topTwips));

        merlin_->Show();
        photograph("Show", "assistant-Show", poster("Show"));
        waitFinished("Show");
        tour_.wait(400);
        tour_.shot("assistant-Idle");

        for (const char* name : kAnimations) {
            const AssistantRequest play = merlin_->Play(name);
            photograph(QString("Play ") + name, QString("assistant-") + name, poster(name));
            // Without `Stop`, this animation never ends, and `waitFinished` would only give up
            // after 60 seconds.
            if (QString(name) == "Searching") { // it searches until stopped
                tour_.wait(1200);
                merlin_->Stop(play);
            }
            waitFinished(QString("Play ") + name);
            tour_.wait(250);
        }

        speak(kLongLine, "assistant-Speak");

        // The greeting's place: 78 pixels left of and 33 above the window's corner,
        // or as near as keeps him on a small screen.
        const QPoint corner(AssistantLeft(leftTwips, 0), AssistantTop(topTwips, 0));
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected end point is clamped only against the available area's left and top edges.
        const QPoint reached(std::max(corner.x(), free.left()), std::max(corner.y(), free.top()));
        merlin_->MoveTo(corner.x(), corner.y());
        photograph(QString("MoveTo %1,%2").arg(corner.x()).arg(corner.y()), "assistant-MoveTo", 450);
        waitFinished("MoveTo");
        if (merlin_->Left() != reached.x() || merlin_->Top() != reached.y())
            tour_.fail(QString("MoveTo ended at %1,%2").arg(merlin_->Left()).arg(merlin_->Top()));
        speak("Good Afternoon! . .", "assistant-Speak-greeting");

        // At the screen's top-left corner the balloon must still find room.
        merlin_->MoveTo(-40, -30);
        waitFinished("MoveTo");
        speak("Click Next to Continue . . .", "assistant-Speak-screen-corner");
        merlin_->MoveTo(AssistantLeft(leftTwips), AssistantTop(topTwips));
        waitFinished("MoveTo");

        merlin_->Hide();
        photograph("Hide", "assistant-Hide", poster("Hide"));
        waitFinished("Hide");
        // `Visible` may lag behind the end of the Hide request, so the check polls for up to 2
        // seconds.
        if (!tour_.waitUntil([this] { return !merlin_->Visible(); }, 2000))
            tour_.fail("the character still reports itself visible after Hide");
        tour_.shot("assistant-Hidden");

        for (const auto& a : model_->animations)
            tour_.save("assistant-sheet-" + a.name, assistant::animationSheet(*model_, a.name, 8));
    }

private:
    // Returns 0 for an animation the model lacks, so its shot is taken as soon as the request
    // starts.
    double poster(const QString& animation) const
    {
        const assistant::Animation* a = model_->animation(animation);
        return a ? a->poster : 0;
    }

    /// Waits for `request` to start, then `atMs` more, then saves the screen.
    void photograph(const QString& request, const QString& name, double atMs)
    {
        // A request counts as started if the running name begins with `request`, or if exactly
        // that name has already finished; a short request can be over before the first poll.
        if (!tour_.waitUntil([&] { return watch_.running.startsWith(request) || watch_.finished.contains(request); },
                             20000)) {
            tour_.fail(request + " never started");
            return;
        }
        tour_.wait(int(atMs));
        tour_.shot(name);
        checkOnScreen(name);
    }

    void waitFinished(const QString& request)
    {
        // Finished names are matched by prefix, so "Play Searching" also satisfies "Play Search".
        // The list is cleared even after a timeout.
        if (!tour_.waitUntil(
                [&] {
                    return std::any_of(watch_.finished.begin(), watch_.finished.end(),
                                       [&](const QString& r) { return r.startsWith(request); });
                },
                60000))
            tour_.fail(request + " never finished");
        watch_.finished.clear();
    }

    /// Speaks `text`, photographing the balloon part-way and when it is all shown.
    void speak(const QString& text, const QString& name)
    {
        merlin_->Speak(text);
        auto* balloon = findBalloon();
        if (!balloon) {
            tour_.fail("no speech balloon");
            return;
        }
        // The text must be more than a third revealed; a 30-character text needs 11 characters.
        // The part-way shot is taken only for texts over 60 characters.
        if (!tour_.waitUntil([&] { return balloon->isVisible() && balloon->revealedText().size() > text.size() / 3; },
                             20000))
            tour_.fail("the balloon did not show the words");
        else if (text.size() > 60)
            tour_.shot(name + "-reveal");
        // The finished balloon is compared with the trimmed text, so surrounding spaces in `text`
        // do not stop the match.
        if (!tour_.waitUntil([&] { return balloon->revealedText() == text.trimmed(); }, 60000))
            tour_.fail("the balloon did not show all of: " + text);
        tour_.shot(name);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The balloon is checked against the whole screen, while the character is checked against
        // the available area in `checkOnScreen`.
        if (!screen.contains(balloon->geometry()))
            tour_.fail(name + ": the balloon leaves the screen");
        if (balloon->shapeRatio() != balloon->devicePixelRatioF())
            tour_.fail(name + ": the balloon is not shaped for the screen's pixel ratio");
        waitFinished("Speak");
    }

    void checkOnScreen(const QString& name)
    {
        // The window is found by its object name and visibility. The `static_cast` below relies on
        // that name belonging only to a `CharacterWindow`.
        const auto windows = QApplication::topLevelWidgets();
        const auto found = std::find_if(windows.begin(), windows.end(), [](const QWidget* w) {
            return w->objectName() == "assistantCharacter" && w->isVisible();
        });
        if (found == windows.end()) {
            tour_.fail(name + ": the character's window is not shown");
            return;
        }
        const auto* window = static_cast<const assistant::CharacterWindow*>(*found);
        if (window->frame().devicePixelRatio() != window->devicePixelRatioF())
            tour_.fail(name + ": the character is not drawn at the screen's pixel ratio");
        const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
        // The character's rectangle is built from its reported `Left` and `Top` and its window's
        // size.
        if (!free.contains(QRect(QPoint(merlin_->Left(), merlin_->Top()), window->size())))
            tour_.fail(name + ": the character leaves the screen");
    }

    assistant::SpeechBalloon* findBalloon() const
    {
        // Returns the first top-level `SpeechBalloon`, or null when none exists yet.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* balloon = qobject_cast<assistant::SpeechBalloon*>(w))
                return balloon;
        return nullptr;
    }

    Tour& tour_;
    Backdrop backdrop_;
    AssistantControl control_;
    AssistantCharacter* merlin_ = nullptr;
    std::shared_ptr<const assistant::CharacterModel> model_;
    Watcher watch_;
};

} // namespace

// The tour object lives only for this call, so its backdrop and control are destroyed when the run
// ends.
void runAssistantTour(Tour& tour)
{
    AssistantTour(tour).run();
}
