// The window group of the desktop program: moving the frameless-feeling
// window by its top strip, its title bar's light or dark look, and the
// system-wide key that brings it forward.
// Outside the desktop program these do nothing.
import { isDesktop, pluginCall } from './native';
import { register, unregister } from './plugins/globalShortcut';

export function startWindowDrag(): void {
  if (!isDesktop()) return;
  pluginCall('window', 'start_dragging').catch(() => {});
}

/** Gives the window's own title bar and menus a light or dark look; null
 * leaves them to the desktop's. */
export function setWindowTheme(theme: 'light' | 'dark' | null): void {
  if (!isDesktop()) return;
  pluginCall('window', 'set_theme', { value: theme }).catch(() => {});
}

export const BRING_FORWARD_SHORTCUT = 'Control+Alt+R';

/** Shows the main window, restores it when minimised and gives it the focus. */
export async function bringWindowForward(): Promise<void> {
  for (const command of ['show', 'unminimize', 'set_focus']) {
    await pluginCall('window', command).catch(() => undefined);
  }
}

// Registrations and removals run one after the other, so a quick remove and
// re-add (a remount) cannot overtake each other on the way to the program.
let shortcutChain: Promise<unknown> = Promise.resolve();

/** Registers the bring-forward shortcut; the returned function removes it.
 * A registration that fails (another program holds the key) is ignored. */
export function registerBringForward(): () => void {
  if (!isDesktop()) return () => {};
  shortcutChain = shortcutChain
    .then(() =>
      register(BRING_FORWARD_SHORTCUT, (event) => {
        if (event.state === 'Pressed') void bringWindowForward();
      }),
    )
    .catch(() => undefined);
  return () => {
    shortcutChain = shortcutChain.then(() => unregister(BRING_FORWARD_SHORTCUT)).catch(() => undefined);
  };
}
