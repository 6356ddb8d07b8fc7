// The key codes of the queue: what a key a person presses, or a key
// script names, puts in it.
#pragma once

namespace rt {

// Key codes of the queue.
enum Key : int {
  kBackspace = 8,
  kEnter = 13,
  kClear = 12,  // the Delete key clears the number entry
  kEsc = 27,
  kRight = 28,
  kLeft = 29,
  kUp = 30,
  kDown = 31,
  // Every other key pressed to go on: Page Down and Page Up (a presenter
  // remote), Tab, Home, End, Insert, the function keys, the keypad's other
  // keys with NumLock off. A control code no other key sends, below "-" so the
  // number entry ignores it as it ignores letters, and no routine compares
  // a key with it: it only ends a wait.
  kGoOn = 14,
};
// Code that stands for the window being closed in a key queue.
constexpr int kCloseEvent = -2;

}  // namespace rt
