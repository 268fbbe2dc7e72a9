#pragma once

// Message boxes answered and recorded instead of shown.
#include "platform/MessageBox.h"

#include <QList>

#include <functional>

/// Records every message box while it lives. Each box is answered by `answer`
/// when one is set, otherwise with a fixed button; Retry/Cancel boxes that no
/// answer covers are cancelled, so that a fault cannot loop on Retry.
class MessageBoxes {
public:
    using Answer = std::function<int(const patchwell::MessageBoxRequest&)>;

    explicit MessageBoxes(int fixedAnswer = patchwell::vbOK)
    {
        previous_ = patchwell::setMessageBoxHandler([this, fixedAnswer](const patchwell::MessageBoxRequest& request) {
            shown.append(request);
            if (answer)
                return answer(request);
            if (request.buttons() == patchwell::vbRetryCancel)
                return int(patchwell::vbCancel);
            return fixedAnswer;
        });
    }
    ~MessageBoxes() { patchwell::setMessageBoxHandler(previous_); }
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    /// The prompts shown so far, in order.
    QStringList prompts() const
    {
        QStringList result;
        for (const patchwell::MessageBoxRequest& request : shown)
            result.append(request.prompt);
        return result;
    }

    QList<patchwell::MessageBoxRequest> shown;
    Answer answer;

private:
    patchwell::MessageBoxHandler previous_;
};
