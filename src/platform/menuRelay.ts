// Native menu clicks arrive as the program event "menu-action" carrying the
// item id; the page re-dispatches each one as the window event "app-menu" so
// that whichever component is mounted can act on it without knowing the
// native door.
import { isDesktop, listen } from './native';

export const appMenuEvent = 'app-menu';

/** Starts relaying; resolves once subscribed, to the function that stops it. */
export async function relayMenuActions(): Promise<() => void> {
  if (!isDesktop()) return () => {};
  try {
    return await listen<unknown>('menu-action', (id) => {
      window.dispatchEvent(new CustomEvent(appMenuEvent, { detail: id }));
    });
  } catch {
    // Without the subscription the menu bar is inert; the page still works.
    return () => {};
  }
}

/** Subscribes to relayed menu ids; returns the unsubscribe function. */
export function onAppMenu(handler: (id: string) => void): () => void {
  const listener = (event: Event) => {
    const id = (event as CustomEvent<unknown>).detail;
    if (typeof id === 'string') handler(id);
  };
  window.addEventListener(appMenuEvent, listener);
  return () => window.removeEventListener(appMenuEvent, listener);
}
