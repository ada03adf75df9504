#pragma once

#include <QtGlobal>

namespace platform {

// The platform-neutral key codes and modifier bits of the shortcut model, as stored in the settings.
// On Linux command is Ctrl, option is Alt, shift is Shift and control is Super.
namespace ModifierFlag {
inline constexpr quint32 command = 1u << 20;
inline constexpr quint32 option = 1u << 19;
inline constexpr quint32 control = 1u << 18;
inline constexpr quint32 shift = 1u << 17;
inline constexpr quint32 all = command | option | control | shift;
} // namespace ModifierFlag

namespace KeyCode {
inline constexpr quint16 a = 0;
inline constexpr quint16 s = 1;
inline constexpr quint16 x = 7;
inline constexpr quint16 c = 8;
inline constexpr quint16 v = 9;
inline constexpr quint16 returnKey = 36;
inline constexpr quint16 tab = 48;
inline constexpr quint16 space = 49;
inline constexpr quint16 deleteKey = 51; // Backspace
inline constexpr quint16 escape = 53;
inline constexpr quint16 command = 55;
inline constexpr quint16 shift = 56;
inline constexpr quint16 capsLock = 57;
inline constexpr quint16 option = 58;
inline constexpr quint16 control = 59;
inline constexpr quint16 leftArrow = 123;
inline constexpr quint16 rightArrow = 124;
inline constexpr quint16 downArrow = 125;
inline constexpr quint16 upArrow = 126;
} // namespace KeyCode

} // namespace platform
