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

// Whether page storage has refused a write since the page loaded. Until it
// has, nothing waits for room, and a write need not measure what it frees.
let refusedWrite = false;

/** Whether the text was stored; full or unavailable storage drops it. */
export function writeRaw(key: string, text: string): boolean {
  const store = storage();
  if (!store) return false;
  try {
    store.setItem(key, text);
    return true;
  } catch {
    refusedWrite = true;
    return false;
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

/**
 * The longest test text mirrored into settings.json. The file is written
 * whole on every save of any key, so a sample of many megabytes would make
 * every later setting cost that much; a longer text is kept in page storage
 * only (where it fits), and the mirror holds null so that an older sample
 * is never restored in its place.
 */
export const MIRROR_TEXT_LIMIT = 1024 * 1024;

interface PendingWrite {
  value: unknown;
  onStored?: StoredCallback;
}

/** Whether page storage took an idle write; called when the write has run. */
export type StoredCallback = (stored: boolean) => void;

const pending = new Map<string, PendingWrite>();
// Mirror writes sent and not yet answered; a flush waits for them too.
const inFlight = new Set<Promise<void>>();

// Keys holding a user's sample text, which can run to many megabytes.
const SAMPLE_TEXT_KEYS: ReadonlySet<string> = new Set(['tb-test-text']);

function mirrorValue(key: string, value: unknown): unknown {
  return SAMPLE_TEXT_KEYS.has(key) && typeof value === 'string' && value.length > MIRROR_TEXT_LIMIT ? null : value;
}

const roomListeners = new Set<() => void>();

/**
 * Calls `listener` after a write that left page storage holding less than
 * before (a shorter test text, a smaller library, a sample dropped): what
 * did not fit before may fit now. Returns the function that stops it.
 */
export function onRoomMade(listener: () => void): () => void {
  roomListeners.add(listener);
  return () => roomListeners.delete(listener);
}

function roomMade(): void {
  for (const listener of [...roomListeners]) {
    try {
      listener();
    } catch {
      /* one listener's fault must not stop the others */
    }
  }
}

/**
 * Stores the value in page storage and the mirror. Returns whether page
 * storage now holds it. When it could not (full), other keys keep their
 * older value, but an older test text is removed: a sample the user has
 * since replaced must not come back on the next start.
 */
export function writePersistedNow(key: string, value: unknown): boolean {
  // A newer value written now must not be overwritten by an older idle one.
  pending.delete(key);
  let stored = false;
  try {
    const text = JSON.stringify(value);
    // The old value's length, read only once something waits for room.
    const before = refusedWrite ? readRaw(key)?.length ?? 0 : 0;
    let freed = false;
    try {
      storage()?.setItem(key, text);
      stored = storage() !== null;
      freed = stored && text.length < before;
    } catch {
      refusedWrite = true;
      if (SAMPLE_TEXT_KEYS.has(key) && readRaw(key) !== null) {
        removeRaw(key);
        freed = true;
      }
    }
    const mirrored = mirrorToSettings(key, mirrorValue(key, value));
    inFlight.add(mirrored);
    void mirrored.then(() => inFlight.delete(mirrored));
    if (freed) roomMade();
  } catch {
    /* ignored */
  }
  return stored;
}

type IdleWindow = { requestIdleCallback?: (cb: () => void, opts?: { timeout: number }) => number };

// Idle writes are merged per key: a burst of calls (one per keystroke in the
// test text) costs one write of the newest value once input has settled for
// SETTLE_MS, and never waits longer than MAX_WAIT_MS from the first call of
// the burst. Keys are written in the order of their latest call.
const SETTLE_MS = 300;
const MAX_WAIT_MS = 2000;
let burstStarted = 0;
let settleTimer: ReturnType<typeof setTimeout> | null = null;
let idleScheduled = false;

function scheduleIdle(): void {
  if (idleScheduled) return;
  idleScheduled = true;
  const run = (): void => {
    idleScheduled = false;
    void flushPersisted();
  };
  const w = (typeof window !== 'undefined' ? window : undefined) as IdleWindow | undefined;
  const wait = Math.max(0, MAX_WAIT_MS - (Date.now() - burstStarted));
  // Without idle callbacks the settle timer has already waited: write now.
  if (w && typeof w.requestIdleCallback === 'function') w.requestIdleCallback(run, { timeout: wait });
  else run();
}

export function writePersistedIdle(key: string, value: unknown, onStored?: StoredCallback): void {
  if (pending.size === 0 && !idleScheduled) burstStarted = Date.now();
  pending.delete(key);
  pending.set(key, { value, onStored });
  if (idleScheduled) return;
  if (settleTimer !== null) clearTimeout(settleTimer);
  const settled = Date.now() - burstStarted >= MAX_WAIT_MS;
  settleTimer = setTimeout(() => {
    settleTimer = null;
    scheduleIdle();
  }, settled ? 0 : SETTLE_MS);
}

/**
 * Writes every waiting idle write now (the page or the window is going
 * away); resolves when the mirror has answered each of them.
 */
export function flushPersisted(): Promise<void> {
  if (settleTimer !== null) {
    clearTimeout(settleTimer);
    settleTimer = null;
  }
  const writes = [...pending];
  pending.clear();
  for (const [key, { value, onStored }] of writes) {
    const stored = writePersistedNow(key, value);
    try {
      onStored?.(stored);
    } catch {
      /* a reader's fault must not stop the other writes */
    }
  }
  return Promise.all(inFlight).then(() => undefined);
}

if (typeof window !== 'undefined' && typeof window.addEventListener === 'function') {
  const flush = (): void => void flushPersisted();
  window.addEventListener('pagehide', flush);
  window.addEventListener('beforeunload', flush);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flush();
  });
  // The desktop program calls this when its window is closing, and waits.
  // A field being edited is left first: the pattern and the replacement
  // fields commit what they hold only then, and the closing window sends
  // them no blur of its own.
  (window as { __tavelbrookFlushSettings?: () => Promise<void> }).__tavelbrookFlushSettings = () => {
    try {
      const field = document.activeElement;
      if (field instanceof HTMLElement && field !== document.body) field.blur();
    } catch {
      /* nothing to leave */
    }
    return flushPersisted();
  };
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

/**
 * Writes into settings.json the keys page storage holds and the file lacks,
 * as after a damaged file was set aside and begun again: otherwise the
 * mirror would hold only what changed since, and a later loss of page
 * storage would lose the rest.
 */
async function refillMirror(keys: readonly string[]): Promise<void> {
  const s = settings();
  const present = new Set((await s.entries()).map(([key]) => key));
  let added = false;
  for (const key of keys) {
    if (present.has(key)) continue;
    const raw = readRaw(key);
    if (raw === null) continue;
    let value: unknown = raw;
    if (!(BARE_FLAG_KEYS as readonly string[]).includes(key)) {
      try {
        value = JSON.parse(raw);
      } catch {
        continue;
      }
    }
    await s.set(key, mirrorValue(key, value));
    added = true;
  }
  if (added) await s.save();
}

/**
 * Copies keys missing from page storage back from settings.json; returns
 * those restored. Keys only page storage holds go the other way.
 */
export async function hydrateFromSettings(keys: readonly string[]): Promise<string[]> {
  const restored: string[] = [];
  if (!isDesktop()) return restored;
  try {
    await refillMirror(keys);
  } catch {
    /* the mirror stays as it is */
  }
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

/** Forgets the opened settings store and any waiting write (tests install a new native fake). */
export function resetSettingsMirror(): void {
  settingsStore = null;
  pending.clear();
  if (settleTimer !== null) clearTimeout(settleTimer);
  settleTimer = null;
  idleScheduled = false;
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
