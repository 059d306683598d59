// Persistence of interface settings: JSON values in page storage (read
// synchronously when the store is made) mirrored into the desktop program's
// settings.json, from which page storage is restored after it was lost.
// Nothing here ever throws: unavailable or full storage, values that are not
// JSON and failing mirror writes fall back to defaults or are dropped.
import { isDesktop } from '../platform/native';
import { openStore, type KeyValueStore } from '../platform/plugins/store';

/** Flags stored as the bare text 1, not as JSON. */
export const BARE_FLAG_KEYS = ['tb-secrets-migration-v1', 'tb-vault-active'] as const;

/** Persisted keys that are mirrored into settings.json, in table order. */
export const MIRRORED_KEYS = [
  'tb-theme', 'tb-theme-name', 'tb-sidebar', 'tb-canvas-layout', 'tb-show-annotations', 'tb-translucent-window',
  'tb-workspace-vibrancy', 'tb-tahoe-corners', 'tb-ai-consent', 'tb-ai-provider', 'tb-ai-settings',
  'tb-library', 'tb-library-folders', 'tb-library-search', 'tb-selected-flavors', 'tb-selected-folder', 'tb-selected-tag',
  'tb-dictation-language-mode', 'tb-dictation-language-code', 'tb-active-panel', 'tb-panel-widths', 'tb-locale',
  'tb-selected-id', 'tb-test-text', 'tb-replace-blocks', 'tb-replace-pattern',
] as const;

/** The keys start-up restores from settings.json when page storage lacks them. */
export function hydrationKeys(): string[] {
  return [...MIRRORED_KEYS, ...BARE_FLAG_KEYS];
}

function storage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

export function readRaw(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeRaw(key: string, text: string): void {
  try {
    storage()?.setItem(key, text);
  } catch {
    /* full or unavailable: dropped */
  }
}

export function removeRaw(key: string): void {
  try {
    storage()?.removeItem(key);
  } catch {
    /* dropped */
  }
}

/**
 * The stored JSON value, else the default. `accept` rejects values of the
 * wrong shape (a damaged or foreign value), which then also give the default.
 */
export function readPersisted<T>(key: string, fallback: T, accept?: (value: unknown) => boolean): T {
  const raw = readRaw(key);
  if (raw === null || raw === '') return fallback;
  try {
    const value: unknown = JSON.parse(raw);
    if (accept && !accept(value)) return fallback;
    return value as T;
  } catch {
    return fallback;
  }
}

let settingsStore: KeyValueStore | null = null;

function settings(): KeyValueStore {
  settingsStore ??= openStore('settings.json');
  return settingsStore;
}

/** Resolves when the mirror write has finished (or failed); callers need not wait. */
export function mirrorToSettings(key: string, value: unknown): Promise<void> {
  if (!isDesktop()) return Promise.resolve();
  try {
    const s = settings();
    return s.set(key, value).then(() => s.save()).catch(() => undefined);
  } catch {
    return Promise.resolve();
  }
}

export function writePersistedNow(key: string, value: unknown): void {
  try {
    writeRaw(key, JSON.stringify(value));
    void mirrorToSettings(key, value);
  } catch {
    /* ignored */
  }
}

type IdleWindow = { requestIdleCallback?: (cb: () => void, opts?: { timeout: number }) => number };

/** Each call schedules its own write of its own value; calls are not merged. */
export function writePersistedIdle(key: string, value: unknown): void {
  const run = (): void => writePersistedNow(key, value);
  const w = (typeof window !== 'undefined' ? window : undefined) as IdleWindow | undefined;
  if (w && typeof w.requestIdleCallback === 'function') w.requestIdleCallback(run, { timeout: 2000 });
  else setTimeout(run, 0);
}

/** Writes one of the bare flags (text 1) to page storage and the mirror. */
export function writeBareFlag(key: (typeof BARE_FLAG_KEYS)[number]): void {
  writeRaw(key, '1');
  void mirrorToSettings(key, '1');
}

export async function readFromSettings<T>(key: string, fallback: T): Promise<T> {
  if (!isDesktop()) return fallback;
  const value = await settings().get<T>(key);
  return value === undefined ? fallback : value;
}

/** Copies keys missing from page storage back from settings.json; returns those restored. */
export async function hydrateFromSettings(keys: readonly string[]): Promise<string[]> {
  const restored: string[] = [];
  if (!isDesktop()) return restored;
  for (const key of keys) {
    if (readRaw(key) !== null) continue;
    let value: unknown;
    try {
      value = await readFromSettings<unknown>(key, undefined);
    } catch {
      continue;
    }
    if (value === null || value === undefined) continue;
    const bare = (BARE_FLAG_KEYS as readonly string[]).includes(key);
    writeRaw(key, bare ? String(value) : JSON.stringify(value));
    restored.push(key);
  }
  return restored;
}

/** Forgets the opened settings store (tests install a new native fake). */
export function resetSettingsMirror(): void {
  settingsStore = null;
}

/** "mac" on a Mac user agent, else "web". */
export function detectPlatform(): 'mac' | 'web' {
  try {
    const ua = (typeof navigator !== 'undefined' ? navigator.userAgent : '').toLowerCase();
    return ua.includes('macintosh') || ua.includes('mac os') ? 'mac' : 'web';
  } catch {
    return 'web';
  }
}
