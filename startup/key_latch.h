// The keyboard latch: an int 9 handler that keeps the last raw scan code in
// Data().startup.keyLatch.lastScanCode and the held state of up to eight watched keys.
#pragma once

#include <cstdint>

// Saves the current int 9 vector and installs KeyboardHandler. Not to be called twice without
// UnhookKeyboard in between: the second call would save KeyboardHandler itself.
void HookKeyboard();
// Puts back the vector that HookKeyboard saved.
void UnhookKeyboard();
// The int 9 handler: reads port 60h into lastScanCode, updates watchedMask, sends the EOI.
uint32_t KeyboardHandler(uint32_t);
