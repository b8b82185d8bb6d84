#pragma once

#include <cstdint>
#include <string_view>

#include "platform/handle.h"

namespace varimux::platform {

// Console character attributes, as Windows numbers them.
inline constexpr std::uint16_t foregroundBlue = 0x01;
inline constexpr std::uint16_t foregroundGreen = 0x02;
inline constexpr std::uint16_t foregroundRed = 0x04;
inline constexpr std::uint16_t foregroundIntensity = 0x08;
// The screen's own colours.
inline constexpr std::uint16_t plainText = 0;

// A screen of Varimux's own for debug output, never its standard output;
// noHandle when there is none to be had.
Handle openDebugScreen();
// Writes the text with each of its lines in the colour, which ends with the line. False
// when the screen did not take all of it: a screen nobody reads never makes the writer
// wait.
bool writeDebugScreen(Handle screen, std::string_view text, std::uint16_t attribute);
void closeDebugScreen(Handle screen);

}  // namespace varimux::platform
