// The global-shortcut plug-in: system-wide key chords such as "Control+Alt+R".
// The program sends the event "global-shortcut" {shortcut, state} for each
// press and release of a registered chord.
import { listen, pluginCall } from '../native';

export interface ShortcutEvent {
  shortcut: string;
  state: 'Pressed' | 'Released';
}

const stops = new Map<string, () => void>();

/** Registers the chord and calls `handler` for its events until unregistered. */
export async function register(shortcut: string, handler: (event: ShortcutEvent) => void): Promise<void> {
  await pluginCall('global-shortcut', 'register', { shortcut });
  stops.get(shortcut)?.();
  const stop = await listen<ShortcutEvent>('global-shortcut', (event) => {
    if (event.shortcut === shortcut) handler(event);
  });
  stops.set(shortcut, stop);
}

export async function unregister(shortcut: string): Promise<void> {
  stops.get(shortcut)?.();
  stops.delete(shortcut);
  await pluginCall('global-shortcut', 'unregister', { shortcut });
}
