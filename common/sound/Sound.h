#pragma once
// The system sounds both programs play, named after the message kinds they go with.
namespace virelo {

enum class TSound {
    Error,       // the system's "hand"
    Warning,     // "exclamation"
    Information, // "asterisk"
    Beep,        // the default beep
};

} // namespace virelo
