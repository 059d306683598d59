/*
 * Defines linked_speech_library as a function that returns a null pointer.
 */
#include "commands/dictation/speech_library.h"

namespace tb {

SpeechLibrary* linked_speech_library() { return nullptr; }

}  // namespace tb
