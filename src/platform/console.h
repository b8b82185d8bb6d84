#pragma once

#include <string_view>

#include "platform/handle.h"

namespace varimux::platform {

// The colours debug text is written in; plain is the screen's own.
enum class ScreenColour { plain, brightBlue, brightRed, brightGreen, brightYellow };

// A screen of Varimux's own for debug output, never its standard output;
// noHandle when there is none to be had.
Handle openDebugScreen();
// Writes the text with each of its lines in the colour, which ends with the line. False
// when the screen did not take all of it: a screen nobody reads never makes the writer
// wait.
bool writeDebugScreen(Handle screen, std::string_view text, ScreenColour colour);
void closeDebugScreen(Handle screen);

}  // namespace varimux::platform
