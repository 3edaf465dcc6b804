// The native pictures of the menu and the set-up screen over a whole cycle of the menu cursor's
// pulse (60 retraces), one of which a screen the page shows in real time must equal.
import { nativeScreens } from './native.mjs';

const kCycle = 60;

export function menuScreens() {
  return nativeScreens('', 600, kCycle);
}

// The menu with the cursor moved down to "setup".
export function menuOnSetupScreens() {
  return nativeScreens('620:Down', 680, kCycle);
}

export function setupScreens() {
  return nativeScreens('620:Down 640:Enter', 700, kCycle);
}
