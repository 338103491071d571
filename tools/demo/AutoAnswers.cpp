#include "demo/AutoAnswers.h"

#include "platform/Platform.h"

namespace demo {

ModalStandIn AutoAnswers(bool dateAnswer) {
    return [dateAnswer](const ModalRequest& request) -> std::optional<bool> {
        switch (request.kind) {
            case ModalRequest::Kind::Box:
                platform::Trace("automatic answer OK to box [" + request.caption +
                                "]: " + request.text);
                return true;
            case ModalRequest::Kind::Question:
                platform::Trace("automatic answer Yes to the question: " + request.text);
                return true;
            case ModalRequest::Kind::DateQuestion:
                platform::Trace(std::string("automatic answer ") + (dateAnswer ? "OK" : "Cancel") +
                                " to the date question: " + request.text);
                return dateAnswer;
        }
        return std::nullopt;
    };
}

}  // namespace demo
